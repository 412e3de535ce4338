#include "wav_capture.h"

#include <cmath>
#include <cstring>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the capture writes samples in memory order, which WAV requires to be little-endian"
#endif

namespace daqmxsim {
namespace {

constexpr unsigned kChannels = 4;
constexpr unsigned kFrameBytes = kChannels * sizeof(double);
constexpr long kHeaderBytes = 58;  // RIFF, fmt (18 bytes), fact and data chunk headers
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - kHeaderBytes;
constexpr std::uint64_t kChunkFrames = 2048;

void put16(unsigned char *p, unsigned v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char *p, std::uint32_t v)
{
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

std::uint32_t wav_rate(double rate)
{
    const double rounded = std::floor(rate + 0.5);
    return rounded < 1 ? 1 : static_cast<std::uint32_t>(rounded);
}

}  // namespace

std::string WavCapture::numbered(const std::string &path, unsigned number)
{
    if (number <= 1)
        return path;
    const std::size_t slash = path.find_last_of("/\\");
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        dot = path.size();
    return path.substr(0, dot) + "-" + std::to_string(number) + path.substr(dot);
}

bool WavCapture::start(const std::string &path)
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    path_ = path;
    number_ = 0;
    return path.empty() || open_next();
}

bool WavCapture::open_next()
{
    if (file_)
        std::fclose(file_);
    ++number_;
    file_ = std::fopen(numbered(path_, number_).c_str(), "wb");
    rate_ = 0;
    frames_ = 0;
    return file_ != nullptr;
}

bool WavCapture::write_sizes()
{
    const std::uint32_t rate = wav_rate(rate_);
    const std::uint64_t data = frames_ * kFrameBytes;
    unsigned char h[kHeaderBytes];
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, static_cast<std::uint32_t>(kHeaderBytes - 8 + data));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 18);
    put16(h + 20, 3);  // WAVE_FORMAT_IEEE_FLOAT
    put16(h + 22, kChannels);
    put32(h + 24, rate);
    put32(h + 28, rate * kFrameBytes);
    put16(h + 32, kFrameBytes);
    put16(h + 34, 64);
    put16(h + 36, 0);
    std::memcpy(h + 38, "fact", 4);
    put32(h + 42, 4);
    put32(h + 46, static_cast<std::uint32_t>(frames_));
    std::memcpy(h + 50, "data", 4);
    put32(h + 54, static_cast<std::uint32_t>(data));
    return std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, file_) == sizeof h &&
           std::fseek(file_, 0, SEEK_END) == 0 && std::fflush(file_) == 0;
}

void WavCapture::give_up(const char *what)
{
    std::fprintf(stderr, "daqmxsim: capture to %s stopped: %s\n", numbered(path_, number_).c_str(), what);
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

void WavCapture::append(double rate, std::uint64_t scans, const CaptureSource &source)
{
    if (!file_ || scans == 0 || source.rows == 0)
        return;
    const std::size_t nch = source.channels;
    double chunk[kChunkFrames * kChannels];
    for (std::uint64_t scan = 0; scan < scans;) {
        if (rate_ != 0 && (rate_ != rate || (frames_ + 1) * kFrameBytes > kMaxDataBytes)) {
            if (!write_sizes())
                return give_up("the header cannot be written");
            if (!open_next())
                return give_up("the next file cannot be opened");
        }
        if (rate_ == 0) {
            rate_ = rate;
            if (!write_sizes())
                return give_up("the header cannot be written");
        }
        std::uint64_t n = scans - scan;
        if (n > kChunkFrames)
            n = kChunkFrames;
        if (n > kMaxDataBytes / kFrameBytes - frames_)
            n = kMaxDataBytes / kFrameBytes - frames_;
        for (std::uint64_t i = 0; i < n; ++i) {
            double *frame = chunk + i * kChannels;
            std::memcpy(frame, source.levels, kFrameBytes);
            const double *row = source.buffer + ((source.first + scan + i) % source.rows) * nch;
            for (std::size_t c = 0; c < nch; ++c)
                std::memcpy(frame + source.outputs[c], row + c, sizeof(double));
        }
        if (std::fwrite(chunk, kFrameBytes, n, file_) != n)
            return give_up("a write failed");
        frames_ += n;
        scan += n;
    }
    if (!write_sizes())
        give_up("the header cannot be written");
}

}  // namespace daqmxsim
