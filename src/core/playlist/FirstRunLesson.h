// The lesson a learner finds in the playlist at the very first start, so that
// there is something to play before any lesson of their own is added.
//
// The program sets it once at start-up, before the playlist is loaded; a
// Player whose data folder holds no playlist file yet then starts its list
// with this lesson, highlighted. Once the playlist has been saved (at the
// latest when the window closes) the file exists and the learner's list,
// with or without the lesson, is what later starts load.
#pragma once

#include <string>

namespace vorlan {

// The file name of the demonstration lesson inside its folder; its subtitles
// lie beside it under the same name with ".lrc".
inline constexpr const char* kDemoLessonName = "示例课程.mp3";

// The full path of the lesson to offer, or "" for none (the default).
void SetFirstRunLesson(std::string path);
const std::string& FirstRunLesson();

}  // namespace vorlan
