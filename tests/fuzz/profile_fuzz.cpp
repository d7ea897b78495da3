// Any bytes as a settings file: reading keeps every byte, a value read is
// never longer than the profile limit, and a key written can be read back
// while the rest of the file keeps its lines; keys set together land as keys
// set one by one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/ProfileFile.h"
#include "core/text/TextCodec.h"

namespace {
std::size_t LineCount(std::string_view bytes) {
    std::size_t lines = 0;
    for (char c : bytes) {
        lines += c == '\n' ? 1 : 0;
    }
    return lines + (!bytes.empty() && bytes.back() != '\n' ? 1 : 0);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlan;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ProfileText text{std::string(bytes)};
    if (text.Bytes() != bytes) {
        std::abort();
    }
    const std::optional<std::string> read = text.Get("字幕框设置", "字体名称");
    if (read && Utf8ToGb18030(*read).size() > kProfileValueMaxBytes) {
        std::abort();
    }
    text.Set("字幕框设置", "字体名称", "宋体");
    text.Set("Colours", "Box", "255");
    if (text.Get("字幕框设置", "字体名称") != "宋体" || text.Get("colours", "BOX") != "255") {
        std::abort();
    }
    // Several keys set at once are as many sets one after another, a key
    // named twice included.
    const std::vector<ProfileEntry> entries = {
        {"字体名称", "黑体"}, {"Box", "1"}, {"新键", "x"}, {"box", "2"}};
    for (const std::string_view section : {"字幕框设置", "a"}) {
        ProfileText atOnce{std::string(bytes)};
        ProfileText oneByOne{std::string(bytes)};
        atOnce.Set(section, entries);
        for (const ProfileEntry& entry : entries) {
            oneByOne.Set(section, entry.key, entry.value);
        }
        if (atOnce.Bytes() != oneByOne.Bytes()) {
            std::abort();
        }
    }
    // Lines are only replaced or added: at most two sections and two keys.
    const std::size_t before = LineCount(bytes);
    const std::size_t after = LineCount(text.Bytes());
    if (after < before || after > before + 4) {
        std::abort();
    }
    return 0;
}
