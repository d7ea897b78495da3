#include "platform/Mp3Decoder.h"

#include <fcntl.h>
#include <mpg123.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "core/media/Mp3Length.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace vorlan {

namespace {

constexpr std::size_t kPieceSamples = 1 << 15;

// Whether the bytes a file begins with are an ID3v2 tag or the header of an
// MPEG audio frame: a file that begins otherwise (a WAV, an M4A or an Ogg
// file named ".mp3") is left to mpv, since libmpg123 would seek frames in it.
bool BeginsAsMpegAudio(int fd) {
    std::array<unsigned char, 3> head{};
    if (::pread(fd, head.data(), head.size(), 0) != static_cast<ssize_t>(head.size())) {
        return false;
    }
    return (head[0] == 'I' && head[1] == 'D' && head[2] == '3') ||
           StartsMpegAudioFrame(head.data());
}

struct Mpg123Deleter {
    void operator()(mpg123_handle* handle) const {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};
using Mpg123Handle = std::unique_ptr<mpg123_handle, Mpg123Deleter>;

// A decoder of float samples at the file's own rate and channels.
Mpg123Handle OpenDecoder(int fd) {
    int result = MPG123_OK;
    Mpg123Handle handle(mpg123_new(nullptr, &result));
    if (!handle) {
        return nullptr;
    }
    // Two channels are mixed down here rather than by libmpg123, which mixes
    // them before the inverse transform, wrongly where their blocks differ.
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    // A damaged stretch inside the file is skipped however long it is, as
    // mpv skips it.
    mpg123_param(handle.get(), MPG123_RESYNC_LIMIT, -1, 0);
    mpg123_format_none(handle.get());
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (std::size_t i = 0; i < rateCount; ++i) {
        mpg123_format(handle.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    }
    if (mpg123_open_fd(handle.get(), fd) != MPG123_OK) {
        return nullptr;
    }
    return handle;
}

struct SourceFormat {
    long rate = 0;
    int channels = 1;
};

std::optional<SourceFormat> FormatOf(mpg123_handle* handle) {
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK) {
        return std::nullopt;
    }
    return SourceFormat{rate, channels};
}

// Mixes interleaved stereo samples down to one channel in place, each
// channel at -3 dB, as mpv mixes them; returns the samples left.
std::size_t MixDown(std::vector<float>& samples, std::size_t count) {
    constexpr float kGain = std::numbers::sqrt2_v<float> / 2;
    for (std::size_t i = 0; i < count / 2; ++i) {
        samples[i] = (samples[2 * i] + samples[2 * i + 1]) * kGain;
    }
    return count / 2;
}

struct SwrDeleter {
    void operator()(SwrContext* swr) const { swr_free(&swr); }
};

// Float mono samples at one rate to 16-bit ones at another, by libswresample
// with the filter mpv sets up.
class Resampler {
  public:
    Resampler(long fromRate, int toRate) {
        SwrContext* swr = swr_alloc();
        if (swr == nullptr) {
            return;
        }
        swr_.reset(swr);
        const AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        av_opt_set_chlayout(swr, "in_chlayout", &mono, 0);
        av_opt_set_chlayout(swr, "out_chlayout", &mono, 0);
        av_opt_set_int(swr, "in_sample_rate", fromRate, 0);
        av_opt_set_int(swr, "out_sample_rate", toRate, 0);
        av_opt_set_sample_fmt(swr, "in_sample_fmt", AV_SAMPLE_FMT_FLT, 0);
        av_opt_set_sample_fmt(swr, "out_sample_fmt", AV_SAMPLE_FMT_S16, 0);
        av_opt_set_int(swr, "filter_size", 16, 0);
        av_opt_set_int(swr, "phase_shift", 10, 0);
        // mpv's own cutoff for a filter of 16, below swresample's: the band
        // fades out from 80 % of the new rate's half.
        av_opt_set_double(swr, "cutoff", 0.8, 0);
        if (swr_init(swr) < 0) {
            swr_.reset();
        }
    }

    bool Ready() const { return swr_ != nullptr; }

    // Hands over the samples that `count` more input samples give; with
    // none (`in` null), those still held in the filter, at the sound's end.
    void Convert(const float* in, int count,
                 const std::function<void(std::span<const std::int16_t>)>& take) {
        out_.resize(static_cast<std::size_t>(std::max(0, swr_get_out_samples(swr_.get(), count))));
        const auto* inPlanes = reinterpret_cast<const std::uint8_t*>(in);
        auto* outPlanes = reinterpret_cast<std::uint8_t*>(out_.data());
        const int made = swr_convert(swr_.get(), &outPlanes, static_cast<int>(out_.size()),
                                     in == nullptr ? nullptr : &inPlanes, count);
        if (made > 0) {
            take(std::span<const std::int16_t>(out_.data(), static_cast<std::size_t>(made)));
        }
    }

  private:
    std::unique_ptr<SwrContext, SwrDeleter> swr_;
    std::vector<std::int16_t> out_;
};

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

}  // namespace

Mp3Decoding DecodeMp3(const std::string& path, int sampleRate,
                      const std::function<void(std::span<const std::int16_t>)>& take,
                      std::string& failure, const std::stop_token& stop) {
    const FdCloser file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0 || !BeginsAsMpegAudio(file.fd)) {
        return Mp3Decoding::NotRead;
    }
    const Mpg123Handle decoder = OpenDecoder(file.fd);
    std::optional<SourceFormat> format;
    if (decoder) {
        format = FormatOf(decoder.get());
    }
    if (!format) {
        return Mp3Decoding::NotRead;
    }
    const auto failed = [&] {
        failure = std::string("无法解码（") + mpg123_strerror(decoder.get()) + "）";
        return Mp3Decoding::Failed;
    };
    auto resampler = std::make_unique<Resampler>(format->rate, sampleRate);
    std::vector<float> samples(kPieceSamples);
    for (;;) {
        if (!resampler->Ready()) {
            failure = "无法转换采样率";
            return Mp3Decoding::Failed;
        }
        if (stop.stop_requested()) {
            failure = "已停止";
            return Mp3Decoding::Failed;
        }
        std::size_t bytes = 0;
        const int result =
            mpg123_read(decoder.get(), samples.data(), samples.size() * sizeof(float), &bytes);
        std::size_t count = bytes / sizeof(float);
        if (format->channels == 2) {
            count = MixDown(samples, count);
        }
        resampler->Convert(samples.data(), static_cast<int>(count), take);
        if (result == MPG123_DONE) {
            break;
        }
        if (result == MPG123_NEW_FORMAT) {
            // A file joined from parts of other rates: the part before is
            // finished at its own rate.
            const std::optional<SourceFormat> next = FormatOf(decoder.get());
            if (!next) {
                return failed();
            }
            if (next->rate != format->rate) {
                resampler->Convert(nullptr, 0, take);
                resampler = std::make_unique<Resampler>(next->rate, sampleRate);
            }
            format = next;
        } else if (result != MPG123_OK) {
            return failed();
        }
    }
    resampler->Convert(nullptr, 0, take);
    return Mp3Decoding::Decoded;
}

}  // namespace vorlan
