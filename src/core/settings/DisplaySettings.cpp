#include "core/settings/DisplaySettings.h"

namespace vorlan {

// Placeholder bodies, replaced as the settings file lands.
std::string DisplaySettingsPath(const std::string& dataDir) {
    return dataDir + "/字体设置.ini";
}
DisplaySettings LoadDisplaySettings(const std::string&) {
    return {};
}
bool SaveBoxFont(const std::string&, const FontSpec&) {
    return false;
}
bool SaveTableFont(const std::string&, const FontSpec&) {
    return false;
}
bool SaveBoxColour(const std::string&, std::uint32_t) {
    return false;
}
bool SaveTableColour(const std::string&, std::uint32_t) {
    return false;
}

}  // namespace vorlan
