// 复习错句: the review list's lines played one by one across lessons,
// newest first, each in the repeat mode and count chosen, until the list's
// end or until the learner plays something else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/engine/LineEngine.h"
#include "core/lesson/Lesson.h"
#include "core/stage/PlayerStage.h"
#include "core/study/ReviewList.h"
#include "core/study/Study.h"

namespace vorlan {

class ReviewSession {
  public:
    ReviewSession(PlayerStage& stage, LineEngine& engine, Lesson& lesson, Study& study)
        : stage_(stage), engine_(engine), lesson_(lesson), study_(study) {}

    // Starts a round over the review list as it stands, at its newest line:
    // the line's lesson is loaded from its own file (whether or not the
    // playlist holds it; no speed copy) and the line plays from its start.
    // A lesson that cannot be played, or has no line, is passed over, and a
    // tip names it. An empty list says how lines get into it.
    void Start();
    // A round is under way: nothing else was played since it loaded its line.
    bool Active() const;
    // The engine finished the line `row`: the round's line counts one more
    // review and the next line plays; the round is over at the list's end,
    // or when the line finished is not the round's (the learner played
    // another one).
    void OnLineDone(int row);
    // The lines of the lesson loaded were found from its pauses: the round's
    // line, waiting for them, plays.
    void OnLinesFound();
    // Deletes the round's line from the review list and plays the next.
    void DeleteCurrent();
    // "复习：第k条/共n条" while a round is under way, else empty.
    std::string StatusText() const;

  private:
    // Plays the round's line, passing over those that cannot be played, or
    // ends the round at its end.
    void PlayCurrent();
    // Plays the round's line in the lesson loaded; false when it has no line
    // there.
    bool PlayInLesson();
    // Loads `path` as the lesson, from its own file; false with the reason
    // when it cannot be played.
    bool LoadLesson(const std::string& path, std::string& reason);
    // Ends the round, the media stopped, with a tip that says so, and
    // `note` after it.
    void Finish(const std::string& note);

    PlayerStage& stage_;
    LineEngine& engine_;
    Lesson& lesson_;
    Study& study_;
    std::optional<ReviewRound> round_;
    std::string lessonPath_;  // the lesson the round loaded
    std::uint64_t load_ = 0;  // ... as the lesson counted that load
    int row_ = -1;            // the row of the round's line
    // The lesson's lines are being found from its pauses: the line plays
    // once they are there.
    bool awaitingLines_ = false;
};

}  // namespace vorlan
