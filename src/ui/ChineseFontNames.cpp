#include "ui/ChineseFontNames.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QList>
#include <QStringList>

namespace vorlan {

namespace {

struct FontKind {
    // The Windows names of the kind, the one a learner writes first.
    QStringList names;
    // The faces that draw it, best first: those of the Debian packages the
    // player depends on, then the Noto faces many desktops carry.
    QStringList faces;
};

const QList<FontKind>& Kinds() {
    static const QList<FontKind> kinds = {
        {{QStringLiteral("黑体"), QStringLiteral("SimHei")},
         {QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC")}},
        {{QStringLiteral("楷体"), QStringLiteral("KaiTi"), QStringLiteral("楷体_GB2312")},
         {QStringLiteral("AR PL UKai CN")}},
        {{QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("新宋体"),
          QStringLiteral("NSimSun")},
         {QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC")}},
        {{QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei")},
         {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")}},
    };
    return kinds;
}

// The name under which the font database lists the installed `family`: a
// face with names in several languages is listed by the one of the
// learner's language (WenQuanYi Micro Hei as 文泉驿微米黑 in a Chinese
// session), and lists and dialogs compare by that name. Empty when `family`
// is not installed.
QString ListedName(const QString& family) {
    if (family.isEmpty()) {
        return {};
    }
    // Matching a font first: only then does the database know a face by its
    // other names.
    const QString listed = QFontInfo(QFont(family)).family();
    return QFontDatabase::hasFamily(family) ? listed : QString();
}

// The listed name of the first installed face of `kind`; empty when none is.
QString FaceOf(const FontKind& kind) {
    for (const QString& face : kind.faces) {
        const QString listed = ListedName(face);
        if (!listed.isEmpty()) {
            return listed;
        }
    }
    return {};
}

}  // namespace

QString InstalledFamily(const QString& name) {
    for (const FontKind& kind : Kinds()) {
        if (kind.names.contains(name.trimmed(), Qt::CaseInsensitive)) {
            const QString face = FaceOf(kind);
            return face.isEmpty() ? name : face;
        }
    }
    return name;
}

QString LearnerFamily(const QString& family) {
    const QString listed = ListedName(family);
    for (const FontKind& kind : Kinds()) {
        if (!listed.isEmpty() && FaceOf(kind) == listed) {
            return kind.names.front();
        }
    }
    return family;
}

}  // namespace vorlan
