#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "core/text/FileIO.h"

namespace vorlan {

namespace {

// A message is a 4-byte big-endian length and then that many bytes: the
// paths as UTF-8, each ended by a NUL byte, which no path contains; or
// kCommandMark and a remote command's name. The instance answers one byte,
// kAccepted, once it has the whole message.
constexpr char kSeparator = '\0';
constexpr char kCommandMark = '!';
constexpr char kAccepted = 'K';
constexpr qsizetype kHeaderBytes = 4;
// How long a later start keeps trying to hand its files over: the instance
// may be between taking the lock and listening, or busy with idle
// connections that it drops after kConnectionTimeoutMs.
constexpr int kHandOverMs = 15'000;
constexpr int kConnectWaitMs = 200;
constexpr int kRetryPauseMs = 100;
constexpr int kWatchdogMs = 1000;

std::string& LastFailureText() {
    static std::string text;
    return text;
}

std::string Absolute(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// The folder's own path, every link resolved, so that two names of one
// folder (a link to it, a link above it) give one lock and one channel; the
// path as given when it cannot be resolved.
std::string ResolvedFolder(const std::string& dataDir) {
    char* resolved = ::realpath(dataDir.c_str(), nullptr);
    const std::string folder = resolved != nullptr ? resolved : dataDir;
    std::free(resolved);
    return folder;
}

// True when the process at the other end of a connected local socket runs
// as this process's user.
bool PeerIsThisUser(qintptr descriptor) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    return descriptor >= 0 &&
           ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials,
                        &size) == 0 &&
           credentials.uid == ::geteuid();
}

// True when `path` is a socket of this user.
bool IsOwnSocket(const QString& path) {
    struct stat status {};
    return ::lstat(path.toUtf8().constData(), &status) == 0 && S_ISSOCK(status.st_mode) &&
           status.st_uid == ::geteuid();
}

enum class LockState { Taken, Held, Failed };

// Takes the lock file at `path` with flock, which the system releases when
// the holder ends, however it ends: a lock left by a crash, empty or not, is
// simply taken over. A file there that is not this user's own regular file
// is removed first: nobody else can hold this user's lock.
LockState TakeLock(const std::string& path, int& fd, std::string& reason) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
        const int openError = errno;
        struct stat status {};
        if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
            status.st_uid == ::geteuid()) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                const std::string pid = std::to_string(::getpid()) + "\n";
                if (::ftruncate(fd, 0) == 0) {
                    [[maybe_unused]] const ssize_t written = ::write(fd, pid.data(), pid.size());
                }
                return LockState::Taken;
            }
            const int lockError = errno;
            ::close(fd);
            fd = -1;
            if (lockError == EWOULDBLOCK) {
                return LockState::Held;
            }
            reason = "无法锁定" + path + "：" + SystemErrorText(lockError);
            return LockState::Failed;
        }
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        } else if (openError != EACCES && openError != EPERM && openError != ELOOP) {
            reason = "无法创建" + path + "：" + SystemErrorText(openError);
            return LockState::Failed;
        }
        // Another user's file, a link or a special file where the lock belongs.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            reason = path + "属于其他用户，无法删除：" + SystemErrorText(errno);
            return LockState::Failed;
        }
    }
    reason = "无法创建" + path;
    return LockState::Failed;
}

// `body` framed for the channel: its length, then the bytes.
QByteArray Framed(QByteArray body) {
    const auto size = static_cast<std::uint32_t>(body.size());
    const char header[kHeaderBytes] = {static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                                       static_cast<char>(size >> 8), static_cast<char>(size)};
    body.prepend(header, kHeaderBytes);
    return body;
}

// Hands `message`, which carries `what` ("文件", "命令"), to the instance
// listening on `name`, which must run as this user. Retries while the
// instance is not yet listening or has not accepted the message.
bool HandOver(const QString& name, const QByteArray& message, std::string_view what,
              std::string& reason) {
    const QDeadlineTimer deadline(kHandOverMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (!socket.waitForConnected(kConnectWaitMs)) {
            QThread::msleep(kRetryPauseMs);
            continue;
        }
        if (!PeerIsThisUser(socket.socketDescriptor())) {
            socket.abort();
            reason = name.toStdString() + "不属于本用户的播放器，" + std::string(what) + "没有交出";
            return false;
        }
        socket.write(message);
        while (socket.bytesToWrite() > 0 && socket.state() == QLocalSocket::ConnectedState &&
               !deadline.hasExpired()) {
            socket.waitForBytesWritten(kRetryPauseMs);
        }
        while (socket.bytesAvailable() < 1 && socket.state() == QLocalSocket::ConnectedState &&
               !deadline.hasExpired()) {
            socket.waitForReadyRead(kRetryPauseMs);
        }
        char answer = 0;
        if (socket.getChar(&answer) && answer == kAccepted) {
            socket.disconnectFromServer();
            return true;
        }
        socket.abort();
        QThread::msleep(kRetryPauseMs);
    }
    reason = "正在运行的播放器没有接收" + std::string(what);
    return false;
}

}  // namespace

SingleInstance::SingleInstance(const std::string& dataDir, QObject* parent)
    : QObject(parent),
      guardFolder_(GuardFolder(dataDir)),
      name_(ChannelName(dataDir)),
      lockPath_(LockPath(dataDir)) {
    server_.setMaxPendingConnections(kMaxConnections);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::AcceptConnections);
    watchdog_.setInterval(kWatchdogMs);
    connect(&watchdog_, &QTimer::timeout, this, &SingleInstance::KeepListening);
}

SingleInstance::~SingleInstance() {
    watchdog_.stop();
    for (QLocalSocket* socket : server_.findChildren<QLocalSocket*>()) {
        socket->disconnect(this);
    }
    server_.close();
    if (lockFd_ >= 0) {
        // The lock file stays: removing it would let a start that has it
        // open lock a file nobody else sees.
        ::close(lockFd_);
    }
}

std::string SingleInstance::GuardFolder(const std::string& dataDir) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        struct stat status {};
        if (::stat(runtime, &status) == 0 && S_ISDIR(status.st_mode) &&
            status.st_uid == ::geteuid() && (status.st_mode & 077) == 0) {
            return WithoutTrailingSlash(runtime);
        }
    }
    return ResolvedFolder(dataDir);
}

QString SingleInstance::ChannelName(const std::string& dataDir) {
    const std::string folder = ResolvedFolder(dataDir);
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray(folder.data(), static_cast<qsizetype>(folder.size())),
                                 QCryptographicHash::Sha256);
    return QString::fromStdString(GuardFolder(folder)) + QStringLiteral("/vnpq-") +
           QString::fromLatin1(hash.toHex().left(16));
}

std::string SingleInstance::LockPath(const std::string& dataDir) {
    return ChannelName(dataDir).toStdString() + ".lock";
}

std::string SingleInstance::LastFailure() {
    return LastFailureText();
}

SingleInstance::Claimed SingleInstance::Claim(const std::vector<std::string>& paths) {
    Claimed claimed;
    switch (TakeLock(lockPath_, lockFd_, claimed.reason)) {
        case LockState::Taken:
            if (Listen(claimed.reason)) {
                watchdog_.start();
                claimed.outcome = Outcome::Instance;
                return claimed;
            }
            ::close(lockFd_);
            lockFd_ = -1;
            break;
        case LockState::Held: {
            if (paths.empty()) {
                claimed.outcome = Outcome::HandedOver;
                return claimed;
            }
            QByteArray message;
            for (const std::string& path : paths) {
                const std::string absolute = Absolute(path);
                message.append(absolute.data(), static_cast<qsizetype>(absolute.size()));
                message.append(kSeparator);
            }
            if (message.size() > kMaxMessageBytes) {
                claimed.reason = "要交给正在运行的播放器的文件太多";
                break;
            }
            if (HandOver(name_, Framed(message), "文件", claimed.reason)) {
                claimed.outcome = Outcome::HandedOver;
                return claimed;
            }
            break;
        }
        case LockState::Failed:
            break;
    }
    claimed.outcome = Outcome::Failed;
    LastFailureText() = claimed.reason;
    return claimed;
}

std::string SingleInstance::SendCommand(const std::string& dataDir, const std::string& command) {
    const std::string lockPath = LockPath(dataDir);
    const QString name = ChannelName(dataDir);
    // A player that runs holds its lock: without one, there is nobody to
    // wait for. A lock that can be had is given back at once.
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return errno == ENOENT ? "没有正在运行的播放器（数据文件夹" + dataDir + "）"
                               : "无法打开" + lockPath + "：" + SystemErrorText(errno);
    }
    const bool running = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    if (!running) {
        return "没有正在运行的播放器（数据文件夹" + dataDir + "）";
    }
    std::string reason;
    if (!HandOver(name, Framed(QByteArray(1, kCommandMark) + QByteArray::fromStdString(command)),
                  "命令", reason)) {
        return reason;
    }
    return {};
}

bool SingleInstance::Listen(std::string& reason) {
    server_.close();
    const QByteArray path = name_.toUtf8();
    if (static_cast<std::size_t>(path.size()) >= sizeof(sockaddr_un::sun_path)) {
        reason = "路径太长，无法建立通道：" + path.toStdString();
        return false;
    }
    // Whatever is left there (a crashed instance's socket, another user's)
    // is not ours to keep: this process holds the lock.
    QLocalServer::removeServer(name_);
    if (!server_.listen(name_)) {
        reason = "无法建立通道" + path.toStdString() + "：" + server_.errorString().toStdString();
        return false;
    }
    ::chmod(path.constData(), 0600);
    return true;
}

void SingleInstance::AcceptConnections() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        if (connections_ >= kMaxConnections || !PeerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++connections_;
        connect(socket, &QObject::destroyed, this, [this] { --connections_; });
        // Qt stops reading from the system once this much waits unread, so
        // an endless message costs no more memory than the largest one.
        socket->setReadBufferSize(kHeaderBytes + kMaxMessageBytes);
        QTimer::singleShot(kConnectionTimeoutMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadMessage(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        ReadMessage(socket);
    }
    if (!server_.isListening()) {
        QTimer::singleShot(0, this, &SingleInstance::KeepListening);
    }
}

void SingleInstance::ReadMessage(QLocalSocket* socket) {
    if (socket->bytesAvailable() < kHeaderBytes) {
        return;
    }
    unsigned char header[kHeaderBytes] = {};
    socket->peek(reinterpret_cast<char*>(header), kHeaderBytes);
    const std::uint32_t size = (std::uint32_t{header[0]} << 24) | (std::uint32_t{header[1]} << 16) |
                               (std::uint32_t{header[2]} << 8) | header[3];
    if (size == 0 || size > static_cast<std::uint32_t>(kMaxMessageBytes)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (socket->bytesAvailable() < kHeaderBytes + static_cast<qsizetype>(size)) {
        return;
    }
    socket->skip(kHeaderBytes);
    const QByteArray message = socket->read(size);
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    socket->putChar(kAccepted);
    socket->flush();
    socket->disconnectFromServer();

    if (message.startsWith(kCommandMark)) {
        emit CommandReceived(message.mid(1).toStdString());
        return;
    }
    std::vector<std::string> paths;
    for (const QByteArray& part : message.split(kSeparator)) {
        // The sender makes every path absolute; anything else is not a path.
        if (part.startsWith('/')) {
            paths.emplace_back(part.constData(), static_cast<std::size_t>(part.size()));
        }
    }
    if (!paths.empty()) {
        emit PathsReceived(paths);
    }
}

void SingleInstance::KeepListening() {
    if (server_.isListening() && IsOwnSocket(name_)) {
        return;
    }
    std::string reason;
    if (!Listen(reason)) {
        qWarning("%s", reason.c_str());
    }
}

}  // namespace vorlan
