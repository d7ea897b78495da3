/*
 * Tries two places relative to the program folder, in order, and returns the first path that is a
 * regular file.
 */
#include "platform/DemoLesson.h"

#include <filesystem>
#include <system_error>

#include "core/playlist/FirstRunLesson.h"

namespace vorlan {

std::string FindDemoLesson(const std::string& programFolder) {
    if (programFolder.empty()) {
        return {};
    }
    const std::filesystem::path program(programFolder);
    // parent_path drops just the last component: "/usr/bin" gives "/usr", but "/usr/bin/" would
    // give "/usr/bin".
    for (const std::filesystem::path& folder :
         {program / "demo", program.parent_path() / "share" / "vorlan" / "demo"}) {
        const std::filesystem::path lesson = folder / kDemoLessonName;
        std::error_code ec;
        if (std::filesystem::is_regular_file(lesson, ec)) {
            return lesson.lexically_normal().string();
        }
    }
    return {};
}

}  // namespace vorlan
