/*
 * Looks up a menu item by its exact text and works out, from the choice, the pause and the pass,
 * which languages of a line are shown.
 */
#include "core/display/LanguageChoice.h"

namespace vorlan {

const LanguageChoiceItem* FindLanguageChoice(std::string_view text) {
    for (const LanguageChoiceItem& item : kLanguageChoices) {
        if (item.text == text) {
            return &item;
        }
    }
    return nullptr;
}

ShownLanguages LanguagesShown(LanguageChoice choice, const BilingualText& line, bool paused,
                              bool lastPass) {
    // Tested before the choice, so that TranslationOnly cannot blank a line that has no
    // translation.
    if (!line.hasTranslation) {
        return {true, false};
    }
    switch (choice) {
        case LanguageChoice::Both:
            return {true, true};
        case LanguageChoice::OriginalOnly:
            return {true, false};
        case LanguageChoice::TranslationOnly:
            return {false, true};
        case LanguageChoice::TranslationWhenPaused:
            return {true, paused || lastPass};
    }
    return {true, true};
}

}  // namespace vorlan
