#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QThread>
#include <filesystem>

namespace vorlan {

namespace {

// Paths travel as UTF-8, each ended by a NUL byte, which no path contains.
constexpr char kSeparator = '\0';
// A second start waits this long for the first to open its channel (it may
// be between taking the lock and listening).
constexpr int kConnectAttempts = 50;
constexpr int kConnectPauseMs = 100;
constexpr int kTransferTimeoutMs = 5000;

QString LockPath(const QString& name) {
    return QDir::temp().filePath(name + QStringLiteral(".lock"));
}

std::string Absolute(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

}  // namespace

SingleInstance::SingleInstance(const std::string& dataDir, QObject* parent)
    : QObject(parent), name_(ChannelName(dataDir)), lock_(LockPath(name_)) {
    // Only a dead owner makes the lock stale, never its age.
    lock_.setStaleLockTime(0);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::AcceptConnection);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::ChannelName(const std::string& dataDir) {
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray(dataDir.data(), static_cast<qsizetype>(dataDir.size())),
                                 QCryptographicHash::Sha256);
    return QStringLiteral("vnpq-") + QString::fromLatin1(hash.toHex().left(16));
}

bool SingleInstance::Claim(const std::vector<std::string>& paths) {
    if (lock_.tryLock(0)) {
        QLocalServer::removeServer(name_);  // a channel left by a crashed instance
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        server_.listen(name_);
        return true;
    }
    if (paths.empty()) {
        return false;
    }
    QByteArray message;
    for (const std::string& path : paths) {
        const std::string absolute = Absolute(path);
        message.append(absolute.data(), static_cast<qsizetype>(absolute.size()));
        message.append(kSeparator);
    }
    QLocalSocket socket;
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        socket.connectToServer(name_);
        if (socket.waitForConnected(kConnectPauseMs)) {
            socket.write(message);
            socket.waitForBytesWritten(kTransferTimeoutMs);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState) {
                socket.waitForDisconnected(kTransferTimeoutMs);
            }
            break;
        }
        QThread::msleep(kConnectPauseMs);
    }
    return false;
}

void SingleInstance::AcceptConnection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket,
                [socket, received] { received->append(socket->readAll()); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, received] {
            received->append(socket->readAll());
            socket->deleteLater();
            std::vector<std::string> paths;
            for (const QByteArray& part : received->split(kSeparator)) {
                if (!part.isEmpty()) {
                    paths.emplace_back(part.constData(), static_cast<std::size_t>(part.size()));
                }
            }
            if (!paths.empty()) {
                emit PathsReceived(paths);
            }
        });
    }
}

}  // namespace vorlan
