// The ten repeat modes: the items of the mode list, the help text that
// choosing one shows, and how the engine plays each. The list, the choice's
// handler and the engine all read this one table.
#pragma once

#include <string_view>

namespace vorlan {

// The families of modes, each with its own way of counting passes and
// setting the volume.
enum class ModeGroup {
    Default,        // every pass heard
    FollowReading,  // pass 1 heard, later passes muted: follow the line in the silence
    SilentFirst,    // muted rows repeated in silence, the others played once with sound
    SilentSecond,   // muted rows and rows with sound repeated alike
    ReadOnce,       // one language's rows played once, the other's repeated
};

// Which rows a mode plays plainly. In the modes that treat odd and even rows
// differently the plain rows are those played once, or, in the silent-line
// modes of the second kind, those played with sound; the other rows are
// repeated, muted, or both. A mode without plain rows treats every row alike.
enum class PlainRows { None, Odd, Even };

struct RepeatMode {
    std::string_view name;  // the item of the mode list
    std::string_view help;  // the tip shown when the mode is chosen
    ModeGroup group;
    PlainRows plainRows;
};

// The modes in the order of the mode list; the list starts on the first.
inline constexpr RepeatMode kRepeatModes[] = {
    {"默认", "设置多少次复读多少次！", ModeGroup::Default, PlainRows::None},
    {"静音跟读(全部)",
     "首先选择复读次数，比如设置次数为‘3’,\r\n\r\n第1遍为有声复读，另外2遍为静音跟读！",
     ModeGroup::FollowReading, PlainRows::None},
    {"静音跟读(奇数行)",
     "此功能适合中英文素材朗读使用！\r\n\r\n奇数行才有静音跟读，第1遍为有声，\r\n\r\n后面次数为静音"
     "；偶数行只复读1次！",
     ModeGroup::FollowReading, PlainRows::Even},
    {"静音跟读(偶数行)",
     "此功能适合中英文素材朗读使用！\r\n\r\n偶数行才有静音跟读，第1遍为有声，\r\n\r\n后面次数为静音"
     "；奇数行只复读1次！",
     ModeGroup::FollowReading, PlainRows::Odd},
    {"静音(奇数行)1",
     "此功能适合中英文素材朗读使用！\r\n\r\n奇数行静音，不朗读，\r\n\r\n静音次数可以有选择！",
     ModeGroup::SilentFirst, PlainRows::Even},
    {"静音(偶数行)1",
     "此功能适合中英文素材朗读使用！\r\n\r\n偶数行静音，不朗读，\r\n\r\n静音次数可以有选择！",
     ModeGroup::SilentFirst, PlainRows::Odd},
    {"静音(奇数行)2",
     "此功能适合中英文素材朗读使用！\r\n\r\n奇数行静音，偶数行朗读，\r\n\r\n奇偶数行的复读次数一样"
     "！",
     ModeGroup::SilentSecond, PlainRows::Even},
    {"静音(偶数行)2",
     "此功能适合中英文素材朗读使用！\r\n\r\n偶数行静音，奇数行朗读，\r\n\r\n奇偶数行的复读次数一样"
     "！",
     ModeGroup::SilentSecond, PlainRows::Odd},
    {"中文读一次(奇数行)",
     "此功能适合中英文素材朗读使用！\r\n\r\n显示奇数行为中文，只复读一次；\r\n\r\n偶数行为英文，复"
     "读设定的次数！",
     ModeGroup::ReadOnce, PlainRows::Odd},
    {"中文读一次(偶数行)",
     "此功能适合中英文素材朗读使用！\r\n\r\n显示偶数行为中文，只复读一次；\r\n\r\n奇数行为英文，复"
     "读设定的次数！",
     ModeGroup::ReadOnce, PlainRows::Even},
};

// The mode whose name is exactly `name`, or nullptr: a text that names no
// mode plays none.
const RepeatMode* FindRepeatMode(std::string_view name);

// Whether choosing `mode` restores the sound. Follow-reading over every row
// leaves a muted pass muted until the engine itself turns the sound on.
bool ChoosingRestoresVolume(const RepeatMode& mode);

// Whether loading a track in `mode` mutes it from the start: the silent-line
// mode of the first kind that mutes the odd rows, the first line being odd.
bool StartsTrackMuted(const RepeatMode& mode);

}  // namespace vorlan
