/*
 * Drives a review round: it loads the lesson of the current item, finds the row nearest to the
 * marked time and has the engine play it. Start begins the round, and OnLineDone, DeleteCurrent
 * and OnLinesFound carry it on, mostly through PlayCurrent, which skips what cannot be played and
 * calls Finish at the end. The round counts as active only while the lesson's load counter still
 * equals the one noted in LoadLesson, so any other load ends its hold on the player.
 */
#include "core/study/ReviewSession.h"

#include <vector>

#include "core/playlist/PlayableFile.h"
#include "core/playlist/TrackPaths.h"
#include "core/text/Text.h"

namespace vorlan {

void ReviewSession::Start() {
    const std::vector<ReviewEntry>& entries = study_.Reviews().Entries();
    if (entries.empty()) {
        round_.reset();
        stage_.host.ShowTip(Tip::Review, kEmptyReviewListTip);
        return;
    }
    round_.emplace(entries);
    // Makes PlayCurrent load the lesson afresh even if an earlier round had loaded the same one.
    lessonPath_.clear();
    PlayCurrent();
}

bool ReviewSession::Active() const {
    return round_ && !round_->AtEnd() && lesson_.Loads() == load_ && !lessonPath_.empty();
}

void ReviewSession::OnLineDone(int row) {
    // A lesson without lines yet finishes no line of the round's.
    if (awaitingLines_ && Active()) {
        return;
    }
    // A different row means the learner moved elsewhere: the round ends quietly, and no review is
    // counted.
    if (!Active() || row != row_) {
        round_.reset();
        return;
    }
    const ReviewItem& item = round_->Current();
    std::string error;
    if (!study_.Reviews().MarkReviewed(item.lessonPath, item.startMs, &error)) {
        stage_.host.ShowTip(Tip::Review, "复习列表保存失败：" + error);
    }
    round_->Next();
    PlayCurrent();
}

void ReviewSession::DeleteCurrent() {
    if (!Active()) {
        return;
    }
    // A copy, since RemoveCurrent erases the item that Current refers to.
    const ReviewItem item = round_->Current();
    std::string error;
    if (!study_.Reviews().Remove(item.lessonPath, item.startMs, &error)) {
        stage_.host.ShowTip(Tip::Review, "复习列表保存失败：" + error);
    }
    round_->RemoveCurrent();
    PlayCurrent();
}

void ReviewSession::OnLinesFound() {
    if (!awaitingLines_ || !Active()) {
        return;
    }
    awaitingLines_ = false;
    if (!PlayInLesson()) {
        stage_.host.ShowTip(
            Tip::Review,
            "无法复习：\r\n" + FileNameOf(round_->Current().lessonPath) + "（没有字幕）");
        round_->Next();
        PlayCurrent();
    }
}

bool ReviewSession::PlayInLesson() {
    std::vector<std::int64_t> starts;
    for (int r = 0; r < stage_.table.RowCount(); ++r) {
        starts.push_back(static_cast<std::int64_t>(stage_.table.StartMs(r)));
    }
    // The marked time is converted to the table's time before the nearest row is sought. Without
    // rows the result is -1.
    row_ = ReviewRow(starts, lesson_.TableTimeMs(round_->Current().startMs));
    if (row_ < 0) {
        return false;
    }
    engine_.PlayLine(row_);
    return true;
}

std::string ReviewSession::StatusText() const {
    return Active() ? round_->StatusText() : std::string();
}

void ReviewSession::PlayCurrent() {
    awaitingLines_ = false;
    std::string passedOver;
    // A continue moves on to the next item; a break keeps the current one, either playing or
    // waiting for its lines.
    for (; !round_->AtEnd(); round_->Next()) {
        const ReviewItem& item = round_->Current();
        std::string reason;
        // Successive items from one lesson share a single load, unless something else was loaded
        // in between.
        if (item.lessonPath != lessonPath_ || lesson_.Loads() != load_) {
            if (!LoadLesson(item.lessonPath, reason)) {
                passedOver += "\r\n" + FileNameOf(item.lessonPath) + "（" + reason + "）";
                continue;
            }
        }
        // The rows are not there yet, so OnLinesFound picks up this same item later.
        if (lesson_.SearchesPauseLines()) {
            awaitingLines_ = true;
            break;
        }
        if (!PlayInLesson()) {
            passedOver += "\r\n" + FileNameOf(item.lessonPath) + "（没有字幕）";
            continue;
        }
        break;
    }
    const std::string note = passedOver.empty() ? "" : "无法复习：" + passedOver;
    if (round_->AtEnd()) {
        Finish(note);
    } else if (!note.empty()) {
        stage_.host.ShowTip(Tip::Review, note);
    }
}

bool ReviewSession::LoadLesson(const std::string& path, std::string& reason) {
    engine_.ResetRepeatState();
    stage_.SetPlaybackTimer(0);
    stage_.media.Stop();
    stage_.media.Close();
    // Stays empty if loading fails, so the round does not pass for active. `path` must not refer
    // to this member, which is cleared while `path` is still needed.
    lessonPath_.clear();
    if (!IsLocalFilePath(path)) {
        reason = "不是本地文件";
        return false;
    }
    if (!stage_.media.OpenFile(path)) {
        reason = UnplayableReason(path);
        return false;
    }
    TrackPaths paths = DeriveTrackPaths(path);
    stage_.state.trackFolderText = std::move(paths.folder);
    stage_.state.entryPathText = path;
    stage_.state.decodedWavText = std::move(paths.decodedWav);
    stage_.state.convertedWavText = std::move(paths.convertedWav);
    stage_.state.songPathText = path;
    lesson_.LoadTrack();
    stage_.SetCaption("当前播放：" + FileNameOf(path));
    lessonPath_ = path;
    // Read after LoadTrack, so that it includes this load.
    load_ = lesson_.Loads();
    return true;
}

void ReviewSession::Finish(const std::string& note) {
    // Taken before the reset destroys the round. Lines passed over are included, deleted ones are
    // not.
    const std::size_t count = round_->Count();
    round_.reset();
    lessonPath_.clear();
    stage_.SetPlaybackTimer(0);
    engine_.Rewind();
    engine_.SetPauseButtons(true);
    engine_.MarkStopped();
    stage_.host.ShowTip(Tip::Review, "复习完毕：共" + std::to_string(count) + "条。" +
                                         (note.empty() ? "" : "\r\n" + note));
}

}  // namespace vorlan
