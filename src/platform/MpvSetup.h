// What every mpv handle of the program is made with.
#pragma once

struct mpv_handle;

namespace vorlan {

// A new mpv handle, not yet initialised, that reads nothing of its own (no
// configuration, scripts or input bindings) and takes only the sound of the
// file it is given: no video, no other files beside the media (the player
// reads the lesson's .lrc itself; a huge one took mpv seconds and hundreds of
// MB), no entries of a playlist hidden in a media file. Further
// options are set by the caller before mpv_initialize. Null when mpv cannot
// start (LC_NUMERIC must be "C").
mpv_handle* CreateSoundOnlyMpv();

}  // namespace vorlan
