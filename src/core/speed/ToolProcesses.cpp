#include "core/speed/ToolProcesses.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/media/WavFile.h"
#include "core/text/FileIO.h"

namespace vorlan {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number whose digits start at `at`; `at` moves past them. -1 when no
// digit stands there.
long long ReadNumber(std::string_view text, std::size_t& at) {
    if (at >= text.size() || !IsDigit(text[at])) {
        return -1;
    }
    long long value = 0;
    while (at < text.size() && IsDigit(text[at])) {
        value = value < 1'000'000'000'000LL ? value * 10 + (text[at] - '0') : value;
        ++at;
    }
    return value;
}

// LAME's last "Frame#  N/M" in `text` as a percentage, and where it stood.
int LastFramePercent(std::string_view text, std::size_t& where) {
    constexpr std::string_view kFrame = "Frame#";
    for (std::size_t at = text.rfind(kFrame); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : text.rfind(kFrame, at - 1)) {
        std::size_t i = at + kFrame.size();
        while (i < text.size() && text[i] == ' ') {
            ++i;
        }
        const long long done = ReadNumber(text, i);
        if (done < 0 || i >= text.size() || text[i] != '/') {
            continue;
        }
        ++i;
        const long long total = ReadNumber(text, i);
        if (total <= 0) {
            continue;
        }
        where = at;
        return static_cast<int>(done >= total ? 100 : done * 100 / total);
    }
    return -1;
}

// The last "N%" in `text` (digits right before the sign), and where it stood.
int LastPercentSign(std::string_view text, std::size_t& where) {
    for (std::size_t at = text.rfind('%'); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : text.rfind('%', at - 1)) {
        std::size_t start = at;
        while (start > 0 && IsDigit(text[start - 1])) {
            --start;
        }
        if (start == at) {
            continue;
        }
        std::size_t i = start;
        const long long percent = ReadNumber(text, i);
        where = start;
        return static_cast<int>(percent > 100 ? 100 : percent);
    }
    return -1;
}

}  // namespace

std::string TemporaryOutputPath(const std::string& output) {
    const std::size_t slash = output.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : output.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
    constexpr std::string_view kEnd = ".wav";
    std::string path =
        folder + "." + name + std::string(kTempFileMark) + "XXXXXX" + std::string(kEnd);
    // mkstemps finds a free name by making the file; the program makes it
    // again itself (some programs refuse to write over a file).
    const int fd = ::mkstemps(path.data(), static_cast<int>(kEnd.size()));
    if (fd >= 0) {
        ::close(fd);
        ::unlink(path.c_str());
    }
    return path;
}

ToolOutcome FinishToolOutput(const std::string& temporary, const std::string& output,
                             ToolOutcome exit) {
    if (exit.end == ToolEnd::Done) {
        if (ReadWavHeader(temporary).kind != WavKind::Playable) {
            exit.end = ToolEnd::NoOutput;
        } else if (std::rename(temporary.c_str(), output.c_str()) != 0) {
            exit.end = ToolEnd::NotWritten;
            exit.detail = SystemErrorText(errno);
        } else {
            return exit;
        }
    }
    std::remove(temporary.c_str());
    return exit;
}

int ToolPercent(std::string_view output) {
    std::size_t frameAt = 0;
    std::size_t signAt = 0;
    const int frames = LastFramePercent(output, frameAt);
    const int sign = LastPercentSign(output, signAt);
    if (frames < 0 || (sign >= 0 && signAt > frameAt)) {
        return sign;
    }
    return frames;
}

}  // namespace vorlan
