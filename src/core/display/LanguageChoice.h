// Which of the two languages of a bilingual line the learner sees: both, one
// of them, or the translation only once the line has been heard, so that the
// learner can test themselves first.
#pragma once

#include <string_view>

#include "core/subtitles/BilingualLine.h"

namespace vorlan {

enum class LanguageChoice { Both, OriginalOnly, TranslationOnly, TranslationWhenPaused };

struct LanguageChoiceItem {
    LanguageChoice choice;
    std::string_view text;
};
// The title of the choice's menu and its items, in the menu's order; the
// first is the start value.
inline constexpr std::string_view kLanguageMenuTitle = "显示：";
inline constexpr LanguageChoiceItem kLanguageChoices[] = {
    {LanguageChoice::Both, "双语"},
    {LanguageChoice::OriginalOnly, "只显示原文"},
    {LanguageChoice::TranslationOnly, "只显示译文"},
    {LanguageChoice::TranslationWhenPaused, "译文在暂停时显示"},
};
// The item whose text is `text`; nothing for any other text.
const LanguageChoiceItem* FindLanguageChoice(std::string_view text);

struct ShownLanguages {
    bool original = true;
    bool translation = false;
    bool operator==(const ShownLanguages&) const = default;
};

// What of `line` is shown under `choice`: a line without a translation is
// shown as it is, whatever the choice; "译文在暂停时显示" adds the translation
// while the learner has paused and during the last of two or more passes.
ShownLanguages LanguagesShown(LanguageChoice choice, const BilingualText& line, bool paused,
                              bool lastPass);

}  // namespace vorlan
