// Qt's own texts (the buttons and labels of the file, folder, font and colour
// dialogs and of message boxes) in Chinese, the language of the rest of the
// program, whatever the desktop's locale: one window speaks one language.
#pragma once

#include <QTranslator>
#include <memory>

namespace vorlan {

// Qt's translation for zh_CN, read from Qt's translations folder; nothing
// when it cannot be read (Qt then speaks English).
std::unique_ptr<QTranslator> LoadQtTranslation();

}  // namespace vorlan
