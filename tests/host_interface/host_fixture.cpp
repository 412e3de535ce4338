/*
 * Supplies what the host interface tests share: repeatable signals, handles closed after the test,
 * a check for unwanted input and output, and readers for the simulator's recordings. With the
 * recording fixture, set-up starts a capture and a timeline, the test plays a signal through a
 * handle, and the readers turn the files back into samples and rows to compare. The way out has an
 * order: handles are closed while recording is still on, and only then are the files removed.
 */
#include "host_fixture.h"

#include "daqmxsim.h"
#include "test_files.h"

#include <cstdio>
#include <fstream>
#include <cstring>
#include <sstream>

TestSignal::TestSignal(std::int64_t n, double amplitude) : nObs(n)
{
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (auto &channel : samples) {
        channel.resize(static_cast<std::size_t>(n));
        for (double &v : channel) {
            // The seed is fixed and the state runs on from channel to channel, so signals of the
            // same length and amplitude are equal while their channels differ. The shift by 11
            // leaves 53 bits, which a double holds exactly; the division gives [0, 1) and the
            // scaling [-1, 1). A shifted value of 2 to the 52nd becomes 0.5 and ends as 0.
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            v = amplitude * (static_cast<double>(state >> 11) / 9007199254740992.0 * 2.0 - 1.0);
        }
    }
}

std::vector<double> TestSignal::interleaved() const
{
    std::vector<double> scans;
    scans.reserve(4 * samples[0].size());
    for (std::size_t i = 0; i < samples[0].size(); ++i)
        for (const auto &channel : samples)
            scans.push_back(channel[i]);
    return scans;
}

void HostFixture::TearDown()
{
    // The list is cleared after the closes because some tests call TearDown and SetUp between
    // their cases: a second pass must not close the same handles again.
    for (aoquad_outputs *outputs : opened_)
        aoquad_outputs_close(outputs);
    opened_.clear();
    // A reset keeps a test's layout: the next test starts from the default.
    daqmxsim_set_devices(nullptr);
    SimulatedChassis::TearDown();
}

aoquad_outputs *HostFixture::openOutputs(float64 minVolts, float64 maxVolts)
{
    aoquad_outputs *outputs = nullptr;
    const int32 status = aoquad_outputs_open(nullptr, minVolts, maxVolts, &outputs);
    EXPECT_EQ(status, 0) << lastError().text;
    if (outputs != nullptr)
        opened_.push_back(outputs);
    return outputs;
}

int32 HostFixture::start(aoquad_outputs *outputs, const TestSignal &signal, float64 rate,
                         int32 blockLength)
{
    return aoquad_outputs_start(outputs, signal.channel(0), signal.channel(1), signal.channel(2),
                                signal.channel(3), signal.nObs, rate, blockLength);
}

int32 HostFixture::play(aoquad_outputs *outputs, const TestSignal &signal, float64 rate,
                        int32 blockLength)
{
    return aoquad_outputs_play(outputs, signal.channel(0), signal.channel(1), signal.channel(2),
                               signal.channel(3), signal.nObs, rate, blockLength);
}

void HostFixture::silently(const std::function<void()> &call)
{
    std::string errors;
    const std::string out = run(
        [&] {
            // Standard error is captured inside run, whose result holds standard output only. The
            // flushes keep earlier text out of the capture and bring the call's own text into it.
            std::fflush(stderr);
            ::testing::internal::CaptureStderr();
            call();
            std::fflush(stderr);
            errors = ::testing::internal::GetCapturedStderr();
        },
        "x");
    EXPECT_EQ(out, "") << "printed on standard output";
    EXPECT_EQ(errors, "") << "printed on standard error";
    EXPECT_EQ(unreadInput(), "x") << "read standard input";
}

LastError lastError()
{
    char text[8192];
    const int32 status = aoquad_last_error(text, sizeof text);
    return {status, text};
}

std::vector<double> captureSamples(const std::string &path)
{
    const std::string file = readFile(path);
    std::size_t at = 12;  // after "RIFF", its size and "WAVE"
    while (at + 8 <= file.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, file.data() + at + 4, 4);
        if (file.compare(at, 4, "data") == 0) {
            // The declared size is capped by the bytes that are there, and a partial sample is
            // dropped: 20 bytes left give 2 doubles.
            std::vector<double> samples(std::min<std::size_t>(size, file.size() - at - 8) / 8);
            std::memcpy(samples.data(), file.data() + at + 8, samples.size() * 8);
            return samples;
        }
        // Chunks are padded to an even length: after the 8-byte header, a size of 16 advances by
        // 24 and a size of 5 by 14.
        at += 8 + size + (size & 1);
    }
    ADD_FAILURE() << path << " has no data chunk";
    return {};
}

int captureChannels(const std::string &path)
{
    const std::string file = readFile(path);
    const std::size_t at = file.find("fmt ");
    std::uint16_t channels = 0;
    // The chunk's name, its size and the format tag take 10 bytes, then come the 2 of the channel
    // count. The result stays 0 if they are not there.
    if (at != std::string::npos && at + 12 <= file.size())
        std::memcpy(&channels, file.data() + at + 10, 2);
    return channels;
}

void RecordingHost::SetUp()
{
    HostFixture::SetUp();
    record("");
}

void RecordingHost::TearDown()
{
    HostFixture::TearDown();
    record(nullptr);
}

void RecordingHost::record(const char *run)
{
    // Recording is switched off before the previous run's files are removed; a null run stops
    // there and leaves nothing recording.
    daqmxsim_set_capture(nullptr);
    daqmxsim_set_timeline(nullptr);
    std::remove(capturePath_.c_str());
    std::remove(timelinePath_.c_str());
    if (run == nullptr)
        return;
    capturePath_ = testTempFile(std::string("capture") + run + ".wav");
    timelinePath_ = testTempFile(std::string("timeline") + run + ".csv");
    ASSERT_EQ(daqmxsim_set_capture(capturePath_.c_str()), 0);
    ASSERT_EQ(daqmxsim_set_timeline(timelinePath_.c_str()), 0);
}

std::vector<Generation> RecordingHost::timeline() const
{
    std::vector<Generation> rows;
    for (const std::string &line : splitLines(readFile(timelinePath_))) {
        if (line.empty() || line[0] < '0' || line[0] > '9')
            continue;  // the header
        std::istringstream fields(line);
        std::string task, start, end, scans, status;
        std::getline(fields, task, ',');
        std::getline(fields, start, ',');
        std::getline(fields, end, ',');
        std::getline(fields, scans, ',');
        std::getline(fields, status, ',');
        // The columns come as task, start, end, scans, status, but Generation begins with scans
        // and status. A field that is not a number makes the conversion throw.
        rows.push_back({std::stoll(scans), std::stoi(status), std::stod(start), std::stod(end)});
    }
    return rows;
}

int64 RecordingHost::progress(aoquad_outputs *outputs) const
{
    int64 generated = -1;
    EXPECT_EQ(aoquad_outputs_progress(outputs, &generated), 0) << lastError().text;
    return generated;
}

std::int64_t firstScanNotLooped(const std::string &path, const TestSignal &signal,
                                std::int64_t &scans)
{
    scans = 0;
    std::ifstream file(path, std::ios::binary);
    char chunk[8];
    file.seekg(12);  // after "RIFF", its size and "WAVE"
    while (file.read(chunk, 8)) {
        std::uint32_t size = 0;
        std::memcpy(&size, chunk + 4, 4);
        if (std::memcmp(chunk, "data", 4) != 0) {
            file.seekg(size + (size & 1), std::ios::cur);
            continue;
        }
        // Only the first mismatch is kept, yet reading goes on so that scans covers the whole
        // chunk. With nObs 2500, scan 2501 is compared with sample 1.
        std::int64_t mismatch = -1;
        double scan[4];
        const std::int64_t frames = static_cast<std::int64_t>(size / sizeof scan);
        for (std::int64_t i = 0; i < frames && file.read(reinterpret_cast<char *>(scan), sizeof scan);
             ++i) {
            const std::size_t at = static_cast<std::size_t>(i % signal.nObs);
            for (int c = 0; c < 4; ++c)
                if (mismatch < 0 && std::memcmp(&scan[c], signal.channel(c) + at, sizeof(double)) != 0)
                    mismatch = i;
            ++scans;
        }
        return mismatch;
    }
    ADD_FAILURE() << path << " has no data chunk";
    return -1;
}
