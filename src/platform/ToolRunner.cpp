#include "platform/ToolRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/text/FileIO.h"
#include "core/text/Text.h"
#include "core/text/TextCodec.h"
#include "platform/Tools.h"

namespace vorlan {

namespace {

// The longest detail taken from a program's words.
constexpr std::size_t kLastWordsBytes = 200;

// A path or argument as QProcess shows it; the bytes themselves go to the
// program through execv (Start).
QString ToQ(const std::string& bytes) {
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

}  // namespace

ToolRunner::ToolRunner(std::string dataDir, ToolReports reports)
    : dataDir_(std::move(dataDir)), reports_(std::move(reports)) {
    progressTimer_.setInterval(kProgressIntervalMs);
    QObject::connect(&progressTimer_, &QTimer::timeout, &guard_, [this] { ReportProgress(); });
}

ToolRunner::~ToolRunner() {
    Cancel();
}

std::string ToolRunner::Find(const ToolCommand& command) {
    return FindTool(dataDir_, command.folder, command.program);
}

void ToolRunner::Start(const ToolCommand& command) {
    const std::uint64_t run = ++run_;
    expectedBytes_ = command.expectedBytes;
    CloseOutput();
    tailSize_ = 0;
    tailChanged_ = false;
    percentFromOutput_ = -1;
    reported_ = ToolProgress{};

    // A run that cannot start is reported later, as every end is.
    const auto endLater = [this, run](ToolOutcome outcome) {
        QTimer::singleShot(0, &guard_, [this, run, outcome] {
            if (run == run_) {
                End(outcome);
            }
        });
    };
    const std::string program = Find(command);
    if (program.empty()) {
        endLater({ToolEnd::NotFound, 0, {}});
        return;
    }
    files_ = std::make_unique<ToolRunFiles>(command);
    if (files_->Failure()) {
        endLater(*files_->Failure());
        return;
    }
    QStringList arguments;
    execWords_ = {program};
    for (const std::string& argument : files_->Arguments()) {
        arguments << ToQ(argument);
        execWords_.push_back(argument);
    }
    // Made before the fork: the child may not allocate.
    execArgv_.clear();
    for (std::string& word : execWords_) {
        execArgv_.push_back(word.data());
    }
    execArgv_.push_back(nullptr);
    process_ = std::make_unique<QProcess>();
    process_->setProgram(ToQ(program));
    process_->setArguments(arguments);
    // The program's output and errors go to a pipe of ours, which the
    // progress clock empties: nothing wakes the window's thread for every
    // line the program prints. A program that fills the pipe between two
    // looks waits for the next one.
    int outputPipe[2];
    if (::pipe2(outputPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        const std::string reason = SystemErrorText(errno);
        QTimer::singleShot(0, &guard_, [this, run, reason] {
            if (run == run_) {
                End({ToolEnd::NotStarted, 0, reason});
            }
        });
        return;
    }
    outputFd_ = outputPipe[0];
    const int writeEnd = outputPipe[1];
    ::fcntl(writeEnd, F_SETPIPE_SZ, kPipeBytes);
    // The program writes blocking, as it would to a terminal.
    ::fcntl(writeEnd, F_SETFL, ::fcntl(writeEnd, F_GETFL) & ~O_NONBLOCK);
    process_->setProcessChannelMode(QProcess::ForwardedChannels);
    process_->setStandardInputFile(QProcess::nullDevice());
    // A group of its own: Cancel ends the program and whatever it started.
    // It dies with the player, however the player ends. Its output and
    // errors go into the pipe. It works in the private folder as opened, and
    // keeps the open input. It is started here with the very bytes of its
    // path and arguments, which QProcess's own start would pass through UTF-8
    // (a GBK file name would not survive); when that fails, QProcess's start
    // fails too and says so.
    const int folder = files_->PrivateFolder();
    const int input = files_->Input();
    const pid_t player = ::getpid();
    char* const* argv = execArgv_.data();
    process_->setChildProcessModifier([writeEnd, folder, input, player, argv] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != player) {
            ::_exit(127);  // the player died before the line above
        }
        ::dup2(writeEnd, STDOUT_FILENO);
        ::dup2(writeEnd, STDERR_FILENO);
        if (::fchdir(folder) != 0 || (input >= 0 && ::fcntl(input, F_SETFD, 0) != 0)) {
            static constexpr char kWords[] = "无法进入临时文件夹\n";
            [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, kWords, sizeof kWords - 1);
            ::_exit(127);
        }
        ::execv(argv[0], argv);
    });
    // Queued: a program that cannot be started may be told inside start().
    QObject::connect(
        process_.get(), &QProcess::errorOccurred, &guard_,
        [this, run](QProcess::ProcessError error) {
            if (run == run_ && process_ != nullptr && error == QProcess::FailedToStart) {
                End({ToolEnd::NotStarted, 0, process_->errorString().toStdString()});
            }
        },
        Qt::QueuedConnection);
    QObject::connect(process_.get(), &QProcess::finished, &guard_,
                     [this](int exitCode, QProcess::ExitStatus status) {
                         ReadOutput();
                         if (status == QProcess::CrashExit) {
                             End({ToolEnd::Crashed, 0, LastWords()});
                         } else if (exitCode != 0) {
                             End({ToolEnd::Failed, exitCode, LastWords()});
                         } else {
                             End({ToolEnd::Done, 0, {}});
                         }
                     });
    clock_.start();
    progressTimer_.start();
    process_->start();
    ::close(writeEnd);
}

void ToolRunner::Cancel() {
    ++run_;
    progressTimer_.stop();
    if (process_ != nullptr) {
        process_->disconnect(&guard_);
        const qint64 pid = process_->processId();
        if (pid > 0) {
            ::kill(static_cast<pid_t>(-pid), SIGKILL);
        }
        process_->kill();
        process_->waitForFinished(-1);
        process_.reset();
    }
    CloseOutput();
    files_.reset();
}

void ToolRunner::ReadOutput() {
    if (outputFd_ < 0) {
        return;
    }
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(outputFd_, chunk, sizeof chunk);
        if (n > 0) {
            KeepTail({chunk, static_cast<std::size_t>(n)});
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

void ToolRunner::CloseOutput() {
    if (outputFd_ >= 0) {
        ::close(outputFd_);
        outputFd_ = -1;
    }
}

void ToolRunner::KeepTail(std::string_view bytes) {
    if (bytes.size() >= kTailBytes) {
        bytes.remove_prefix(bytes.size() - kTailBytes);
    }
    const std::size_t kept = std::min(tailSize_, kTailBytes - bytes.size());
    std::memmove(tail_.data(), tail_.data() + tailSize_ - kept, kept);
    std::memcpy(tail_.data() + kept, bytes.data(), bytes.size());
    tailSize_ = kept + bytes.size();
    tailChanged_ = true;
}

void ToolRunner::ReportProgress() {
    ReadOutput();
    if (tailChanged_) {
        tailChanged_ = false;
        const int percent = ToolPercent(Tail());
        if (percent >= 0) {
            percentFromOutput_ = percent;
        }
    }
    ToolProgress progress;
    progress.elapsedSeconds = static_cast<int>(clock_.elapsed() / 1000);
    progress.percent = percentFromOutput_;
    if (progress.percent < 0 && expectedBytes_ > 0 && files_ != nullptr) {
        // Not done until the program says so.
        progress.percent = static_cast<int>(
            std::min<std::uint64_t>(files_->WrittenBytes() * 100 / expectedBytes_, 99));
    }
    if (progress.percent == reported_.percent &&
        progress.elapsedSeconds == reported_.elapsedSeconds) {
        return;
    }
    reported_ = progress;
    if (reports_.progress) {
        reports_.progress(progress);
    }
}

void ToolRunner::End(ToolOutcome exit) {
    progressTimer_.stop();
    CloseOutput();
    if (process_ != nullptr) {
        process_->disconnect(&guard_);
        // Not destroyed inside its own signal.
        process_.release()->deleteLater();
    }
    const ToolOutcome outcome = files_ != nullptr ? files_->Finish(std::move(exit)) : exit;
    files_.reset();
    if (reports_.finished) {
        reports_.finished(outcome);
    }
}

std::string ToolRunner::LastWords() const {
    // Progress lines are rewritten in place with carriage returns and
    // backspaces: any of them ends a line.
    const std::string_view tail = Tail();
    std::size_t end = tail.size();
    while (end > 0) {
        const std::size_t start = tail.find_last_of("\r\n\b", end - 1);
        const std::size_t first = start == std::string::npos ? 0 : start + 1;
        // The program speaks the locale's text: UTF-8, or else the GBK of a
        // Chinese locale (undecodable bytes are carried, shown as U+FFFD).
        const std::string bytes(tail.substr(first, end - first));
        std::string line = IsValidUtf8(bytes) ? bytes : Gb18030ToUtf8(bytes);
        const std::size_t textStart = line.find_first_not_of(" \t");
        if (textStart != std::string::npos) {
            line = line.substr(textStart, line.find_last_not_of(" \t") - textStart + 1);
            if (line.size() > kLastWordsBytes) {
                // Cut before a whole UTF-8 character.
                std::size_t cut = kLastWordsBytes;
                while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) {
                    --cut;
                }
                line = line.substr(0, cut) + "…";
            }
            return line;
        }
        if (start == std::string::npos) {
            break;
        }
        end = start;
    }
    return {};
}

}  // namespace vorlan
