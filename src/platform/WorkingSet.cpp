/*
 * Gives memory back to the system in two independent ways: malloc_trim for the heap, and madvise
 * for the pages of mapped font files. The second way reads the process's own mapping list line by
 * line and uses the extension test to pick what to drop. No state is kept between calls.
 */
#include "platform/WorkingSet.h"

#include <malloc.h>
#include <sys/mman.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vorlan {

bool IsFontFile(std::string_view path) {
    static constexpr std::array<std::string_view, 6> kFontExtensions = {".ttf", ".ttc", ".otf",
                                                                        ".otc", ".pfb", ".pcf"};
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    const std::string_view extension = path.substr(dot);
    for (const std::string_view font : kFontExtensions) {
        // Sizes are compared first because strncasecmp stops after font.size() characters: ".ttfx"
        // would otherwise pass as ".ttf".
        if (extension.size() == font.size() &&
            ::strncasecmp(extension.data(), font.data(), font.size()) == 0) {
            return true;
        }
    }
    return false;
}

void TrimHeap() {
    malloc_trim(0);
}

void LetGoOfFontPages() {
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (maps == nullptr) {
        return;
    }
    // "start-end perms offset device inode path": the path, when there is
    // one, starts after the inode and the blanks that pad it.
    char line[4096];
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        unsigned long start = 0;
        unsigned long end = 0;
        char perms[5] = {};
        int pathAt = 0;
        // Neither the skipped %*s fields nor %n count in the result, so 3 means start, end and
        // perms were read.
        if (std::sscanf(line, "%lx-%lx %4s %*s %*s %*s %n", &start, &end, perms, &pathAt) < 3 ||
            pathAt <= 0) {
            continue;
        }
        std::string_view path(line + pathAt);
        // fgets keeps the newline, and ".ttf\n" would match no extension.
        while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) {
            path.remove_suffix(1);
        }
        if (perms[1] == '-' && perms[3] == 'p' && IsFontFile(path)) {
            ::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
        }
    }
    std::fclose(maps);
}

}  // namespace vorlan
