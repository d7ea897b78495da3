/*
 * Searches the study key table by virtual key code or by exact command name.
 */
#include "core/study/StudyKeys.h"

namespace vorlan {

const StudyKey* FindStudyKey(int virtualKey) {
    for (const StudyKey& key : kStudyKeys) {
        if (key.virtualKey == virtualKey) {
            return &key;
        }
    }
    return nullptr;
}

std::optional<StudyAction> FindRemoteCommand(std::string_view name) {
    // Play-pause has no arrow and so no table row; it is compared separately.
    if (name == kPlayPauseCommand) {
        return StudyAction::PlayPause;
    }
    for (const StudyKey& key : kStudyKeys) {
        if (key.command == name) {
            return key.action;
        }
    }
    return std::nullopt;
}

}  // namespace vorlan
