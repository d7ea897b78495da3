/*
 * Loads the qtbase catalogue for zh_CN into a translator that the caller owns and must install and
 * keep alive.
 */
#include "ui/QtTranslation.h"

#include <QLibraryInfo>
#include <QLocale>

namespace vorlan {

std::unique_ptr<QTranslator> LoadQtTranslation() {
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return translator;
    }
    return nullptr;
}

}  // namespace vorlan
