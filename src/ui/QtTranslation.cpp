/*
 * Tries the catalogue for the learner's locale, then the one for Chinese (China); whoever installs
 * the returned translator must keep it alive as long as it is in use.
 */
#include "ui/QtTranslation.h"

#include <QLibraryInfo>

namespace vorlan {

std::unique_ptr<QTranslator> LoadQtTranslation(const QLocale& locale) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QString name = QStringLiteral("qtbase");
    const QString prefix = QStringLiteral("_");
    auto translator = std::make_unique<QTranslator>();
    // A failed first load leaves the translator ready for the second.
    if (translator->load(locale, name, prefix, folder) ||
        translator->load(QLocale(QLocale::Chinese, QLocale::China), name, prefix, folder)) {
        return translator;
    }
    return nullptr;
}

}  // namespace vorlan
