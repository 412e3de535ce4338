/*
 * Gives each test a reset simulator and its own trace file, and undoes both afterwards. A test may
 * install fault rules, then passes its library calls to run, which feeds them standard input from
 * a file and returns what they print. The trace and output readers then show what reached the
 * driver. The standard streams and the simulator's settings belong to the whole process, so two
 * runs must not overlap.
 */
#include "simulated_chassis.h"

#include "daqmxsim.h"

#include "test_files.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>

void SimulatedChassis::SetUp()
{
    tracePath_ = testTempFile("trace.txt");
    inputPath_ = testTempFile("input.txt");
    // Closed first: Windows removes no file that is still open.
    ASSERT_EQ(daqmxsim_set_trace(nullptr), 0);
    std::remove(tracePath_.c_str());
    ASSERT_EQ(daqmxsim_reset(), 0);
    ASSERT_EQ(daqmxsim_set_time_scale(0.0), 0);
    ASSERT_EQ(daqmxsim_set_capture(nullptr), 0);
    ASSERT_EQ(daqmxsim_set_trace(tracePath_.c_str()), 0);
}

void SimulatedChassis::TearDown()
{
    daqmxsim_set_trace(nullptr);
    daqmxsim_reset();
    std::remove(tracePath_.c_str());
    std::remove(inputPath_.c_str());
}

std::string SimulatedChassis::run(const std::function<void()> &call, const std::string &input)
{
    {
        std::ofstream in(inputPath_, std::ios::binary | std::ios::trunc);
        in << input;
    }
    // The block above has closed the file, so all of its text is written before stdin opens it.
    EXPECT_NE(std::freopen(inputPath_.c_str(), "rb", stdin), nullptr);
    // Text still buffered from earlier would otherwise land in the capture.
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    call();
    std::fflush(stdout);
    std::string out = ::testing::internal::GetCapturedStdout();
    unread_.clear();
    for (int c; (c = std::getchar()) != EOF;)
        unread_.push_back(static_cast<char>(c));
    // Text mode on Windows turns "\n" into "\r\n"; compare the text itself.
    std::string text;
    // Only a "\r" right before "\n" goes: "a\r\nb\rc" becomes "a\nb\rc".
    for (std::size_t i = 0; i < out.size(); ++i)
        if (!(out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n'))
            text.push_back(out[i]);
    return text;
}

std::string SimulatedChassis::trace() const { return readFile(tracePath_); }

std::vector<std::string> SimulatedChassis::traceLines() const { return splitLines(trace()); }

// A refusal ends only this function; the test body goes on.
void SimulatedChassis::failWith(const char *rules) { ASSERT_EQ(daqmxsim_set_fail(rules), 0) << rules; }

std::vector<double> SimulatedChassis::outputs() const
{
    double levels[4] = {};
    EXPECT_EQ(daqmxsim_get_outputs(levels), 0);
    return {levels[0], levels[1], levels[2], levels[3]};
}

int SimulatedChassis::liveTasks() const { return daqmxsim_live_tasks(); }

std::string traceNumber(double value)
{
    char text[64];
    // to_chars writes no terminating null, so the end pointer sets the length.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::vector<std::string> linesStartingWith(const std::vector<std::string> &lines,
                                           const std::string &prefix)
{
    std::vector<std::string> found;
    for (const auto &line : lines)
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    return found;
}
