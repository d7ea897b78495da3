// One running player per data folder. The first start of a folder becomes
// its instance: it holds a lock and listens on a local channel named "vnpq"
// followed by a hash of the folder's path. A later start with the same folder
// finds the lock held, hands the files it was given over the channel and
// ends, so that two instances never share one playlist and settings file.
// Players of different data folders (tests, for one) do not see each other.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <vector>

namespace vorlan {

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    explicit SingleInstance(const std::string& dataDir, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The channel's name for a data folder.
    static QString ChannelName(const std::string& dataDir);

    // Claims the data folder. True when this process now is its instance and
    // listens for later starts. False when another live instance holds it:
    // `paths` (made absolute; nothing is sent when empty) have then been
    // handed to that instance, and this process should end.
    bool Claim(const std::vector<std::string>& paths);

  signals:
    // Paths handed over by a later start, absolute, in the order given.
    void PathsReceived(const std::vector<std::string>& paths);

  private:
    void AcceptConnection();

    QString name_;
    QLockFile lock_;
    QLocalServer server_;
};

}  // namespace vorlan
