/*
 * Makes an mpv handle and sets its options from a table before returning it, since mpv reads some
 * of them, such as config, only during mpv_initialize.
 */
#include "platform/MpvSetup.h"

#include <mpv/client.h>

namespace vorlan {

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
