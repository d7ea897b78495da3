// A session bus of the test's own: a dbus-daemon listening in a temporary
// folder, ended with the object, so that nothing the test offers or asks
// reaches the desktop's bus or another test's.
#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QProcess>
#include <QString>
#include <QTest>
#include <QVariant>

#include "support/TempDir.h"

namespace vorlan::test {

class PrivateBus {
  public:
    PrivateBus() {
        daemon_.setProgram(QStringLiteral("dbus-daemon"));
        daemon_.setArguments(
            {QStringLiteral("--session"), QStringLiteral("--nofork"),
             QStringLiteral("--print-address=1"),
             QStringLiteral("--address=unix:path=") + QString::fromStdString(folder_.File("bus"))});
        daemon_.start();
        if (daemon_.waitForStarted()) {
            // The address is the daemon's first line, written once it listens.
            while (!daemon_.canReadLine() && daemon_.waitForReadyRead(30'000)) {
            }
            address_ = QString::fromUtf8(daemon_.readLine().trimmed());
        }
    }
    ~PrivateBus() {
        for (const QString& name : names_) {
            QDBusConnection::disconnectFromBus(name);
        }
        daemon_.terminate();
        daemon_.waitForFinished(30'000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // The bus's address, for DBUS_SESSION_BUS_ADDRESS; empty when the daemon
    // did not start.
    const QString& Address() const { return address_; }

    // A new connection to the bus under `name` (one per side of a test).
    QDBusConnection Connect(const QString& name) {
        names_.append(name);
        return QDBusConnection::connectToBus(address_, name);
    }

  private:
    TempDir folder_;
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

// Sends `call` and waits for its answer while the event loop runs, so that a
// service in the test's own process can answer it. The answer, or an error
// message when none came.
inline QDBusMessage CallAndWait(const QDBusConnection& connection, const QDBusMessage& call) {
    QDBusPendingCall pending = connection.asyncCall(call, 60'000);
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 60'000)) {
        return call.createErrorReply(QDBusError::Timeout, QString());
    }
    return pending.reply();
}

}  // namespace vorlan::test
