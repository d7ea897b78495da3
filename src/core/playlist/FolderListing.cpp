/*
 * Lists the files directly in one folder whose names pass the caller's test, and returns them as
 * full paths in natural order. ListFiles gathers bare names, sorts them with NaturalLess and only
 * then puts the folder in front. NaturalLess relies on NaturalCompare, which walks both names in
 * step, and falls back to bytes on a tie.
 */
#include "core/playlist/FolderListing.h"

#include <algorithm>
#include <filesystem>

#include "core/text/Text.h"

namespace vorlan {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The run of digits at `at`, without its leading zeros; `at` moves past it.
std::string_view DigitRun(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    while (at < text.size() && IsDigit(text[at])) {
        ++at;
    }
    std::string_view run = text.substr(start, at - start);
    // "007" gives "7", while "000" gives an empty run, which therefore equals "0" and sorts before
    // every other number.
    const std::size_t firstNonZero = run.find_first_not_of('0');
    return firstNonZero == std::string_view::npos ? std::string_view{} : run.substr(firstNonZero);
}

// <0, 0, >0 as `a` comes before, with or after `b` by the natural rule alone.
int NaturalCompare(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const std::string_view x = DigitRun(a, i);
            const std::string_view y = DigitRun(b, j);
            // Without leading zeros the longer run is the larger number, so "10" follows "2"
            // without a conversion that could overflow.
            if (x.size() != y.size()) {
                return x.size() < y.size() ? -1 : 1;
            }
            if (const int c = x.compare(y); c != 0) {
                return c;
            }
            continue;
        }
        // A number against another character sorts as a digit would.
        const auto x = static_cast<unsigned char>(FoldAsciiCase(a[i]));
        const auto y = static_cast<unsigned char>(FoldAsciiCase(b[j]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
        ++i;
        ++j;
    }
    // One name is a prefix of the other by this rule, and the shorter goes first: "lesson" before
    // "lesson1".
    if (i < a.size()) {
        return 1;
    }
    return j < b.size() ? -1 : 0;
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
    const int c = NaturalCompare(a, b);
    return c != 0 ? c < 0 : a < b;
}

bool HasMp3Extension(std::string_view name) {
    return TextAfterLast(name, ".") == "mp3";
}

bool HasMp3ExtensionInAnyCase(std::string_view name) {
    return EndsWithIgnoringCase(name, ".mp3");
}

std::vector<std::string> ListFiles(const std::string& folder, bool (*matches)(std::string_view)) {
    std::vector<std::string> names;
    std::error_code error;
    // An error while reading ends the loop, but the names found until then are still returned.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        // A separate error code, so that an entry whose type cannot be read is skipped without
        // ending the listing.
        std::error_code typeError;
        if (matches(name) && it->is_regular_file(typeError)) {
            names.push_back(std::move(name));
        }
    }
    std::sort(names.begin(), names.end(), NaturalLess);
    const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
    for (std::string& name : names) {
        name.insert(0, prefix);
    }
    return names;
}

std::vector<std::string> ListMp3Files(const std::string& folder) {
    return ListFiles(folder, HasMp3ExtensionInAnyCase);
}

}  // namespace vorlan
