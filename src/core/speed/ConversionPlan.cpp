/*
 * Decides whether a track may be converted, builds the command lines for decoding and tempo
 * change, and words the failures of a run. PlanConversion works through its checks in order, and
 * an empty refusal is what lets each next one go on. Its result holds either a reason or
 * permission, with a decode command when no decoded copy of ours can be used again. The tempo
 * command is built separately, since every conversion needs it.
 */
#include "core/speed/ConversionPlan.h"

#include <sys/stat.h>
#include <unistd.h>

#include "core/media/WavFile.h"
#include "core/speed/ConvertedCopies.h"
#include "core/text/FileIO.h"
#include "core/text/Text.h"

namespace vorlan {

namespace {

bool AnythingAt(const std::string& path) {
    struct stat st {};
    // lstat looks at the name itself, so a link whose target is gone still counts as something
    // there.
    return ::lstat(path.c_str(), &st) == 0;
}

// Why nothing may be written at `wav`, a path derived from the source, which
// names `target` (the file there open at `fd`, -1 when none could be opened;
// `ours` when that is a copy of ours); empty when it may.
std::string WavPathRefusal(const std::string& wav, const std::string& target, int fd, bool ours) {
    if (!EndsWithIgnoringCase(wav, ".wav")) {
        return FileNameOf(wav) + " 不是WAV文件名，不会写入";
    }
    // A free name or a copy of ours may be written; from here on something foreign stands at the
    // name.
    if (!AnythingAt(target) || ours) {
        return {};
    }
    // Something that is there but could not be opened, such as a folder, has no header to read and
    // counts as no WAV file.
    const WavKind kind = fd >= 0 ? ReadWavHeaderOf(fd).kind : WavKind::NotWav;
    if (kind == WavKind::NotWav) {
        return FileNameOf(wav) + " 已存在且不是WAV文件，不会覆盖它";
    }
    // A foreign WAV is refused whether or not it can be played; its kind only chooses the wording.
    return FileNameOf(wav) + " 不是本程序生成的变速文件（" +
           (kind == WavKind::Broken ? "它是无法播放的WAV文件：编码不受支持或文件不完整"
                                    : "它是另有来源的WAV文件") +
           "），不会覆盖它；请把它改名或移走后再变速";
}

}  // namespace

const Decoder* DecoderFor(std::string_view path) {
    for (const Decoder& decoder : kDecoders) {
        // The dot belongs to the suffix compared, so a name like "songmp3" finds no decoder.
        if (EndsWithIgnoringCase(path, "." + std::string(decoder.extension))) {
            return &decoder;
        }
    }
    return nullptr;
}

ToolCommand DecodeCommand(const Decoder& decoder, const std::string& source,
                          const std::string& wav) {
    ToolCommand command;
    command.program = decoder.program;
    command.folder = "Encoder";
    command.package = decoder.package;
    // outputArgument is the zero-based place of `wav` in the arguments and must move with it: in
    // {"-d", "-o", wav, source} it is 2. The last branch serves every other extension, so a new
    // row in kDecoders gets the "-o W S" form unless it has a branch here.
    if (decoder.extension == "mp3") {
        command.arguments = {"--decode", source, wav};
        command.outputArgument = 2;
    } else if (decoder.extension == "flac") {
        command.arguments = {"-d", "-o", wav, source};
        command.outputArgument = 2;
    } else if (decoder.extension == "ape") {
        command.arguments = {source, wav, "-d"};
        command.outputArgument = 1;
    } else {
        command.arguments = {"-o", wav, source};
        command.outputArgument = 1;
    }
    return command;
}

std::string TempoArgumentText(const SpeedRow& speed) {
    return " -tempo=" + std::to_string(speed.tempoChangePercent);
}

ToolCommand TempoCommand(const std::string& decodedWav, const std::string& convertedWav,
                         std::string_view tempoArgument) {
    ToolCommand command;
    command.program = "soundstretch";
    command.folder = "soundstretch";
    command.package = "soundstretch";
    // The argument's leading space only parted it from the paths on a
    // command line; as a word of its own it goes without.
    const std::size_t start = tempoArgument.find_first_not_of(' ');
    // For an empty or all-blank text `start` is npos, on which substr would throw; an empty word
    // is passed instead.
    command.arguments = {
        decodedWav, convertedWav,
        std::string(start == std::string_view::npos ? std::string_view{}
                                                    : tempoArgument.substr(start))};
    command.inputArgument = 0;
    command.outputArgument = 1;
    return command;
}

std::uint64_t TempoOutputBytes(std::uint64_t decodedDataBytes, const SpeedRow& speed) {
    // Multiplying first keeps the division from losing the fraction: 1,300,000 bytes at +30 give
    // 130,000,000 / 130 = 1,000,000, and 330,000 bytes at -67 give 33,000,000 / 33 = 1,000,000.
    // The change must stay above -100, or the divisor is zero or wraps.
    return decodedDataBytes * 100 / static_cast<std::uint64_t>(100 + speed.tempoChangePercent);
}

ConversionPlan PlanConversion(const std::string& source, const std::string& decodedWav,
                              const std::string& convertedWav) {
    ConversionPlan plan;
    // Compared as text before any file is touched, since a tool writing to the source's own name
    // would destroy the source.
    for (const std::string* wav : {&decodedWav, &convertedWav}) {
        if (*wav == source) {
            plan.refusal = "变速文件与原文件同名（" + FileNameOf(*wav) + "），原文件不会被覆盖";
            return plan;
        }
    }
    // Both copies are looked at, and later read and written, only through
    // links the learner may follow.
    std::string resolved[2];
    // A path that cannot be resolved leaves its reason in plan.refusal, so the early return
    // already carries it.
    for (int i = 0; i < 2; ++i) {
        std::optional<std::string> target =
            ResolveTrustedPath(i == 0 ? decodedWav : convertedWav, &plan.refusal);
        if (!target) {
            return plan;
        }
        resolved[i] = std::move(*target);
    }
    // Nothing a decoder did not make for this program is used or replaced.
    std::string unread;
    // The reason in `unread` is dropped on purpose: -1 is enough here, and WavPathRefusal finds
    // out whether anything stands at the name.
    const int decodedFile = OpenTrustedInput(resolved[0], &unread);
    const int convertedFile = OpenTrustedInput(resolved[1], &unread);
    const bool decoded = decodedFile >= 0 && IsOurDecodedCopy(decodedFile);
    // The speed copy may have to be measured against the decoded one, so both descriptors stay
    // open together.
    const bool converted = convertedFile >= 0 && IsOurSpeedCopy(convertedFile, decodedFile);
    const Decoder* decoder = DecoderFor(source);
    // With a decoded copy of ours in place the source is not decoded, and its extension no longer
    // matters.
    if (!decoded && decoder == nullptr) {
        const std::string name = FileNameOf(source);
        const std::size_t dot = name.rfind('.');
        plan.refusal = (dot == std::string::npos ? std::string("无法解码此文件")
                                                 : "无法解码 " + name.substr(dot) + " 文件") +
                       "（能解码的有 mp3、flac、ape、m4a）";
    }
    // The first refusal ends the loop, so a missing decoder is reported before any trouble with
    // the WAV names.
    for (int i = 0; i < 2 && plan.refusal.empty(); ++i) {
        plan.refusal = i == 0 ? WavPathRefusal(decodedWav, resolved[0], decodedFile, decoded)
                              : WavPathRefusal(convertedWav, resolved[1], convertedFile, converted);
    }
    // Reached with or without a refusal; a return placed between the opening and this loop would
    // leak descriptors.
    for (const int fd : {decodedFile, convertedFile}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    if (!plan.refusal.empty()) {
        return plan;
    }
    if (!decoded) {
        // `decoder` is not null here: without a decoded copy, a null one has already set a refusal
        // and returned.
        plan.decode = DecodeCommand(*decoder, source, decodedWav);
    }
    return plan;
}

std::string ToolFailureText(std::string_view step, const ToolCommand& command,
                            const ToolOutcome& outcome) {
    const std::string program = std::string(step) + "程序 " + command.program;
    // The colon comes with the detail, so a message without detail does not end in one.
    const std::string words = outcome.detail.empty() ? "" : "：" + outcome.detail;
    switch (outcome.end) {
        case ToolEnd::Done:
            return {};
        case ToolEnd::NotFound:
            // A decoder without a package, as for ape, leaves out the advice to install and names
            // only the folder.
            return "找不到" + program + "（请" +
                   (command.package.empty() ? "" : "安装 " + command.package + " 软件包，或") +
                   "把它放在数据文件夹的 " + command.folder + " 文件夹里）";
        case ToolEnd::NotStarted:
            return "无法启动" + program + words;
        case ToolEnd::Failed:
            return program + " 出错（退出码 " + std::to_string(outcome.exitCode) + "）" + words;
        case ToolEnd::Crashed:
            return program + " 意外中止" + words;
        case ToolEnd::NoOutput:
            return program + " 没有写出可以播放的WAV文件";
        case ToolEnd::NotWritten:
            return "无法写入 " + FileNameOf(command.Output()) + words;
        case ToolEnd::NotRead:
            // The detail stands alone as the whole message, without the program's name.
            return outcome.detail;
    }
    return {};
}

}  // namespace vorlan
