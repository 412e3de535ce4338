// The WAV capture: what the outputs generated under the sample clock, bit
// for bit, readable after every generation, even when the host dies.
#include "sim_fixture.h"

#include "daqmx_timing_api.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <thread>

#if !defined(_WIN32)
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

struct Wav {
    std::uint32_t riff_size = 0;
    std::uint16_t format = 0, channels = 0, block_align = 0, bits = 0;
    std::uint32_t rate = 0, byte_rate = 0;
    std::uint32_t fact_frames = 0;
    std::string data;
    std::size_t file_size = 0;
};

std::uint32_t le(const std::string &s, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s.at(at + i));
    return v;
}

// Reads the file chunk by chunk, as a WAV reader does.
Wav readWav(const std::string &path)
{
    const std::string file = readFile(path);
    Wav wav;
    wav.file_size = file.size();
    EXPECT_GE(file.size(), 12u);
    if (file.size() < 12 || file.compare(0, 4, "RIFF") != 0 || file.compare(8, 4, "WAVE") != 0) {
        ADD_FAILURE() << path << " is no RIFF WAVE file";
        return wav;
    }
    wav.riff_size = le(file, 4, 4);
    for (std::size_t at = 12; at + 8 <= file.size();) {
        const std::string id = file.substr(at, 4);
        const std::uint32_t size = le(file, at + 4, 4);
        const std::size_t body = at + 8;
        if (id == "fmt ") {
            wav.format = static_cast<std::uint16_t>(le(file, body, 2));
            wav.channels = static_cast<std::uint16_t>(le(file, body + 2, 2));
            wav.rate = le(file, body + 4, 4);
            wav.byte_rate = le(file, body + 8, 4);
            wav.block_align = static_cast<std::uint16_t>(le(file, body + 12, 2));
            wav.bits = static_cast<std::uint16_t>(le(file, body + 14, 2));
        } else if (id == "fact") {
            wav.fact_frames = le(file, body, 4);
        } else if (id == "data") {
            wav.data = file.substr(body, size);
        }
        at = body + size + (size & 1);
    }
    return wav;
}

void expectHeader(const Wav &wav, std::uint32_t rate, std::size_t frames, unsigned channels = 4)
{
    EXPECT_EQ(wav.format, 3);  // IEEE float
    EXPECT_EQ(wav.channels, channels);
    EXPECT_EQ(wav.bits, 64);
    EXPECT_EQ(wav.block_align, 8 * channels);
    EXPECT_EQ(wav.rate, rate);
    EXPECT_EQ(wav.byte_rate, rate * 8 * channels);
    EXPECT_EQ(wav.fact_frames, frames);
    EXPECT_EQ(wav.data.size(), frames * 8 * channels);
    EXPECT_EQ(wav.riff_size + 8, wav.file_size);
}

// Frames as bytes, to compare bit for bit (NaN-free, but -0 counts).
std::string frameBytes(const std::vector<double> &frames)
{
    return std::string(reinterpret_cast<const char *>(frames.data()), frames.size() * sizeof(double));
}

using CaptureTest = SimTest;

// The task's channels in its order, not the module's: ao3 first.
TEST_F(CaptureTest, GenerationsAtOneRateFillOneFileBitForBit)
{
    const std::string path = tempPath("capture.wav");
    // Levels from a software-timed write: not captured, though the
    // outputs outside the timed task hold them.
    TaskHandle levels = makeTask("levels");
    const double held[4] = {0.5, 0.6, 0.7, 0.8};
    ASSERT_EQ(DAQmxWriteAnalogF64(levels, 1, 1, 10, 1, held, nullptr, nullptr), 0);
    ASSERT_EQ(DAQmxClearTask(levels), 0);
    ASSERT_EQ(daqmxsim_set_capture(path.c_str()), 0);

    TaskHandle task = nullptr;
    ASSERT_EQ(DAQmxCreateTask("task1", &task), 0);
    ASSERT_EQ(DAQmxCreateAOVoltageChan(task, MODULE "/ao3, " MODULE "/ao1", "", -1, 1, DAQmx_Val_Volts, ""), 0);
    ASSERT_EQ(DAQmxCfgSampClkTiming(task, "", 1000, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 8), 0);
    // Five scans for a generation of eight: it regenerates the first three.
    const std::vector<double> first = {0.1, -0.1, -0.0, 5e-324, 1.0, -1.0, 0.25, 1.0 / 3, -0.75, 0.125};
    const std::vector<double> second = {0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1, 0.0, -0.1, -0.2, -0.3, -0.4, -0.5, -0.6};
    std::vector<double> expected;
    for (const std::vector<double> *block : {&first, &second}) {
        const std::size_t rows = block->size() / 2;
        ASSERT_EQ(DAQmxWriteAnalogF64(task, static_cast<int32>(rows), 0, -1, 1, block->data(), nullptr, nullptr), 0);
        ASSERT_EQ(DAQmxStartTask(task), 0);
        ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
        ASSERT_EQ(DAQmxStopTask(task), 0);
        for (std::size_t i = 0; i < 8; ++i)
            expected.insert(expected.end(), {(*block)[2 * (i % rows)], (*block)[2 * (i % rows) + 1]});
        // Valid after every generation, not only at the end.
        const Wav wav = readWav(path);
        expectHeader(wav, 1000, expected.size() / 2, 2);
        EXPECT_EQ(wav.data, frameBytes(expected));
    }
    EXPECT_EQ(outputs(), (std::vector<double>{0.5, second[15], 0.7, second[14]}));
}

// A host killed before its first generation ends still leaves a file that
// reads as an empty capture.
TEST_F(CaptureTest, TheFileIsAValidEmptyCaptureFromTheStart)
{
    const std::string path = tempPath("empty.wav");
    ASSERT_EQ(daqmxsim_set_capture(path.c_str()), 0);
    expectHeader(readWav(path), 1, 0);
}

TEST_F(CaptureTest, AnotherRateContinuesInANumberedFile)
{
    const std::string path = tempPath("rates.wav");
    const std::string second_path = tempPath("rates-2.wav");
    tempPath("rates-3.wav");
    ASSERT_EQ(daqmxsim_set_capture(path.c_str()), 0);
    TaskHandle task = makeTask();
    const std::vector<double> block = ramp(4);
    for (double rate : {1000.0, 1000.0, 2.5}) {
        ASSERT_EQ(DAQmxCfgSampClkTiming(task, "", rate, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 4), 0);
        ASSERT_EQ(write(task, block), 0);
        ASSERT_EQ(DAQmxStartTask(task), 0);
        ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
        ASSERT_EQ(DAQmxStopTask(task), 0);
    }
    const Wav at_1000 = readWav(path);
    expectHeader(at_1000, 1000, 8);
    EXPECT_EQ(at_1000.data, frameBytes(block) + frameBytes(block));
    const Wav rounded = readWav(second_path);
    expectHeader(rounded, 3, 4);  // whole hertz, rounded
    EXPECT_EQ(rounded.data, frameBytes(block));
    // A new capture starts over with the plain name.
    ASSERT_EQ(daqmxsim_set_capture(path.c_str()), 0);
    ASSERT_EQ(write(task, block), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    expectHeader(readWav(path), 3, 4);
}

// A WAV file has one channel count: a task of another goes on in the next.
TEST_F(CaptureTest, AnotherChannelCountContinuesInANumberedFile)
{
    const std::string path = tempPath("channels.wav");
    const std::string second_path = tempPath("channels-2.wav");
    const std::string third_path = tempPath("channels-3.wav");
    tempPath("channels-4.wav");
    ASSERT_EQ(daqmxsim_set_devices(CHASSIS "=cDAQ-9178;" MODULE "=NI 9263;" CHASSIS "Mod2=NI 9264"), 0);
    ASSERT_EQ(daqmxsim_set_capture(path.c_str()), 0);
    const auto play = [](const char *channels, std::size_t count) {
        TaskHandle task = makeTaskOn("task", channels);
        EXPECT_EQ(DAQmxCfgSampClkTiming(task, "", 1000, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 3), 0);
        const std::vector<double> block = ramp(3, count);
        EXPECT_EQ(writeScans(task, block, count), 0);
        EXPECT_EQ(DAQmxStartTask(task), 0);
        EXPECT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
        EXPECT_EQ(DAQmxClearTask(task), 0);
        return frameBytes(block);
    };
    const std::string four = play(ALL_OUTPUTS, 4);
    const std::string two = play(MODULE "/ao1, " CHASSIS "Mod2/ao9", 2);
    const std::string two_again = play(CHASSIS "Mod2/ao0:1", 2);
    const std::string twenty = play(CHASSIS "Mod2/ao0:15, " ALL_OUTPUTS, 20);
    Wav wav = readWav(path);
    expectHeader(wav, 1000, 3, 4);
    EXPECT_EQ(wav.data, four);
    wav = readWav(second_path);
    expectHeader(wav, 1000, 6, 2);
    EXPECT_EQ(wav.data, two + two_again);
    wav = readWav(third_path);
    expectHeader(wav, 1000, 3, 20);
    EXPECT_EQ(wav.data, twenty);
}

TEST_F(CaptureTest, AFailedGenerationLeavesWhatItGenerated)
{
    const std::string path = tempPath("failed.wav");
    ASSERT_EQ(daqmxsim_set_capture(path.c_str()), 0);
    ASSERT_EQ(daqmxsim_set_fail("done#1=-200018"), 0);
    TaskHandle task = makeTimedTask(10, 100);
    const std::vector<double> block = ramp(10);
    ASSERT_EQ(write(task, block), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), -200018);
    const Wav wav = readWav(path);
    expectHeader(wav, 100, 5);
    EXPECT_EQ(wav.data, frameBytes(std::vector<double>(block.begin(), block.begin() + 20)));
}

// A streamed generation passes through a ring several times its size; the
// capture still holds each scan once, in order, as one generation.
TEST_F(CaptureTest, AStreamedGenerationIsCapturedWholeAndInOrder)
{
    const std::string path = tempPath("stream.wav");
    ASSERT_EQ(daqmxsim_set_capture(path.c_str()), 0);
    const std::vector<double> signal = ramp(1000);
    for (double scale : {0.0, 0.5}) {
        SCOPED_TRACE(scale);
        ASSERT_EQ(daqmxsim_reset(), 0);
        ASSERT_EQ(daqmxsim_set_capture(path.c_str()), 0);
        ASSERT_EQ(daqmxsim_set_time_scale(scale), 0);
        TaskHandle task = makeStreamTask(1000, 400, 1000);
        ASSERT_EQ(DAQmxWriteAnalogF64(task, 100, 0, -1, 1, signal.data(), nullptr, nullptr), 0);
        ASSERT_EQ(DAQmxStartTask(task), 0);
        // Odd block sizes, so that writes wrap around the ring mid-block;
        // one block by channel, as the driver also takes it.
        std::size_t at = 100;
        for (std::size_t count : {37, 250, 13, 300, 300}) {
            std::vector<double> block(signal.begin() + 4 * at, signal.begin() + 4 * (at + count));
            int32 layout = DAQmx_Val_GroupByScanNumber;
            if (count == 13) {
                for (std::size_t i = 0; i < block.size(); ++i)
                    block[(i % 4) * count + i / 4] = signal[4 * at + i];
                layout = DAQmx_Val_GroupByChannel;
            }
            ASSERT_EQ(DAQmxWriteAnalogF64(task, static_cast<int32>(count), 0, 10.0, layout, block.data(), nullptr,
                                          nullptr),
                      0);
            at += count;
        }
        ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
        const Wav wav = readWav(path);
        expectHeader(wav, 1000, 1000);
        EXPECT_EQ(wav.data, frameBytes(signal));
    }
}

// A block large enough for the copy to bypass the cache arrives bit for
// bit, and its last value is still checked.
TEST_F(CaptureTest, ALargeBlockArrivesBitForBitAndIsCheckedToTheEnd)
{
    const std::string path = tempPath("large.wav");
    ASSERT_EQ(daqmxsim_set_capture(path.c_str()), 0);
    constexpr std::size_t kScans = 40001;  // 160,004 values, not a multiple of the copy's stride
    std::vector<double> block(4 * kScans);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = 0.9 * std::sin(0.001 * static_cast<double>(i));
    block[7] = -0.0;
    TaskHandle task = makeTimedTask(kScans, 100000);
    block.back() = std::nan("");
    int32 written = -1;
    EXPECT_EQ(write(task, block, &written), -200561);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(errorText(), taskError("Attempted writing analog data that is too large or too small.\nChannel Name: " MODULE
                                     "/ao3\nRequested Value: nan\nMaximum Value: 1\nMinimum Value: -1",
                                     "task1", -200561));
    block.back() = 0.5;
    ASSERT_EQ(write(task, block), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    const Wav wav = readWav(path);
    expectHeader(wav, 100000, kScans);
    EXPECT_EQ(wav.data, frameBytes(block));
}

struct Regenerated {
    const char *what;
    double timeScale;
    int32 mode;
    std::uint64_t total;  // finite: the scans to generate
};

// A waveform written once and regenerated: the capture is the buffer
// repeated from its first scan, as one generation. Finite: exactly its
// total, at any time scale. Continuous: by the clock until the stop, or
// one pass at time scale 0, where it then holds.
TEST_F(CaptureTest, ARegeneratedWaveformIsCapturedRepeatedAsOneGeneration)
{
    constexpr std::uint64_t kWave = 7;
    const std::vector<double> wave = ramp(kWave);
    const Regenerated cases[] = {
        {"finite at time scale 0", 0.0, DAQmx_Val_FiniteSamps, 7 * 5 + 3},
        {"finite in real time", 1.0, DAQmx_Val_FiniteSamps, 7 * 50 + 3},
        {"continuous at time scale 0", 0.0, DAQmx_Val_ContSamps, 0},
        {"continuous in real time", 1.0, DAQmx_Val_ContSamps, 0},
    };
    for (const Regenerated &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(daqmxsim_reset(), 0);
        const std::string path = tempPath("regenerated.wav");
        ASSERT_EQ(daqmxsim_set_capture(path.c_str()), 0);
        ASSERT_EQ(daqmxsim_set_time_scale(c.timeScale), 0);
        TaskHandle task = makeTask();
        ASSERT_EQ(DAQmxCfgSampClkTiming(task, "", 1000, DAQmx_Val_Rising, c.mode,
                                        c.mode == DAQmx_Val_FiniteSamps ? c.total : kWave),
                  0);
        ASSERT_EQ(DAQmxCfgOutputBuffer(task, kWave), 0);
        ASSERT_EQ(write(task, wave), 0);
        ASSERT_EQ(DAQmxStartTask(task), 0);
        std::uint64_t expected = c.total;
        if (c.mode == DAQmx_Val_FiniteSamps) {
            ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
        } else {
            EXPECT_EQ(DAQmxWaitUntilTaskDone(task, 0.2), -200560) << "it runs until stopped";
            uInt64 generated = 0;
            ASSERT_EQ(DAQmxGetWriteTotalSampPerChanGenerated(task, &generated), 0);
            if (c.timeScale == 0)
                EXPECT_EQ(generated, kWave) << "one pass";
            else
                EXPECT_GT(generated, 100u) << "about 200 by the clock";
            ASSERT_EQ(DAQmxStopTask(task), 0);
            ASSERT_EQ(DAQmxGetWriteTotalSampPerChanGenerated(task, &generated), 0);
            expected = generated;
        }
        const Wav wav = readWav(path);
        expectHeader(wav, 1000, expected);
        std::vector<double> repeated;
        for (std::uint64_t i = 0; i < expected; ++i)
            repeated.insert(repeated.end(), wave.begin() + 4 * (i % kWave),
                            wave.begin() + 4 * (i % kWave + 1));
        EXPECT_EQ(wav.data, frameBytes(repeated));
        const std::size_t last = 4 * ((expected - 1) % kWave);
        EXPECT_EQ(outputs(), std::vector<double>(wave.begin() + last, wave.begin() + last + 4));
        ASSERT_EQ(DAQmxClearTask(task), 0);
    }
}

// `scans` scans of `wave` (scans of four values) from its first, repeated.
std::vector<double> repeated(const std::vector<double> &wave, std::uint64_t scans)
{
    const std::uint64_t rows = wave.size() / 4;
    std::vector<double> frames;
    for (std::uint64_t i = 0; i < scans; ++i)
        frames.insert(frames.end(), wave.begin() + 4 * (i % rows), wave.begin() + 4 * (i % rows + 1));
    return frames;
}

std::vector<double> negated(std::vector<double> values)
{
    for (double &v : values)
        v = -v;
    return values;
}

TEST_F(CaptureTest, TheCaptureIsAtTheRateTheClockRuns)
{
    const std::string path = tempPath("coerced.wav");
    ASSERT_EQ(daqmxsim_set_capture(path.c_str()), 0);
    TaskHandle task = makeTimedTask(10, 48000);  // runs at 80 MHz / 1667 = 47990.4
    ASSERT_EQ(write(task, ramp(10)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    expectHeader(readWav(path), 47990, 10);
}

// A stopped task that kept its buffer plays it again from its first scan,
// whether it was stopped part-way or not.
TEST_F(CaptureTest, ARestartedTaskIsCapturedFromItsFirstScanAgain)
{
    const std::string path = tempPath("restart.wav");
    ASSERT_EQ(daqmxsim_set_capture(path.c_str()), 0);
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    TaskHandle task = makeTimedTask(25, 100);
    ASSERT_EQ(DAQmxCfgOutputBuffer(task, 10), 0);
    const std::vector<double> wave = ramp(10);
    ASSERT_EQ(write(task, wave), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(55));
    ASSERT_EQ(DAQmxStopTask(task), 0);
    const uInt64 first = generatedScans(task);
    EXPECT_LT(first, 25u);
    ASSERT_EQ(daqmxsim_set_time_scale(0.0), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    std::vector<double> expected = repeated(wave, first);
    const std::vector<double> second = repeated(wave, 25);
    expected.insert(expected.end(), second.begin(), second.end());
    const Wav wav = readWav(path);
    expectHeader(wav, 100, first + 25);
    EXPECT_EQ(wav.data, frameBytes(expected));
}

// A write to a running regenerating task lands at the write position: once
// the buffer was written whole, the start of the next pass. The capture
// shows the old scans up to there and the new ones after, none lost or
// doubled. At time scale 0 the clock waits for the writer.
TEST_F(CaptureTest, WritesWhileRegeneratingShowTheOldScansUpToTheChangeAndTheNewAfter)
{
    const std::string path = tempPath("rewritten.wav");
    ASSERT_EQ(daqmxsim_set_capture(path.c_str()), 0);
    TaskHandle task = makeTask();
    ASSERT_EQ(DAQmxCfgSampClkTiming(task, "", 1000, DAQmx_Val_Rising, DAQmx_Val_ContSamps, 10), 0);
    const std::vector<double> a = ramp(10), b = negated(ramp(10));
    ASSERT_EQ(write(task, a), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    ASSERT_EQ(write(task, b), 0);
    ASSERT_EQ(write(task, std::vector<double>(a.begin(), a.begin() + 16)), 0);
    ASSERT_EQ(DAQmxStopTask(task), 0);
    std::vector<double> expected = a;
    expected.insert(expected.end(), b.begin(), b.end());
    expected.insert(expected.end(), a.begin(), a.begin() + 16);
    Wav wav = readWav(path);
    expectHeader(wav, 1000, 24);
    EXPECT_EQ(wav.data, frameBytes(expected));

    // In real time: a pass of 250 scans lasts a quarter of a second, and a
    // write of the whole buffer made during one pass replaces the next.
    ASSERT_EQ(daqmxsim_set_capture(path.c_str()), 0);
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    ASSERT_EQ(DAQmxCfgSampClkTiming(task, "", 1000, DAQmx_Val_Rising, DAQmx_Val_ContSamps, 250), 0);
    const std::vector<double> old_wave = ramp(250), new_wave = negated(ramp(250));
    ASSERT_EQ(write(task, old_wave), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const uInt64 before = generatedScans(task);
    ASSERT_EQ(write(task, new_wave, nullptr, 10.0), 0) << errorText();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(DAQmxStopTask(task), 0);
    const uInt64 scans = generatedScans(task);
    wav = readWav(path);
    expectHeader(wav, 1000, scans);
    const std::string old_frames = frameBytes(repeated(old_wave, scans));
    const std::string new_frames = frameBytes(repeated(new_wave, scans));
    std::size_t change = 0;
    while (change < scans && wav.data.compare(change * 32, 32, old_frames, change * 32, 32) == 0)
        ++change;
    // At the start of the pass after the one the write was made in (the
    // next one, should the generation have moved on meanwhile).
    const uInt64 next_pass = (before / 250 + 1) * 250;
    EXPECT_TRUE(change == next_pass || change == next_pass + 250) << change << " after " << before;
    ASSERT_LT(change, scans);
    EXPECT_EQ(wav.data.compare(change * 32, std::string::npos, new_frames, 0, (scans - change) * 32), 0);
}

// Unscaled writes are captured as the volts their codes stand for, channel
// after channel as written.
TEST_F(CaptureTest, UnscaledWritesAreCapturedAsVolts)
{
    const std::string path = tempPath("unscaled.wav");
    ASSERT_EQ(daqmxsim_set_capture(path.c_str()), 0);
    TaskHandle task = makeTimedTask(3, 1000);
    const int16 codes[12] = {-32768, 0, 32767, 1, 2, 3, -1, -2, -3, 16384, 8192, 4096};
    ASSERT_EQ(DAQmxWriteBinaryI16(task, 3, 1, -1, DAQmx_Val_GroupByChannel, codes, nullptr, nullptr), 0);
    ASSERT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    std::vector<double> expected;
    for (int scan = 0; scan < 3; ++scan)
        for (int channel = 0; channel < 4; ++channel)
            expected.push_back(codes[channel * 3 + scan] * (10.0 / 32768));
    const Wav wav = readWav(path);
    expectHeader(wav, 1000, 3);
    EXPECT_EQ(wav.data, frameBytes(expected));
}

// A loop of 1,000 scans played 20,000 times at time scale 0 (640 MB of
// capture): its thread writes the capture a piece at a time, without the
// simulator's lock, its count advancing with the pieces; an abort stops it
// there, and leaves the count and the capture equal.
TEST_F(CaptureTest, ARegeneratedCaptureIsWrittenInPiecesAndStopsAtAnAbort)
{
    const std::string path = tempPath("pieces.wav");
    ASSERT_EQ(daqmxsim_set_capture(path.c_str()), 0);
    constexpr std::uint64_t kTotal = 1000 * 20000;
    TaskHandle task = makeTimedTask(kTotal, 100000);
    ASSERT_EQ(DAQmxCfgOutputBuffer(task, 1000), 0);
    const std::vector<double> wave = ramp(1000);
    ASSERT_EQ(write(task, wave), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    const uInt64 early = generatedScans(task);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const uInt64 later = generatedScans(task);
    EXPECT_LT(early, later);
    EXPECT_LT(later, kTotal);
    ASSERT_EQ(DAQmxTaskControl(task, DAQmx_Val_Task_Abort), 0);
    const uInt64 scans = generatedScans(task);
    EXPECT_GE(scans, later);
    EXPECT_LT(scans, kTotal);
    const Wav wav = readWav(path);
    expectHeader(wav, 100000, scans);
    EXPECT_EQ(wav.data, frameBytes(repeated(wave, scans)));
}

// A capture started while a loop plays records it from the scan it has
// reached then, a piece at a time as when it was started before, so that
// a stop writes at most a piece under the simulator's lock: the scans
// before are not in it, as a stream's are not, and the loop's count goes
// on with the clock.
TEST_F(CaptureTest, ACaptureStartedWhileALoopPlaysRecordsItFromThen)
{
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    TaskHandle task = makeTask();
    ASSERT_EQ(DAQmxCfgSampClkTiming(task, "", 100000, DAQmx_Val_Rising, DAQmx_Val_ContSamps, 1000), 0);
    const std::vector<double> wave = ramp(1000);
    ASSERT_EQ(write(task, wave), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string path = tempPath("late.wav");
    const uInt64 before = generatedScans(task);
    ASSERT_EQ(daqmxsim_set_capture(path.c_str()), 0);
    const uInt64 after = generatedScans(task);
    // Two pieces of 32,768 scans and more.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_EQ(DAQmxStopTask(task), 0);
    const uInt64 scans = generatedScans(task);
    EXPECT_GE(scans, 70000u);
    const Wav wav = readWav(path);
    const std::uint64_t frames = wav.data.size() / 32;
    ASSERT_LE(frames, scans);
    const std::uint64_t first = scans - frames;
    EXPECT_GE(first, before);
    EXPECT_LE(first, after);
    expectHeader(wav, 100000, frames);
    std::vector<double> expected;
    for (std::uint64_t i = first; i < scans; ++i)
        expected.insert(expected.end(), wave.begin() + 4 * (i % 1000), wave.begin() + 4 * (i % 1000 + 1));
    EXPECT_EQ(wav.data, frameBytes(expected));
}

// A capture that would pass its limit ends the generation that would pass
// it, at the last scan that fits, with -209800 and a text that names the
// setting; the capture stays valid, and the next generation has no room.
TEST_F(CaptureTest, ACaptureThatWouldPassItsLimitEndsItsGenerationThere)
{
    const std::string path = tempPath("limited.wav");
    const std::vector<double> wave = ramp(10);
    for (const bool regen : {true, false}) {
        SCOPED_TRACE(regen ? "regenerated" : "streamed");
        ASSERT_EQ(daqmxsim_set_capture(path.c_str()), 0);
        ASSERT_EQ(daqmxsim_set_capture_limit(25 * 32), 0);  // 25 scans of four channels
        TaskHandle task = regen ? makeTimedTask(40, 1000) : makeStreamTask(40, 10, 1000);
        ASSERT_EQ(DAQmxCfgOutputBuffer(task, 10), 0);
        ASSERT_EQ(write(task, wave), 0);
        ASSERT_EQ(DAQmxStartTask(task), 0);
        int32 status = 0;
        for (int block = 0; block < 3 && !regen && status == 0; ++block) {
            // The generation's thread waits for the next write by then, and
            // the write whose capture fails must end it all the same.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            status = write(task, wave);
        }
        EXPECT_EQ(status, regen ? 0 : -209800);
        EXPECT_EQ(DAQmxWaitUntilTaskDone(task, 10.0), -209800);
        EXPECT_EQ(errorText(), taskError("Simulated driver: the capture would pass its limit, "
                                         "DAQMXSIM_CAPTURE_LIMIT=800 bytes of samples over all its files.",
                                         "task1", -209800));
        EXPECT_EQ(generatedScans(task), 25u);
        EXPECT_EQ(outputs(), std::vector<double>(wave.begin() + 16, wave.begin() + 20));
        const Wav wav = readWav(path);
        expectHeader(wav, 1000, 25);
        EXPECT_EQ(wav.data, frameBytes(repeated(wave, 25)));
        // Nothing more fits; the other calls are fine.
        ASSERT_EQ(DAQmxStopTask(task), 0);
        ASSERT_EQ(write(task, wave), 0);
        ASSERT_EQ(DAQmxStartTask(task), 0);
        // A stream captures what it generated when the next write comes,
        // also once the generation's thread waits for it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(regen ? 0 : write(task, wave), regen ? 0 : -209800);
        EXPECT_EQ(DAQmxWaitUntilTaskDone(task, 10.0), -209800);
        EXPECT_EQ(generatedScans(task), 0u);
        EXPECT_EQ(DAQmxSelfTestDevice(CHASSIS), 0);
        ASSERT_EQ(DAQmxClearTask(task), 0);
    }
    // 0 for none.
    ASSERT_EQ(daqmxsim_set_capture_limit(0), 0);
    ASSERT_EQ(daqmxsim_set_capture(path.c_str()), 0);
    TaskHandle task = makeTimedTask(40, 1000);
    ASSERT_EQ(write(task, ramp(40)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    EXPECT_EQ(DAQmxWaitUntilTaskDone(task, -1), 0);
    expectHeader(readWav(path), 1000, 40);
}

#if !defined(_WIN32)
// What a child forked while the parent generates does, one step a code of
// its exit status (0: all of them went through).
int childSteps(TaskHandle loop, TaskHandle armed)
{
    // The parent's generations are not the child's: nothing runs them here.
    if (DAQmxWaitUntilTaskDone(loop, -1) != 0 || DAQmxWaitUntilTaskDone(armed, 0) != 0)
        return 2;
    // The capture's lock, which the parent's thread may have held.
    if (daqmxsim_set_capture(nullptr) != 0)
        return 3;
    if (DAQmxClearTask(armed) != 0)
        return 4;
    if (daqmxsim_reset() != 0 || daqmxsim_live_tasks() != 0)
        return 5;
    return 0;
}

// A process forked while a loop's thread writes its capture a piece at a
// time and another task is armed: the child has none of the parent's
// threads, and neither its calls, its reset nor its exit wait for them.
TEST_F(CaptureTest, AChildForkedWhileGenerationsRunNeverWaitsForTheParentsThreads)
{
    ASSERT_EQ(daqmxsim_set_devices(CHASSIS "=cDAQ-9185;" MODULE "=NI 9263;cDAQ2=cDAQ-9185;cDAQ2Mod1=NI 9263"), 0);
    const std::string path = tempPath("forked.wav");
    ASSERT_EQ(daqmxsim_set_capture(path.c_str()), 0);
    TaskHandle loop = makeTimedTask(1000 * 20000, 100000, "loop");
    ASSERT_EQ(DAQmxCfgOutputBuffer(loop, 1000), 0);
    ASSERT_EQ(write(loop, ramp(1000)), 0);
    TaskHandle armed = makeTaskOn("armed", "cDAQ2Mod1/ao0");
    ASSERT_EQ(DAQmxCfgSampClkTiming(armed, "", 1000, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 10), 0);
    ASSERT_EQ(DAQmxCfgDigEdgeStartTrig(armed, "/cDAQ2/PFI0", DAQmx_Val_Rising), 0);
    ASSERT_EQ(writeScans(armed, ramp(10, 1), 1), 0);
    ASSERT_EQ(DAQmxStartTask(armed), 0);
    ASSERT_EQ(DAQmxStartTask(loop), 0);
    std::vector<int> statuses;
    for (int child = 0; child < 5; ++child) {
        const pid_t pid = fork();
        ASSERT_NE(pid, -1);
        if (pid == 0) {
            alarm(10);  // a child that hangs ends here, by SIGALRM
            _exit(childSteps(loop, armed));
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status));
    }
    EXPECT_EQ(statuses, std::vector<int>(5, 0)) << "100 + SIGALRM: a child hung";
    // The parent's own go on as before.
    EXPECT_EQ(generatedScans(armed), 0u);
    ASSERT_EQ(DAQmxTaskControl(loop, DAQmx_Val_Task_Abort), 0);
    const uInt64 scans = generatedScans(loop);
    EXPECT_GT(scans, 0u);
    expectHeader(readWav(path), 100000, scans);
    ASSERT_EQ(DAQmxClearTask(armed), 0);
}
#endif

TEST_F(CaptureTest, UnwritablePathIsRefused)
{
    EXPECT_EQ(daqmxsim_set_capture((tempPath("no-such-dir") + "/capture.wav").c_str()), -1);
    EXPECT_EQ(daqmxsim_set_trace((tempPath("no-such-dir") + "/trace.txt").c_str()), -1);
}

TEST_F(CaptureTest, AHostThatDiesLeavesAReadableFile)
{
    const std::string path = tempPath("child.wav");
    std::string command = std::string("\"") + CAPTURE_CHILD + "\" \"" + path + "\"";
#if defined(_WIN32)
    // cmd /c strips the first and the last quote of a command that has more.
    command = "\"" + command + "\"";
#endif
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<double> expected(4 * 25);
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i] = -0.5 + 0.01 * static_cast<double>(i);
    const Wav wav = readWav(path);
    expectHeader(wav, 1000, 25);
    EXPECT_EQ(wav.data, frameBytes(expected));
}

}  // namespace
