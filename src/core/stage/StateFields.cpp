/*
 * Finds list items by their exact text and picks the speed for each pass of a line.
 */
#include "core/stage/StateFields.h"

#include <algorithm>

namespace vorlan {

const SpeakPauseItem* FindSpeakPause(std::string_view text) {
    for (const SpeakPauseItem& item : kSpeakPauses) {
        if (item.text == text) {
            return &item;
        }
    }
    return nullptr;
}

const SpeedStepsItem* FindSpeedSteps(std::string_view text) {
    for (const SpeedStepsItem& item : kSpeedSteps) {
        if (item.text == text) {
            return &item;
        }
    }
    return nullptr;
}

double PassSpeed(const SpeedStepsItem& steps, double pass) {
    // Without speeds the clamp's upper bound would be -1, below its lower one.
    if (steps.count == 0) {
        return 1.0;
    }
    // With two speeds, pass 5 gives index 4, clamped to 1: the last speed repeats.
    const int index = std::clamp(static_cast<int>(pass) - 1, 0, steps.count - 1);
    return steps.speeds[static_cast<std::size_t>(index)];
}

}  // namespace vorlan
