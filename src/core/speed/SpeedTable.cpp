/*
 * Finds speed rows and derives values from them: speeds come from the tempo change, scaled times
 * from the separate fixed factor, so the two are only approximate inverses.
 */
#include "core/speed/SpeedTable.h"

#include <algorithm>

#include "core/text/Text.h"

namespace vorlan {

const SpeedRow* FindSpeed(std::string_view speedText) {
    for (const SpeedRow& row : kSpeedTable) {
        if (row.speedText == speedText) {
            // Points into the constant table, so callers may keep it.
            return &row;
        }
    }
    return nullptr;
}

double RealTimeSpeed(const SpeedRow& row) {
    return static_cast<double>(100 + row.tempoChangePercent) / 100.0;
}

double SlowestRealTimeSpeed() {
    // Starting at 1 keeps the result at or below normal speed.
    double slowest = 1;
    for (const SpeedRow& row : kSpeedTable) {
        slowest = std::min(slowest, RealTimeSpeed(row));
    }
    return slowest;
}

double FastestRealTimeSpeed() {
    double fastest = 1;
    for (const SpeedRow& row : kSpeedTable) {
        fastest = std::max(fastest, RealTimeSpeed(row));
    }
    return fastest;
}

std::string RealTimeSpeedText(const SpeedRow& row) {
    const int hundredths = 100 + row.tempoChangePercent;
    std::string text = std::to_string(hundredths / 100);
    if (const int fraction = hundredths % 100; fraction != 0) {
        text += fraction < 10 ? ".0" : ".";
        // A trailing zero is dropped: 130 hundredths give "1.3", while 105 would give "1.05".
        text += std::to_string(fraction % 10 == 0 ? fraction / 10 : fraction);
    }
    return text;
}

std::int64_t ScaleMs(double ms, const SpeedRow& row) {
    // ms * units is exact for whole milliseconds, and one correctly rounded
    // division cannot carry a fraction across a whole number.
    return TruncateToInt(ms * static_cast<double>(row.factorTenThousandths) / 10000.0);
}

std::int64_t UnscaleMs(std::int64_t ms, const SpeedRow& row) {
    const std::int64_t units = row.factorTenThousandths;
    // Adding units - 1 rounds up: at 7142, 3570 ms gives 4999, which scales back to 3570; plain
    // division's 4998 would scale to 3569.
    return ms <= 0 ? ms : (ms * 10000 + units - 1) / units;
}

}  // namespace vorlan
