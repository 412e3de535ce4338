// Test samples that show any value change: every one is a distinct bit
// pattern, most of them signalling NaNs (which an x87 copy would quiet), and a
// destination buffer with guard samples around it.
#ifndef AOQUAD_TESTS_SAMPLE_PATTERNS_H
#define AOQUAD_TESTS_SAMPLE_PATTERNS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace testpat {

// Samples are read and written through memory only: on 32-bit x86 a double
// passed or returned by value may go through the x87 FPU, which would quiet
// the very signalling NaNs these tests follow.
inline std::uint64_t bitsAt(const double *p)
{
    std::uint64_t b;
    std::memcpy(&b, p, sizeof b);
    return b;
}

inline void setBits(double *p, std::uint64_t b)
{
    std::memcpy(p, &b, sizeof b);
}

// Sample i of channel c: a signalling NaN (exponent all ones, quiet bit
// clear) whose payload names c and i, with the sign alternating; a few
// other awkward values are mixed in.
inline std::uint64_t patternBits(std::size_t c, std::size_t i)
{
    static const std::uint64_t kSpecials[] = {
        0x7FF8000000C0FFEEull,  // quiet NaN with a payload
        0x8000000000000000ull,  // -0.0
        0x0000000000000001ull,  // smallest subnormal
        0xFFF0000000000000ull,  // -inf
    };
    if (i % 13 == 7) return kSpecials[(c + i) % 4];
    const std::uint64_t sign = (i + c) % 2 ? 0x8000000000000000ull : 0;
    return sign | 0x7FF0000000000000ull | (std::uint64_t(c + 1) << 44) | (i + 1);
}

inline std::vector<std::vector<double>> channels(std::size_t nChannel, std::size_t nSample)
{
    std::vector<std::vector<double>> ch(nChannel, std::vector<double>(nSample));
    for (std::size_t c = 0; c < nChannel; ++c) {
        for (std::size_t i = 0; i < nSample; ++i) setBits(&ch[c][i], patternBits(c, i));
    }
    return ch;
}

constexpr std::uint64_t kGuardBits = 0x5A5A5A5A5A5A5A5Aull;

// A destination of n samples, offset by `shift` (< 8) samples from a 64-byte
// boundary, with guard samples on both sides.
class GuardedDest {
public:
    static constexpr std::size_t kGuard = 16;

    GuardedDest(std::size_t n, std::size_t shift) : n_(n), storage_(n + 2 * kGuard + 16)
    {
        for (double &x : storage_) setBits(&x, kGuardBits);
        std::size_t lead = 0;
        while ((reinterpret_cast<std::uintptr_t>(storage_.data() + lead) % 64) != 0) ++lead;
        data_ = storage_.data() + lead + kGuard + shift;
    }

    double *data() { return data_; }
    std::uint64_t at(std::size_t k) const { return bitsAt(data_ + k); }

    // Whether every sample outside [data(), data() + n) still holds the guard.
    bool guardsIntact() const
    {
        for (const double *p = storage_.data(); p != storage_.data() + storage_.size(); ++p) {
            const bool inside = p >= data_ && p < data_ + n_;
            if (!inside && bitsAt(p) != kGuardBits) return false;
        }
        return true;
    }

private:
    std::size_t n_;
    std::vector<double> storage_;
    double *data_;
};

}  // namespace testpat

#endif  // AOQUAD_TESTS_SAMPLE_PATTERNS_H
