#include "platform/MpvSetup.h"

#include <malloc.h>
#include <mpv/client.h>

namespace vorlan {

namespace {

// glibc gives a thread that finds the allocator busy an arena of its own and
// keeps it for the process's life, with whatever that thread has freed:
// libmpv's decoder, demuxer and output threads, Qt's event and D-Bus threads
// held some 10 MB that way while a lesson played. One arena holds the same
// allocations without it; the program's threads allocate little and seldom
// at once. Set before main, so before any thread starts.
[[maybe_unused]] const int kOneMallocArena = mallopt(M_ARENA_MAX, 1);

}  // namespace

mpv_handle* CreateSoundOnlyMpv() {
    mpv_handle* mpv = mpv_create();
    if (mpv == nullptr) {
        return nullptr;
    }
    static constexpr const char* kSettings[][2] = {
        {"config", "no"},
        {"terminal", "no"},
        {"input-default-bindings", "no"},
        {"osc", "no"},
        {"ytdl", "no"},
        {"load-scripts", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        {"vid", "no"},
        {"audio-display", "no"},
        {"sub-auto", "no"},
        {"audio-file-auto", "no"},
        {"cover-art-auto", "no"},
        {"access-references", "no"},
    };
    for (const auto& [name, value] : kSettings) {
        // An option name that the linked mpv does not know yields only an error code, and the
        // remaining settings still apply.
        mpv_set_option_string(mpv, name, value);
    }
    // The caller now owns the handle and must end it with mpv_terminate_destroy or mpv_destroy.
    return mpv;
}

}  // namespace vorlan
