// The host interface on the simulated chassis: handles opened for the test
// and closed after it, the calling thread's last error, four-channel test
// signals, and calls that must neither print nor read standard input.
#ifndef AOQUAD_TEST_HOST_FIXTURE_H
#define AOQUAD_TEST_HOST_FIXTURE_H

#include "aoquad_host.h"
#include "simulated_chassis.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Four channels of nObs samples in [-amplitude, amplitude], with every bit
// of the mantissa in use, so that a capture shows any sample out of place.
struct TestSignal {
    TestSignal(std::int64_t nObs, double amplitude = 1.0);
    const double *channel(int c) const { return samples[static_cast<std::size_t>(c)].data(); }
    // Scan by scan, channel 0 first, as the capture holds it.
    std::vector<double> interleaved() const;
    std::int64_t nObs;
    std::array<std::vector<double>, 4> samples;
};

// The sample frames of a WAV capture, as raw doubles.
std::vector<double> captureSamples(const std::string &path);
// The channels of each frame of a WAV capture.
int captureChannels(const std::string &path);

// Reads the WAV capture at `path` scan by scan: `scans` gets how many it
// holds, and the result is the first whose samples are not, bit for bit,
// those of `signal` at its position modulo nObs (-1: none).
std::int64_t firstScanNotLooped(const std::string &path, const TestSignal &signal,
                                std::int64_t &scans);

class HostFixture : public SimulatedChassis {
protected:
    void TearDown() override;

    // Opens the build's chassis from -10 to 10 V; the fixture closes it.
    aoquad_outputs *openOutputs(float64 minVolts = -10.0, float64 maxVolts = 10.0);
    int32 start(aoquad_outputs *outputs, const TestSignal &signal, float64 rate,
                int32 blockLength);
    int32 play(aoquad_outputs *outputs, const TestSignal &signal, float64 rate,
               int32 blockLength);
    // Runs `call` with standard input holding one unread character and
    // standard output and error captured; fails the test if it printed
    // or read.
    void silently(const std::function<void()> &call);
    // The levels the four outputs hold now.
    std::vector<double> held() const { return SimulatedChassis::outputs(); }

    std::vector<aoquad_outputs *> opened_;
};

// One row of the simulator's timeline: a generation that ended.
struct Generation {
    long long scans;
    int status;
    double start = 0;  // on the simulator's clock (daqmxsim_clock)
    double end = 0;
};

// A host fixture whose simulated chassis records its capture and its
// timeline, in files of the test's own.
class RecordingHost : public HostFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // Capture and timeline in files of their own for `run`; null: none.
    void record(const char *run);
    std::vector<Generation> timeline() const;
    std::vector<double> captured() const { return captureSamples(capturePath_); }
    int capturedChannels() const { return captureChannels(capturePath_); }
    // What progress says, which must succeed.
    int64 progress(aoquad_outputs *outputs) const;

    std::string capturePath_, timelinePath_;
};

// The calling thread's last error: status and text.
struct LastError {
    int32 status;
    std::string text;
};
LastError lastError();


#endif
