// One running player per data folder. The first start of a folder becomes
// its instance: it holds a lock and listens on a local channel, both named
// "vnpq-" followed by a hash of the folder's resolved path (every symbolic
// link followed, so that all names of one folder share them). A later start with the
// same folder finds the lock held, hands the files it was given over the
// channel and ends, so that two instances never share one playlist and
// settings file. Players of different data folders (tests, for one) do not
// see each other.
//
// Lock and channel live where only this user can reach them:
// $XDG_RUNTIME_DIR when it is this user's own private folder, else the data
// folder. Both ends of the channel check that the other end runs as the same
// user. The channel is bounded: a message holds at most kMaxMessageBytes, a
// connection that has not delivered its message within kConnectionTimeoutMs
// is dropped, and at most kMaxConnections are served at once. When the
// channel breaks (too many open files, its socket removed) it is opened
// again.
//
// The channel also carries remote commands (`vorlan --remote NAME`), which a
// start sends without claiming anything: the same checks of the other end
// apply.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <string>
#include <vector>

class QLocalSocket;

namespace vorlan {

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    static constexpr qsizetype kMaxMessageBytes = 256 * 1024;
    static constexpr int kConnectionTimeoutMs = 3000;
    static constexpr int kMaxConnections = 8;

    enum class Outcome {
        Instance,    // this process is the data folder's instance
        HandedOver,  // another instance runs; the paths (if any) reached it
        Failed,      // neither: `reason` says why, in Chinese
    };
    struct Claimed {
        Outcome outcome = Outcome::Failed;
        std::string reason;
        // True only when this process is the instance and goes on.
        explicit operator bool() const { return outcome == Outcome::Instance; }
    };

    explicit SingleInstance(const std::string& dataDir, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The folder that holds the lock and the channel for a data folder.
    static std::string GuardFolder(const std::string& dataDir);
    // The channel's full name (the path of its socket) for a data folder; the
    // same for every path that names that folder.
    static QString ChannelName(const std::string& dataDir);
    // The path of the lock file for a data folder.
    static std::string LockPath(const std::string& dataDir);

    // Claims the data folder. Outcome::Instance: this process holds the lock
    // and listens for later starts. Outcome::HandedOver: another live
    // instance holds it and has received `paths` (made absolute; nothing is
    // sent when empty); this process should end. Outcome::Failed: the lock
    // or the channel could not be set up, or the running instance could not
    // be reached; this process should end and tell the learner the reason.
    Claimed Claim(const std::vector<std::string>& paths);

    // The reason of the last failed claim in this process; empty when none
    // failed. Lets the program's entry point explain why it does not start.
    static std::string LastFailure();

    // Sends the remote command `command` (a name of core/study/StudyKeys.h)
    // to the instance of `dataDir`, which must run as this user. Empty when
    // the instance has received it; otherwise why not, in Chinese: no
    // instance runs on that data folder, or it cannot be reached.
    static std::string SendCommand(const std::string& dataDir, const std::string& command);

  signals:
    // Paths handed over by a later start, absolute, in the order given.
    void PathsReceived(const std::vector<std::string>& paths);
    // A remote command's name, as sent.
    void CommandReceived(const std::string& command);

  private:
    bool Listen(std::string& reason);
    void AcceptConnections();
    void ReadMessage(QLocalSocket* socket);
    // Opens the channel again when it no longer listens or its socket file
    // has gone.
    void KeepListening();

    std::string guardFolder_;
    QString name_;
    std::string lockPath_;
    int lockFd_ = -1;
    QLocalServer server_;
    QTimer watchdog_;
    int connections_ = 0;
};

}  // namespace vorlan
