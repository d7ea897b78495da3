// The two MPRIS 2 interfaces as QtDBus adaptors of an MprisService. They
// hold nothing: every property is read from the service's MediaControls
// when the bus asks for it, every method is handed to it.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

#include "platform/MprisService.h"

namespace vorlan {

// The interface for the program as a whole: its identity, its window and quitting. The service is
// also the QObject parent and deletes the adaptor, so an adaptor is made with new and service_ is
// not owned.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool CanSetFullscreen READ CanSetFullscreen)
    Q_PROPERTY(bool Fullscreen READ Fullscreen)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
  public:
    explicit MprisRootAdaptor(MprisService& service);

    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    // With this false, Fullscreen has no setter and stays false.
    bool CanSetFullscreen() const { return false; }
    bool Fullscreen() const { return false; }
    bool HasTrackList() const { return false; }
    QString Identity() const;
    QString DesktopEntry() const;
    QStringList SupportedUriSchemes() const;
    QStringList SupportedMimeTypes() const;

  public slots:
    // QtDBus exports public slots as the interface's methods under their C++ names, so renaming
    // one changes what clients can call.
    void Raise();
    void Quit();

  private:
    MprisService& service_;
};

// The interface for playback. Rate, Volume, LoopStatus and Shuffle have a WRITE function and can
// be set over the bus; the other properties are read-only. Property names and types are part of
// the D-Bus interface, so they have to stay as MPRIS spells them.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate WRITE SetRate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(double MinimumRate READ MinimumRate)
    Q_PROPERTY(double MaximumRate READ MaximumRate)
    Q_PROPERTY(QString LoopStatus READ LoopStatus WRITE SetLoopStatus)
    Q_PROPERTY(bool Shuffle READ Shuffle WRITE SetShuffle)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ CanPause)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)
  public:
    explicit MprisPlayerAdaptor(MprisService& service);

    QString PlaybackStatus() const;
    // The real-time speed, within the speed table's range.
    double Rate() const { return Status().rate; }
    // The rate is handed on as it came; unlike the volume, it is neither checked nor clamped here.
    void SetRate(double rate);
    double MinimumRate() const;
    double MaximumRate() const;
    // The text form of the loop mode, produced by the same conversion that SetLoopStatus compares
    // against.
    QString LoopStatus() const;
    void SetLoopStatus(const QString& loop);
    bool Shuffle() const { return Status().shuffle; }
    void SetShuffle(bool shuffle);
    QVariantMap Metadata() const;
    double Volume() const;
    // A volume that is not a number, or infinite, is refused.
    void SetVolume(double volume);
    // In microseconds, as a 64-bit integer, which MPRIS prescribes for times.
    qlonglong Position() const;
    bool CanGoNext() const;
    bool CanGoPrevious() const;
    bool CanPlay() const;
    bool CanPause() const;
    bool CanSeek() const;
    bool CanControl() const { return true; }

  public slots:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong offset);
    // The id has to be a QDBusObjectPath, since D-Bus gives object paths a type apart from
    // strings.
    void SetPosition(const QDBusObjectPath& trackId, qlonglong position);
    void OpenUri(const QString& uri);

  signals:
    // Carries the new position in microseconds; it is emitted through the connection made in the
    // constructor.
    void Seeked(qlonglong Position);

  private:
    // Each call fetches a fresh status, so two calls in one method may differ; a method that
    // weighs several fields together keeps one copy.
    MediaStatus Status() const { return service_.Controls().Status(); }

    MprisService& service_;
};

}  // namespace vorlan
