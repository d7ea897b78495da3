// Work done as another account of the machine, for the tests of what one
// account can make the player do to another's files. Switching accounts needs
// root; the tests that use it skip without it. The accounts are numeric ids
// of their own: no entry in the system's user list is needed, and none of
// their groups is anybody's private group.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace vorlan::test {

struct Account {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;  // supplementary groups
};

// A learner and another account that share the group of a study group's
// lesson folder.
inline constexpr gid_t kStudyGroup = 47010;
inline const Account kLearner{47001, 47001, {kStudyGroup}};
inline const Account kOtherAccount{47002, 47002, {kStudyGroup}};

// Whether this process may act as other accounts.
bool CanSwitchAccounts();

// A child process running as an account, which takes its steps one at a
// time when the test asks: what it holds (a Player, say) lives on between
// steps, while the test or another account changes files meanwhile. Each
// step returns a text for the test to check; a step that throws returns
// "exception: " and what it says.
class AccountProcess {
  public:
    using Step = std::function<std::string()>;
    AccountProcess(const Account& account, std::vector<Step> steps);
    // Ends the child after any steps not taken.
    ~AccountProcess();
    AccountProcess(const AccountProcess&) = delete;
    AccountProcess& operator=(const AccountProcess&) = delete;

    // Takes the next step in the child and returns what it returned;
    // "child ended" when the child is gone.
    std::string Next();

  private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
};

// Runs `step` as `account` and returns what it returned.
std::string RunAs(const Account& account, const AccountProcess::Step& step);

}  // namespace vorlan::test
