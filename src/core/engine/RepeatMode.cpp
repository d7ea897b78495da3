/*
 * Finds a repeat mode by its exact name in the shared table, and derives two volume rules from a
 * mode's group and plain rows rather than its name.
 */
#include "core/engine/RepeatMode.h"

namespace vorlan {

const RepeatMode* FindRepeatMode(std::string_view name) {
    for (const RepeatMode& mode : kRepeatModes) {
        if (mode.name == name) {
            return &mode;
        }
    }
    return nullptr;
}

bool ChoosingRestoresVolume(const RepeatMode& mode) {
    return !(mode.group == ModeGroup::FollowReading && mode.plainRows == PlainRows::None);
}

bool StartsTrackMuted(const RepeatMode& mode) {
    return mode.group == ModeGroup::SilentFirst && mode.plainRows == PlainRows::Even;
}

}  // namespace vorlan
