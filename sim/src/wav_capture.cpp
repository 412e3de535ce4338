/*
 * Samples are streamed from a circular buffer of rows into a WAV file, whose header at offset 0 is
 * rewritten once the data is in. Starting a capture opens the first file under a provisional
 * header; the first append adopts that file, and later ones extend it or roll over to the next
 * number. The rate, channel count and frame count describe the open file only, while the byte
 * total runs across all files and is checked against the limit. A failed write closes the file, so
 * later appends do nothing until a new start.
 */
#include "wav_capture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the capture writes samples in memory order, which WAV requires to be little-endian"
#endif

namespace daqmxsim {
namespace {

constexpr std::size_t kEmptyChannels = 4;  // an empty capture's header, before a generation tells
constexpr long kHeaderBytes = 58;  // RIFF, fmt (18 bytes), fact and data chunk headers
// The RIFF size field holds 50 + data in 32 bits, so capping the data here keeps it from wrapping.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - kHeaderBytes;
constexpr std::uint64_t kChunkBytes = 64 * 1024;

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
    // Rounds half up: 100000.5 becomes 100001. A rate still unknown (0) is written as 1 Hz, never
    // as 0.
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
    // A dot counts as an extension only inside the last path component and not as its first
    // character: "a.b/cap" gives "a.b/cap-2" and ".wav" gives ".wav-2". Without a slash, slash + 1
    // wraps to 0, which still catches a leading dot.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        dot = path.size();
    return path.substr(0, dot) + "-" + std::to_string(number) + path.substr(dot);
}

bool WavCapture::start(const std::string &path, std::string &why)
{
    const std::lock_guard<std::mutex> held(mutex_);
    file_.close();
    path_ = path;
    number_ = 0;
    bytes_ = 0;
    if (path.empty() || open_next(0, kEmptyChannels))
        return true;
    // Whether the file is open tells a failed header write from a failed open, so this text is
    // built before the close.
    why = std::string(file_.is_open() ? "the file cannot be written: " : "the file cannot be opened for writing: ") +
          file_.reason();
    file_.close();
    return false;
}

// Opens the next file with the header of an empty capture at `rate` (0
// until the first generation tells it).
bool WavCapture::open_next(double rate, std::size_t channels)
{
    file_.close();
    ++number_;
    rate_ = rate;
    channels_ = channels;
    frames_ = 0;
    return file_.open(numbered(path_, number_), SimFile::Mode::Replace) && write_sizes();
}

bool WavCapture::write_sizes()
{
    const std::uint32_t rate = wav_rate(rate_);
    const auto frame_bytes = static_cast<std::uint32_t>(channels_ * sizeof(double));
    const std::uint64_t data = frames_ * frame_bytes;
    unsigned char h[kHeaderBytes];
    std::memcpy(h, "RIFF", 4);
    // RIFF's size leaves out its own 8-byte id and size: 1000 frames of 4 channels are 32000 data
    // bytes, giving 32050.
    put32(h + 4, static_cast<std::uint32_t>(kHeaderBytes - 8 + data));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 18);
    put16(h + 20, 3);  // WAVE_FORMAT_IEEE_FLOAT
    put16(h + 22, static_cast<unsigned>(channels_));
    put32(h + 24, rate);
    put32(h + 28, rate * frame_bytes);
    put16(h + 32, frame_bytes);
    put16(h + 34, 64);
    put16(h + 36, 0);
    std::memcpy(h + 38, "fact", 4);
    put32(h + 42, 4);
    put32(h + 46, static_cast<std::uint32_t>(frames_));
    std::memcpy(h + 50, "data", 4);
    put32(h + 54, static_cast<std::uint32_t>(data));
    return file_.write_at(0, h, sizeof h);
}

bool WavCapture::active()
{
    const std::lock_guard<std::mutex> held(mutex_);
    return file_.is_open();
}

void WavCapture::set_limit(std::uint64_t bytes)
{
    const std::lock_guard<std::mutex> held(mutex_);
    limit_ = bytes;
}

// The name and reason are read before the file is closed.
Appended WavCapture::give_up(const char *what, std::uint64_t scans)
{
    Appended result;
    result.ok = false;
    result.scans = scans;
    result.why = "the capture file \"" + numbered(path_, number_) + "\" cannot be " + what + ": " + file_.reason();
    file_.close();
    return result;
}

Appended WavCapture::append(double rate, std::uint64_t scans, const CaptureSource &source)
{
    const std::lock_guard<std::mutex> held(mutex_);
    return append_held(rate, scans, source);
}

// The caller holds mutex_. The channel count must be above 0, since the frame size divides below.
Appended WavCapture::append_held(double rate, std::uint64_t scans, const CaptureSource &source)
{
    Appended result;
    if (!file_.is_open() || scans == 0 || source.rows == 0)
        return result;
    const std::size_t nch = source.channels;
    const std::uint64_t frame_bytes = nch * sizeof(double);
    const std::uint64_t max_frames = kMaxDataBytes / frame_bytes;
    const std::uint64_t chunk_frames = kChunkBytes / frame_bytes > 0 ? kChunkBytes / frame_bytes : 1;
    for (std::uint64_t scan = 0; scan < scans;) {
        // A rate_ of 0 marks a file no generation has claimed, so the first one takes it over
        // instead of opening another.
        if (rate_ != 0 && (rate_ != rate || channels_ != nch || frames_ + 1 > max_frames)) {
            if (!write_sizes())
                return give_up("written", scan);
            if (!open_next(rate, nch))
                return give_up(file_.is_open() ? "written" : "opened for writing", scan);
        }
        rate_ = rate;
        channels_ = nch;
        // The buffer's rows are the file's frames: runs of them as they lie,
        // as many whole scans as keep all the files within the limit.
        const std::uint64_t row = (source.first + scan) % source.rows;
        // With 1000 rows, first 900 and 300 scans of 4 channels, the passes write 100 frames from
        // row 900, then 200 from row 0.
        std::uint64_t n = std::min({scans - scan, source.rows - row, chunk_frames, max_frames - frames_});
        // The inner min stops the subtraction from wrapping when the limit was lowered below what
        // is already written.
        if (limit_ > 0)
            n = std::min(n, (limit_ - std::min(limit_, bytes_)) / frame_bytes);
        // The other bounds are at least 1 here, so only the limit brings n to 0. The file stays
        // open, and a raised limit lets later appends go on.
        if (n == 0) {
            result.ok = false;
            result.over_limit = true;
            result.scans = scan;
            result.why = "the capture would pass its limit, DAQMXSIM_CAPTURE_LIMIT=" + std::to_string(limit_) +
                         " bytes of samples over all its files";
            return write_sizes() ? result : give_up("written", scan);
        }
        if (!file_.write(source.buffer + row * nch, static_cast<std::size_t>(n * frame_bytes)))
            return give_up("written", scan);
        // Counted only after the write succeeded, so the header never claims frames from a failed
        // one.
        frames_ += n;
        bytes_ += n * frame_bytes;
        scan += n;
    }
    result.scans = scans;
    return write_sizes() ? result : give_up("written", scans);
}

}  // namespace daqmxsim
