#include "cli/Commands.h"

namespace vorlan::cli {

// Placeholder bodies, replaced as the subtitle commands land.
int RunLrc(const std::vector<std::string>&) {
    return 1;
}
int RunCorrect(const std::vector<std::string>&) {
    return 1;
}

}  // namespace vorlan::cli
