// vorlan-cli anki, in a program of its own (vorlan-cli-anki) so that only it
// loads the sound decoder and the packaging libraries: the cards of the
// review list kept in a data folder, as an Anki package or a CSV file with
// the clips beside it.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Output.h"
#include "core/study/ReviewList.h"
#include "platform/AnkiPackage.h"

namespace vorlan::cli {

namespace {

constexpr const char* kAnkiUsage = "usage: vorlan-cli anki --data-dir DIR [--csv] OUT";

LocalDateTime Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

}  // namespace

int RunAnki(const std::vector<std::string>& args) {
    std::optional<std::string> dataDir;
    std::optional<std::string> out;
    bool csv = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--data-dir" && i + 1 < args.size() && !dataDir) {
            dataDir = args[++i];
        } else if (arg == "--csv") {
            csv = true;
        } else if (!out && !arg.starts_with("--")) {
            out = arg;
        } else {
            Fail(kAnkiUsage);
            return 1;
        }
    }
    if (!dataDir || !out) {
        Fail(kAnkiUsage);
        return 1;
    }
    ReviewList list(*dataDir + "/" + std::string(kReviewListFileName));
    std::string error;
    if (!list.Load(&error)) {
        Fail("cannot read " + list.Path() + ": " + error);
        return 1;
    }
    if (list.Entries().empty()) {
        Fail("no marked lines in " + list.Path());
        return 1;
    }
    const bool written = csv ? WriteCardsCsv(list.Entries(), *out, &error)
                             : WriteAnkiPackage(list.Entries(), *out, Today(), &error);
    if (!written) {
        Fail("cannot write " + *out + ": " + error);
        return 1;
    }
    return 0;
}

}  // namespace vorlan::cli

int main(int argc, char** argv) {
    return vorlan::cli::RunAnki(std::vector<std::string>(argv + 1, argv + argc));
}
