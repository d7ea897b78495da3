/*
 * Translates between the MPRIS interfaces on the bus and the player's MediaControls, which the
 * service hands out. Getters turn a status snapshot into the bus's units and texts; setters and
 * methods check or convert their arguments and pass them on. Times are microseconds on the bus and
 * milliseconds in the player, and volume is a fraction on the bus and a percentage in the player.
 * Seek and SetPosition also announce the jump after making it.
 */
#include "platform/MprisAdaptors.h"

#include <QUrl>
#include <cmath>

#include "core/speed/SpeedTable.h"

namespace vorlan {

namespace {

constexpr std::int64_t kMicrosPerMs = 1000;

}  // namespace

// ---- org.mpris.MediaPlayer2

MprisRootAdaptor::MprisRootAdaptor(MprisService& service)
    : QDBusAbstractAdaptor(&service), service_(service) {}

QString MprisRootAdaptor::Identity() const {
    return QStringLiteral("Vorlan英语专用播放器");
}

QString MprisRootAdaptor::DesktopEntry() const {
    return QStringLiteral("vorlan");
}

QStringList MprisRootAdaptor::SupportedUriSchemes() const {
    return {QStringLiteral("file")};
}

QStringList MprisRootAdaptor::SupportedMimeTypes() const {
    return {QStringLiteral("audio/mpeg")};
}

void MprisRootAdaptor::Raise() {
    service_.Controls().Raise();
}

void MprisRootAdaptor::Quit() {
    service_.Controls().Quit();
}

// ---- org.mpris.MediaPlayer2.Player

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService& service)
    : QDBusAbstractAdaptor(&service), service_(service) {
    // Chains signal to signal: the service's Seeked makes the adaptor emit its own, which QtDBus
    // sends out under the player interface.
    connect(&service, &MprisService::Seeked, this, &MprisPlayerAdaptor::Seeked);
}

QString MprisPlayerAdaptor::PlaybackStatus() const {
    return MprisService::PlaybackStatusText(Status().playback);
}

QVariantMap MprisPlayerAdaptor::Metadata() const {
    return MprisService::Metadata(Status());
}

double MprisPlayerAdaptor::Volume() const {
    return Status().volumePercent / 100.0;
}

void MprisPlayerAdaptor::SetRate(double rate) {
    service_.Controls().SetRate(rate);
}

double MprisPlayerAdaptor::MinimumRate() const {
    return SlowestRealTimeSpeed();
}

double MprisPlayerAdaptor::MaximumRate() const {
    return FastestRealTimeSpeed();
}

QString MprisPlayerAdaptor::LoopStatus() const {
    return MprisService::LoopStatusText(Status().loop);
}

void MprisPlayerAdaptor::SetLoopStatus(const QString& loop) {
    // The texts are compared with those LoopStatus gives out, so reading and writing agree; an
    // unknown text matches none and changes nothing. The enum needs its namespace because the
    // method LoopStatus hides it inside the class.
    for (const vorlan::LoopStatus status :
         {vorlan::LoopStatus::None, vorlan::LoopStatus::Track, vorlan::LoopStatus::Playlist}) {
        if (loop == MprisService::LoopStatusText(status)) {
            service_.Controls().SetLoop(status);
        }
    }
}

void MprisPlayerAdaptor::SetShuffle(bool shuffle) {
    service_.Controls().SetShuffle(shuffle);
}

void MprisPlayerAdaptor::SetVolume(double volume) {
    // NaN would pass through both comparisons below unchanged, and converting it to int is
    // undefined.
    if (!std::isfinite(volume)) {
        return;
    }
    const double clamped = volume < 0 ? 0 : (volume > 1 ? 1 : volume);
    // Adding 0.5 rounds to the nearest percent: 0.29 * 100 comes out just below 29 in floating
    // point and would otherwise be cut to 28.
    service_.Controls().SetVolume(static_cast<int>(clamped * 100 + 0.5));
}

qlonglong MprisPlayerAdaptor::Position() const {
    return service_.Controls().PositionMs() * kMicrosPerMs;
}

bool MprisPlayerAdaptor::CanGoNext() const {
    return Status().canGoNext;
}

bool MprisPlayerAdaptor::CanGoPrevious() const {
    return Status().canGoPrevious;
}

bool MprisPlayerAdaptor::CanPlay() const {
    return Status().canPlay;
}

bool MprisPlayerAdaptor::CanPause() const {
    return Status().canPause;
}

bool MprisPlayerAdaptor::CanSeek() const {
    return Status().canSeek;
}

void MprisPlayerAdaptor::Next() {
    service_.Controls().Next();
}

void MprisPlayerAdaptor::Previous() {
    service_.Controls().Previous();
}

void MprisPlayerAdaptor::Pause() {
    service_.Controls().Pause();
}

void MprisPlayerAdaptor::PlayPause() {
    service_.Controls().PlayPause();
}

void MprisPlayerAdaptor::Stop() {
    service_.Controls().Stop();
}

void MprisPlayerAdaptor::Play() {
    service_.Controls().Play();
}

// A target before the start seeks to the start; one past the end goes on to
// the next track, as the interface asks.
void MprisPlayerAdaptor::Seek(qlonglong offset) {
    const MediaStatus status = Status();
    if (!status.canSeek) {
        return;
    }
    // The division drops the part below a millisecond, towards zero. At 5000 ms an offset of
    // -7000000 gives -2000, which is then raised to 0.
    const std::int64_t target = service_.Controls().PositionMs() + offset / kMicrosPerMs;
    // A target exactly at the end is still a seek. Going on to the next track returns before the
    // announcement.
    if (target > status.lengthMs) {
        Next();
        return;
    }
    service_.Controls().SeekTo(target < 0 ? 0 : target);
    // MPRIS clients work out the position from the rate between reads, so a jump has to be
    // announced or their progress bars drift.
    service_.AnnounceSeek();
}

// Only for the track that plays now (a request meant for the track before
// is stale), and only within it.
void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong position) {
    // One snapshot serves all the checks, so the track's id and its length belong together.
    const MediaStatus status = Status();
    // A negative position is refused here, whereas Seek clamps a target before the start to 0. For
    // a track of 60000 ms, 60000999 is still accepted and 60001000 is not.
    if (!status.canSeek || trackId.path() != MprisService::TrackId(status) || position < 0 ||
        position / kMicrosPerMs > status.lengthMs) {
        return;
    }
    service_.Controls().SeekTo(position / kMicrosPerMs);
    service_.AnnounceSeek();
}

// A local file's address is added and played as the same path on the
// command line would be (the same checks, the same tip); any other address
// is left alone, as the interface allows.
void MprisPlayerAdaptor::OpenUri(const QString& uri) {
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty()) {
        return;
    }
    const QByteArray path = url.toLocalFile().toUtf8();
    service_.Controls().Open(path.toStdString());
}

}  // namespace vorlan
