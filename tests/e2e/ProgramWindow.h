// What the end-to-end tests use to reach the real program on the display:
// running a helper to its end, reading what it prints, and finding the
// program's main window with xdotool.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace vorlan::test {

// How long a helper may take.
inline constexpr int kHelperWaitMs = 60'000;

// Runs `program` with `args` to its end; its exit code, -1 when it did not end
// normally. What it prints goes to the test's output.
inline int Run(const QString& program, const QStringList& args,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, args);
    if (!process.waitForFinished(kHelperWaitMs) || process.exitStatus() != QProcess::NormalExit) {
        return -1;
    }
    return process.exitCode();
}

// What `program args` prints, trimmed.
inline QString Output(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(kHelperWaitMs);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The main window of the program `pid`, by its title; empty while it has
// none. (xdotool's name search also matches the program's other windows.)
inline QString MainWindowOf(qint64 pid) {
    const QStringList windows =
        Output("xdotool", {"search", "--pid", QString::number(pid), "."}).split('\n');
    for (const QString& window : windows) {
        if (Output("xdotool", {"getwindowname", window})
                .startsWith(QStringLiteral("Vorlan英语专用播放器"))) {
            return window;
        }
    }
    return {};
}

}  // namespace vorlan::test
