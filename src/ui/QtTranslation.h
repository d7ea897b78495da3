// Qt's own texts (the buttons and labels of the file, folder, font and colour
// dialogs and of message boxes) in the learner's language, so that the whole
// program speaks one language: Qt's translation for the learner's locale, and
// Chinese when Qt has none for it.
#pragma once

#include <QLocale>
#include <QTranslator>
#include <memory>

namespace vorlan {

// Qt's translation for `locale`, else for zh_CN, read from Qt's translations
// folder; nothing when neither can be read (Qt then speaks English).
std::unique_ptr<QTranslator> LoadQtTranslation(const QLocale& locale);

}  // namespace vorlan
