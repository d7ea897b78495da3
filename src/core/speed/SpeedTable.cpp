#include "core/speed/SpeedTable.h"

#include "core/text/Text.h"

namespace vorlan {

const SpeedRow* FindSpeed(std::string_view speedText) {
    for (const SpeedRow& row : kSpeedTable) {
        if (row.speedText == speedText) {
            return &row;
        }
    }
    return nullptr;
}

std::int64_t ScaleMs(double ms, const SpeedRow& row) {
    // ms * units is exact for whole milliseconds, and one correctly rounded
    // division cannot carry a fraction across a whole number.
    return TruncateToInt(ms * static_cast<double>(row.factorTenThousandths) / 10000.0);
}

}  // namespace vorlan
