#include "cli/Commands.h"

namespace vorlan::cli {

// Placeholder body, replaced as the simulator lands.
int RunSimulate(const std::vector<std::string>&) {
    return 1;
}

}  // namespace vorlan::cli
