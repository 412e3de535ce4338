// libFuzzer target for aoquad-run play's sound reader: the bytes reach it
// once through a pipe, as `play -` or `play <(sox ...)` gets them, and once
// as a regular file. Neither may crash, and both must read the same sound:
// a pipe only loses the lengths a file can confirm, which no input this
// small declares, and it cannot look past a data chunk of unknown length
// that whole chunks follow, which a file finds empty. A regular file that is not a WAV we decode would go to
// libsndfile; only its AIFF length is read here.
extern "C" {
#include "sound_file.h"
#include "sound_file_aiff.h"
#include "sound_file_wav.h"
#include "sound_input.h"
}

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const volatile sig_atomic_t kNeverStopped = 0;

// A pipe holds all of an input before the reader starts; .ci/fuzz.sh keeps
// inputs within a pipe's default 64 KiB, should it refuse to grow.
constexpr int kPipeBytes = 1 << 20;
constexpr std::size_t kDefaultPipeBytes = 65536;

void require(bool holds)
{
    if (!holds)
        __builtin_trap();
}

struct Descriptor {
    int fd = -1;
    explicit Descriptor(int value) : fd(value) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() { close(); }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

bool writeAll(int fd, const std::uint8_t *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote <= 0)
            return false;
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

std::string pathOf(int fd) { return "/dev/fd/" + std::to_string(fd); }

// The data lengths that writers which cannot seek back mark as unknown.
bool lengthMarkedUnknown(std::uint32_t length)
{
    return length == 0 || length == 0xFFFFFFFFu || length >= 0x7FFFF000u;
}

// What a reader made of the bytes: whether it opened, its header, its scans.
struct Reading {
    bool opened = false;
    SoundInfo info{};
    std::vector<double> scans[kMaxChannels];
    bool truncated = false;
};

// Whether the span the reader gave is that of the values it read.
bool spanHolds(const SampleSpan &span, const std::vector<std::vector<double>> &block, int channels,
               std::int64_t got)
{
    if (got == 0)
        return span.empty != 0;
    double low = INFINITY, high = -INFINITY;
    bool nan = false;
    for (int c = 0; c < channels; ++c)
        for (std::int64_t i = 0; i < got; ++i) {
            const double v = block[c][static_cast<std::size_t>(i)];
            nan = nan || std::isnan(v);
            if (!std::isnan(v)) {
                low = std::fmin(low, v);
                high = std::fmax(high, v);
            }
        }
    // With a NaN the extremes do not matter: the span is out of range.
    return !span.empty && (span.nan != 0) == nan && (nan || (span.low == low && span.high == high));
}

// Reads the whole sound in requests of changing sizes, across the reader's
// own chunks, and checks what each request returns, and its span.
void readToEnd(SoundFile *sound, Reading &reading)
{
    static const std::int64_t kRequests[] = {1, 4097, 333, 8192};
    const int channels = reading.info.channels;
    std::vector<std::vector<double>> block(static_cast<std::size_t>(channels));
    double *out[kMaxChannels] = {};
    for (int c = 0; c < channels; ++c) {
        block[c].assign(8192, 1.0);
        out[c] = block[c].data();
    }
    char error[256];
    for (int i = 0;; ++i) {
        const std::int64_t want = kRequests[i % 4];
        SampleSpan span;
        const std::int64_t got = readSound(sound, out, want, &span, error, sizeof error);
        require(got >= 0 && got <= want);
        require(spanHolds(span, block, channels, got));
        for (int c = 0; c < channels; ++c)
            reading.scans[c].insert(reading.scans[c].end(), out[c], out[c] + got);
        if (got < want)
            break;
    }
    // Once ended, it stays ended.
    require(readSound(sound, out, 1, nullptr, error, sizeof error) == 0);
    const std::int64_t total = static_cast<std::int64_t>(reading.scans[0].size());
    if (reading.info.frames >= 0)
        require(total <= reading.info.frames);
    reading.truncated = soundTruncated(sound) != 0;
    require(reading.truncated == (reading.info.frames >= 0 && total < reading.info.frames));
}

bool sameSamples(const std::vector<double> &a, const std::vector<double> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))))
            return false;
    return true;
}

Reading readSoundAt(const std::string &path, bool rereadToo)
{
    Reading reading;
    char error[256] = "";
    SoundFile *sound = openSound(path.c_str(), &kNeverStopped, &reading.info, error, sizeof error);
    if (sound == nullptr) {
        // A refusal says why, on one line.
        require(error[0] != '\0' && std::strchr(error, '\n') == nullptr);
        return reading;
    }
    reading.opened = true;
    require(reading.info.channels >= 1 && reading.info.channels <= kMaxChannels);
    readToEnd(sound, reading);
    if (rereadToo) {
        require(reading.info.rereadable);
        require(rewindSound(sound, error, sizeof error) == 0);
        Reading again;
        again.info = reading.info;
        readToEnd(sound, again);
        for (int c = 0; c < kMaxChannels; ++c)
            require(sameSamples(again.scans[c], reading.scans[c]));
    }
    closeSound(sound);
    return reading;
}

// 1 and its layout when the bytes, as a regular file, are a WAV the reader
// decodes itself; reads an AIFF's declared length on the way.
int decodedAsWav(int fd, WavLayout &layout)
{
    char error[256];
    SoundInput input;
    const std::string path = pathOf(fd); // the input's name while it is open
    if (openInput(&input, path.c_str(), &kNeverStopped, error, sizeof error) != 0)
        __builtin_trap();
    require(input.seekable);
    unsigned char head[12];
    int decodable = 0;
    if (readInput(&input, head, sizeof head, error, sizeof error) == (int64_t)sizeof head) {
        if (isWav(head)) {
            decodable = readWavHeader(&input, &layout, error, sizeof error);
            if (decodable == 1) {
                require(layout.channels >= 1 && layout.bytesPerSample >= 1 &&
                        layout.bytesPerSample <= 8);
                require(layout.dataOffset >= 20 && layout.dataOffset <= input.size);
            }
        } else {
            AiffCommon common{};
            if (readAiffCommon(&input, head, &common) == 0)
                require(common.scans >= 0 && common.scans <= 0xFFFFFFFFll &&
                        (common.rateIsZero == 0 || common.rateIsZero == 1));
        }
    }
    closeInput(&input);
    return decodable;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > static_cast<std::size_t>(kPipeBytes))
        return 0;

    // Through a pipe: all of it written, then the writer's end closed.
    int ends[2];
    if (pipe(ends) != 0)
        __builtin_trap();
    Descriptor reader(ends[0]), writer(ends[1]);
    if (fcntl(writer.fd, F_SETPIPE_SZ, kPipeBytes) < kPipeBytes && size > kDefaultPipeBytes)
        return 0;
    require(writeAll(writer.fd, data, size));
    writer.close();
    const Reading piped = readSoundAt(pathOf(reader.fd), false);
    if (piped.opened)
        require(!piped.info.rereadable);

    // As a regular file.
    Descriptor file(memfd_create("sound", 0));
    require(file.fd >= 0 && writeAll(file.fd, data, size));
    WavLayout layout{};
    const int decodable = decodedAsWav(file.fd, layout);
    // A pipe carries only what the reader decodes itself.
    if (decodable != 1) {
        require(!piped.opened);
        return 0;
    }
    const Reading filed = readSoundAt(pathOf(file.fd), true);
    require(filed.opened == piped.opened);
    if (!filed.opened)
        return 0;
    const std::uint8_t *length = data + layout.dataOffset - 4;
    const std::uint32_t declared = static_cast<std::uint32_t>(length[0]) | length[1] << 8 |
                                   length[2] << 16 | static_cast<std::uint32_t>(length[3]) << 24;
    if (layout.dataBytes == 0 && lengthMarkedUnknown(declared)) {
        // Empty in the file; the pipe reads on to its end.
        require(filed.info.frames == 0 && filed.scans[0].empty() && piped.info.frames < 0);
        return 0;
    }
    require(filed.info.channels == piped.info.channels && filed.info.rate == piped.info.rate &&
            filed.info.frames == piped.info.frames && filed.truncated == piped.truncated);
    const bool integers = layout.encoding != kFloat32 && layout.encoding != kFloat64;
    for (int c = 0; c < kMaxChannels; ++c) {
        require(sameSamples(filed.scans[c], piped.scans[c]));
        // Integers are volts from -1 up to, not including, 1.
        for (const double volts : filed.scans[c])
            require(!integers || (volts >= -1.0 && volts < 1.0));
    }
    return 0;
}
