/*
 * Keeps a desktop's view of the player in step with MediaControls over D-Bus. Registration exports
 * the adaptors, claims a bus name and stores the current status as a baseline. Each later update
 * takes a new status, gathers the properties that differ from the baseline into one signal, and
 * makes that status the next baseline. Until registration succeeds, updates do nothing and the
 * destructor has nothing to withdraw.
 */
#include "platform/MprisService.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QStringList>
#include <QUrl>

#include "platform/MprisAdaptors.h"

namespace vorlan {

namespace {

// MPRIS counts time in microseconds, MediaControls in milliseconds: 1500 ms goes out as 1500000.
constexpr std::int64_t kMicrosPerMs = 1000;

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Metadata travels as one property, so a difference in any of these fields resends the whole map.
// A field that Metadata() reads must be compared here too, or its change alone would not put the
// map in the signal.
bool SameMetadata(const MediaStatus& a, const MediaStatus& b) {
    return a.trackNumber == b.trackNumber && a.title == b.title && a.artist == b.artist &&
           a.album == b.album && a.filePath == b.filePath && a.lengthMs == b.lengthMs &&
           a.lineText == b.lineText;
}

}  // namespace

// ---- The service.

MprisService::MprisService(MediaControls& controls, QObject* parent)
    : QObject(parent), controls_(controls) {
    // ExportAdaptors offers the adaptors found among this object's children, so both must exist
    // before Register runs. As children they are also deleted with it.
    new MprisRootAdaptor(*this);
    new MprisPlayerAdaptor(*this);
}

MprisService::~MprisService() {
    if (connection_) {
        connection_->unregisterService(busName_);
        connection_->unregisterObject(QLatin1String(kObjectPath));
    }
}

bool MprisService::Register(QDBusConnection connection) {
    if (connection_ || !connection.isConnected()) {
        return false;
    }
    // The object goes up before the name, so a client that sees the name appear finds the
    // interfaces already there.
    if (!connection.registerObject(QLatin1String(kObjectPath), this,
                                   QDBusConnection::ExportAdaptors)) {
        return false;
    }
    QString name = QLatin1String(kBusName);
    if (!connection.registerService(name)) {
        // With process id 4321 the name becomes org.mpris.MediaPlayer2.vorlan.instance4321.
        name += QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid());
        if (!connection.registerService(name)) {
            connection.unregisterObject(QLatin1String(kObjectPath));
            return false;
        }
    }
    // Set only once both registrations hold, since a filled connection_ is what marks the service
    // as registered.
    connection_ = connection;
    busName_ = name;
    published_ = controls_.Status();
    return true;
}

void MprisService::Update() {
    if (!connection_) {
        return;
    }
    const MediaStatus now = controls_.Status();
    if (now == published_) {
        return;
    }
    QVariantMap changed;
    if (now.playback != published_.playback) {
        changed.insert(QStringLiteral("PlaybackStatus"), PlaybackStatusText(now.playback));
    }
    if (!SameMetadata(now, published_)) {
        changed.insert(QStringLiteral("Metadata"), Metadata(now));
    }
    if (now.volumePercent != published_.volumePercent) {
        // MPRIS volume is a fraction: 50 percent is sent as 0.5.
        changed.insert(QStringLiteral("Volume"), now.volumePercent / 100.0);
    }
    if (now.rate != published_.rate) {
        changed.insert(QStringLiteral("Rate"), now.rate);
    }
    if (now.loop != published_.loop) {
        changed.insert(QStringLiteral("LoopStatus"), LoopStatusText(now.loop));
    }
    if (now.shuffle != published_.shuffle) {
        changed.insert(QStringLiteral("Shuffle"), now.shuffle);
    }
    // Pairs each property name with its field, so one loop compares and inserts them all.
    const struct {
        const char* name;
        bool MediaStatus::*flag;
    } flags[] = {{"CanGoNext", &MediaStatus::canGoNext},
                 {"CanGoPrevious", &MediaStatus::canGoPrevious},
                 {"CanPlay", &MediaStatus::canPlay},
                 {"CanPause", &MediaStatus::canPause},
                 {"CanSeek", &MediaStatus::canSeek}};
    for (const auto& flag : flags) {
        if (now.*flag.flag != published_.*flag.flag) {
            changed.insert(QLatin1String(flag.name), now.*flag.flag);
        }
    }
    published_ = now;
    QDBusMessage signal = QDBusMessage::createSignal(
        QLatin1String(kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    // The last argument would list properties changed without a value; it is empty because the new
    // values are sent along.
    signal << QLatin1String(kPlayerInterface) << changed << QStringList();
    connection_->send(signal);
}

void MprisService::AnnounceSeek() {
    emit Seeked(controls_.PositionMs() * kMicrosPerMs);
}

QString MprisService::PlaybackStatusText(PlaybackStatus status) {
    switch (status) {
        case PlaybackStatus::Playing:
            return QStringLiteral("Playing");
        case PlaybackStatus::Paused:
            return QStringLiteral("Paused");
        case PlaybackStatus::Stopped:
            break;
    }
    // Stopped and any value outside the enumeration end here.
    return QStringLiteral("Stopped");
}

QString MprisService::LoopStatusText(LoopStatus status) {
    switch (status) {
        case LoopStatus::Track:
            return QStringLiteral("Track");
        case LoopStatus::Playlist:
            return QStringLiteral("Playlist");
        case LoopStatus::None:
            break;
    }
    return QStringLiteral("None");
}

QString MprisService::TrackId(const MediaStatus& status) {
    if (status.trackNumber == 0) {
        return QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
    }
    // The id must be a valid object path: track 7 gives /vorlan/track/7.
    return QStringLiteral("/vorlan/track/") + QString::number(status.trackNumber);
}

QVariantMap MprisService::Metadata(const MediaStatus& status) {
    QVariantMap metadata;
    // Wrapped as QDBusObjectPath so that it travels as an object path, not as a plain string.
    metadata.insert(QStringLiteral("mpris:trackid"),
                    QVariant::fromValue(QDBusObjectPath(TrackId(status))));
    if (status.trackNumber == 0) {
        return metadata;
    }
    metadata.insert(QStringLiteral("xesam:title"), FromUtf8(status.title));
    if (!status.artist.empty()) {
        // A list even for one artist, as the xesam field requires.
        metadata.insert(QStringLiteral("xesam:artist"), QStringList{FromUtf8(status.artist)});
    }
    if (!status.album.empty()) {
        metadata.insert(QStringLiteral("xesam:album"), FromUtf8(status.album));
    }
    metadata.insert(QStringLiteral("xesam:url"),
                    QUrl::fromLocalFile(FromUtf8(status.filePath)).toString(QUrl::FullyEncoded));
    metadata.insert(QStringLiteral("mpris:length"),
                    static_cast<qlonglong>(status.lengthMs * kMicrosPerMs));
    metadata.insert(QStringLiteral("xesam:asText"), FromUtf8(status.lineText));
    return metadata;
}

}  // namespace vorlan
