// The family names a learner knows from Windows (黑体, 楷体, 宋体, 微软雅黑
// and their English spellings) name no installed font on Linux. Each is drawn
// by an installed face of the same kind, chosen here from a table: a Hei
// (sans) face for 黑体, a Kai (brush) face for 楷体, a Song (serif) face for
// 宋体, WenQuanYi Micro Hei for 微软雅黑. The learner's name is what the
// program keeps (the settings file, the lists, the lyrics font); the face is
// only what a QFont is made of.
#pragma once

#include <QString>

namespace vorlan {

// The family that draws `name`: for a known Windows name, the first installed
// face of its kind, by the name the font database lists it under (in a
// Chinese session WenQuanYi Micro Hei is listed as 文泉驿微米黑); otherwise,
// or when none of them is installed, `name` itself.
QString InstalledFamily(const QString& name);

// The name the learner knows for `family`: the Windows name that `family`
// draws, by any of its names (AR PL UKai CN gives 楷体); any other family is
// its own name.
QString LearnerFamily(const QString& family);

}  // namespace vorlan
