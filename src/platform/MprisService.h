// The player as the desktop's media controls see it: the MPRIS 2 interfaces
// (org.mpris.MediaPlayer2 and org.mpris.MediaPlayer2.Player) at
// /org/mpris/MediaPlayer2 under the bus name org.mpris.MediaPlayer2.vorlan,
// or, for a further player on the same bus (another data folder),
// org.mpris.MediaPlayer2.vorlan.instance<pid>.
//
// Every method goes to MediaControls, and every property is read from it
// when asked, so the desktop sees true values. PropertiesChanged goes out
// only from Update, which the window calls when an operation changed
// something (a track, a line, a pause or a resume), never on a timer.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <optional>

#include "core/stage/MediaControls.h"

namespace vorlan {

class MprisService : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kBusName = "org.mpris.MediaPlayer2.vorlan";
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";

    explicit MprisService(MediaControls& controls, QObject* parent = nullptr);
    ~MprisService() override;
    MprisService(const MprisService&) = delete;
    MprisService& operator=(const MprisService&) = delete;

    // Offers the interfaces on `connection`, under the instance name when
    // another player holds the plain one. False, with nothing said and
    // nothing left behind, when the bus is not connected or neither name can
    // be had.
    bool Register(QDBusConnection connection);
    bool Registered() const { return connection_.has_value(); }

    // Something the player shows may have changed: sends PropertiesChanged
    // with the properties whose values differ from those last sent, and
    // nothing when none does.
    void Update();
    // The position jumped (a seek from the bus): sends Seeked.
    void AnnounceSeek();

    MediaControls& Controls() { return controls_; }

    // The values as they go on the bus.
    static QString PlaybackStatusText(PlaybackStatus status);
    static QString LoopStatusText(LoopStatus status);
    static QString TrackId(const MediaStatus& status);
    static QVariantMap Metadata(const MediaStatus& status);

  signals:
    void Seeked(qlonglong position);

  private:
    MediaControls& controls_;
    std::optional<QDBusConnection> connection_;
    QString busName_;
    MediaStatus published_;
};

}  // namespace vorlan
