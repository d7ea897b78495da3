/*
 * Forks a child that takes on another account and runs prepared steps there, driven over two
 * pipes: one byte starts a step, and a 64-bit length and the step's text come back. The fork
 * copies the steps, so what they change in memory stays in the child.
 */
#include "support/OtherAccount.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <exception>

namespace vorlan::test {

namespace {

bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n <= 0) {
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A pipe may deliver a message in pieces, so this reads on until `size` bytes are in; end of file
// before that gives false.
bool ReadAll(int fd, void* data, std::size_t size) {
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, bytes, size);
        if (n <= 0) {
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// In the child: becomes `account` for good, or ends.
void Become(const Account& account) {
    // The groups go first: once the user id has changed, the process lacks the privilege to set
    // them.
    if (::setgroups(account.groups.size(), account.groups.data()) != 0 ||
        ::setresgid(account.gid, account.gid, account.gid) != 0 ||
        ::setresuid(account.uid, account.uid, account.uid) != 0) {
        ::_exit(120);
    }
    // A study group's files are made for the group to share.
    ::umask(002);
}

}  // namespace

bool CanSwitchAccounts() {
    return ::geteuid() == 0;
}

AccountProcess::AccountProcess(const Account& account, std::vector<Step> steps) {
    // A child that ended early must not end the test with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) {
        return;
    }
    pid_ = ::fork();
    // Each side closes the ends it does not use. A child still holding toChild[1] would never see
    // end of file on its own go pipe.
    if (pid_ == 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        Become(account);
        for (const Step& step : steps) {
            char go = 0;
            if (!ReadAll(toChild[0], &go, 1)) {
                break;
            }
            std::string result;
            try {
                result = step();
            } catch (const std::exception& e) {
                result = std::string("exception: ") + e.what();
            }
            // The length goes first because the text may be empty or hold any byte: "ok" travels
            // as a size of 2, then two bytes.
            const std::uint64_t size = result.size();
            if (!WriteAll(fromChild[1], &size, sizeof size) ||
                !WriteAll(fromChild[1], result.data(), result.size())) {
                break;
            }
        }
        // No destructors or exit handlers of the test's own process.
        ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    toChild_ = toChild[1];
    fromChild_ = fromChild[0];
}

AccountProcess::~AccountProcess() {
    // Closing comes before the wait: a child waiting for its next go byte then reads end of file
    // and exits, where waitpid would otherwise block for good.
    if (toChild_ >= 0) {
        ::close(toChild_);
    }
    if (fromChild_ >= 0) {
        ::close(fromChild_);
    }
    if (pid_ > 0) {
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

std::string AccountProcess::Next() {
    const char go = 1;
    std::uint64_t size = 0;
    // After the last step the child exits, so a further call fails at the write or the read.
    if (pid_ <= 0 || !WriteAll(toChild_, &go, 1) || !ReadAll(fromChild_, &size, sizeof size)) {
        return "child ended";
    }
    std::string result(size, '\0');
    if (!ReadAll(fromChild_, result.data(), size)) {
        return "child ended";
    }
    return result;
}

std::string RunAs(const Account& account, const AccountProcess::Step& step) {
    AccountProcess process(account, {step});
    return process.Next();
}

}  // namespace vorlan::test
