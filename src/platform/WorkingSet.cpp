#include "platform/WorkingSet.h"

#include <elf.h>
#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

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

namespace {

// Whether the object's code is patched where it is loaded (text
// relocations): then its read-only pages are no longer the file's bytes.
bool HasTextRelocations(const dl_phdr_info& object) {
    for (int i = 0; i < object.dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = object.dlpi_phdr[i];
        if (header.p_type != PT_DYNAMIC) {
            continue;
        }
        const auto* entry = reinterpret_cast<const ElfW(Dyn)*>(object.dlpi_addr + header.p_vaddr);
        for (; entry->d_tag != DT_NULL; ++entry) {
            if (entry->d_tag == DT_TEXTREL ||
                (entry->d_tag == DT_FLAGS && (entry->d_un.d_val & DF_TEXTREL) != 0)) {
                return true;
            }
        }
    }
    return false;
}

// Lets go of the pages of the object's segments that are never written
// (code and read-only data): they are the file's bytes, which the page
// cache holds. Runs while the loader's lock is held, so that no object is
// unloaded, and nothing else mapped at its addresses, meanwhile.
int LetGoOfObjectPages(dl_phdr_info* object, std::size_t, void* first) {
    const bool program = *static_cast<bool*>(first);
    *static_cast<bool*>(first) = false;
    // The program itself comes first, without a name; the objects the
    // kernel provides (the vDSO) have no path.
    if ((!program && (object->dlpi_name == nullptr || object->dlpi_name[0] != '/')) ||
        HasTextRelocations(*object)) {
        return 0;
    }
    const auto page = static_cast<ElfW(Addr)>(::sysconf(_SC_PAGESIZE));
    for (int i = 0; i < object->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = object->dlpi_phdr[i];
        if (header.p_type != PT_LOAD || (header.p_flags & PF_W) != 0 || header.p_filesz == 0) {
            continue;
        }
        // Whole pages of the file's part only.
        const ElfW(Addr) start = (object->dlpi_addr + header.p_vaddr + page - 1) & ~(page - 1);
        const ElfW(Addr) end = (object->dlpi_addr + header.p_vaddr + header.p_filesz) & ~(page - 1);
        if (end > start) {
            ::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
        }
    }
    return 0;
}

}  // namespace

void LetGoOfProgramPages() {
    bool first = true;
    ::dl_iterate_phdr(LetGoOfObjectPages, &first);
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
        if (std::sscanf(line, "%lx-%lx %4s %*s %*s %*s %n", &start, &end, perms, &pathAt) < 3 ||
            pathAt <= 0) {
            continue;
        }
        std::string_view path(line + pathAt);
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
