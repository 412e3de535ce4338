// Every driver call of open, set, play, loop, stream_begin, stream_write,
// stream_end and close, failed in turn by a fault rule: the driver's status
// comes back with its text, no task or thread is left, nothing is printed
// and standard input is never read. And an underflow in the middle of a
// playback.
#include "host_fixture.h"

#include "daqmxsim.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

namespace {

constexpr int32 kInjected = -201003;

struct Step {
    const char *name;
    std::function<int32(aoquad_outputs *&)> call;
};

const TestSignal &signal()
{
    static const TestSignal s(2500);  // two blocks before the start, a partial one after
    return s;
}

const double kLevels[4] = {0.25, -0.25, 0.5, -0.5};

const std::vector<Step> &playScenario()
{
    static const std::vector<Step> steps = {
        {"open", [](aoquad_outputs *&o) { return aoquad_outputs_open(nullptr, -1, 1, &o); }},
        {"set", [](aoquad_outputs *&o) { return aoquad_outputs_set(o, kLevels); }},
        {"play",
         [](aoquad_outputs *&o) {
             const TestSignal &s = signal();
             return aoquad_outputs_play(o, s.channel(0), s.channel(1), s.channel(2),
                                        s.channel(3), s.nObs, 10000.0, 1000);
         }},
        {"set again", [](aoquad_outputs *&o) { return aoquad_outputs_set(o, kLevels); }},
        {"close", [](aoquad_outputs *&o) { return aoquad_outputs_close(o); }},
    };
    return steps;
}

int32 writeScans(aoquad_outputs *o, std::size_t from, int32 count)
{
    const TestSignal &s = signal();
    return aoquad_outputs_stream_write(o, s.channel(0) + from, s.channel(1) + from,
                                       s.channel(2) + from, s.channel(3) + from, count, -1,
                                       nullptr);
}

// The worker's calls come after the call that starts it: the steps that
// end a playback wait for it, so that each call falls in one step.
const std::vector<Step> &continuousScenario()
{
    static const std::vector<Step> steps = {
        {"open", [](aoquad_outputs *&o) { return aoquad_outputs_open(nullptr, -1, 1, &o); }},
        {"loop and wait",
         [](aoquad_outputs *&o) {
             const TestSignal &s = signal();
             const int32 status = aoquad_outputs_loop(o, s.channel(0), s.channel(1),
                                                      s.channel(2), s.channel(3), s.nObs,
                                                      10000.0, 2);
             return status < 0 ? status : aoquad_outputs_wait(o, -1);
         }},
        {"stream_begin",
         [](aoquad_outputs *&o) { return aoquad_outputs_stream_begin(o, 10000.0, 0); }},
        // Sizes the buffer to 2 x 1200 scans, then fills it and starts.
        {"stream_write", [](aoquad_outputs *&o) { return writeScans(o, 0, 1200); }},
        {"stream_write again", [](aoquad_outputs *&o) { return writeScans(o, 1200, 1300); }},
        {"stream_end and wait",
         [](aoquad_outputs *&o) {
             const int32 status = aoquad_outputs_stream_end(o);
             const int32 waited = aoquad_outputs_wait(o, -1);
             return status < 0 && status != AOQUAD_ERROR_NO_STREAM ? status : waited;
         }},
        {"close", [](aoquad_outputs *&o) { return aoquad_outputs_close(o); }},
    };
    return steps;
}

// The process's threads (Linux; elsewhere 0: not counted).
int threadCount()
{
    int threads = 0;
#if defined(__linux__)
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++threads;
#endif
    return threads;
}

// The thread count once it is back at `expected`, or after a few seconds:
// a generation thread whose task a failed clear left to the close may still
// be on its way out when the close returns.
int threadsSettledAt(int expected)
{
    int threads = threadCount();
    for (int i = 0; i < 500 && threads != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        threads = threadCount();
    }
    return threads;
}

using HostFaults = HostFixture;

// The driver function a trace line records, or "" for an event line.
std::string functionOf(const std::string &line)
{
    return line.rfind("DAQmx", 0) == 0 ? line.substr(0, line.find('(')) : "";
}

class EveryCall : public HostFixture {
protected:
    void failEachInTurn(const std::vector<Step> &scenario);
};

TEST_F(EveryCall, OfAPlayFailedInTurnIsReportedAndLeavesNoTask) { failEachInTurn(playScenario()); }

TEST_F(EveryCall, OfALoopAndAStreamFailedInTurnIsReportedAndLeavesNoTaskOrThread)
{
    failEachInTurn(continuousScenario());
}

void EveryCall::failEachInTurn(const std::vector<Step> &scenario)
{
    // The calls of a clean run, and which step makes each.
    std::vector<std::pair<std::string, std::size_t>> calls;
    aoquad_outputs *outputs = nullptr;
    for (std::size_t s = 0; s < scenario.size(); ++s) {
        ASSERT_EQ(scenario[s].call(outputs), 0) << scenario[s].name << ": "
                                                  << lastError().text;
        const std::size_t seen = calls.size();
        std::size_t index = 0;
        for (const std::string &line : traceLines()) {
            const std::string fn = functionOf(line);
            if (!fn.empty() && index++ >= seen)
                calls.emplace_back(fn, s);
        }
    }
    ASSERT_GE(calls.size(), 14u);
    const int threads = threadCount();

    std::map<std::string, int> occurrences;
    for (const auto &[fn, step] : calls) {
        const int n = ++occurrences[fn];
        // The self-test is retried while it fails, and the worker's looks at
        // the generation come as often as time gives: a rule fails every
        // call of them, the first of which comes in the step that makes it.
        const bool everyCall = fn == "DAQmxSelfTestDevice" || fn == "DAQmxIsTaskDone" ||
                               fn == "DAQmxGetWriteTotalSampPerChanGenerated" ||
                               fn == "DAQmxWaitUntilTaskDone";
        if (everyCall && n > 1 && fn != "DAQmxSelfTestDevice")
            continue;
        const std::string rule = fn + (everyCall ? "" : "#" + std::to_string(n)) + "=" +
                                 std::to_string(kInjected);
        SCOPED_TRACE(rule + " in " + scenario[step].name);
        TearDown();
        SetUp();
        failWith(rule.c_str());
        outputs = nullptr;
        silently([&] {
            for (std::size_t s = 0; s <= step; ++s) {
                const int32 status = scenario[s].call(outputs);
                if (s < step) {
                    EXPECT_EQ(status, 0) << scenario[s].name;
                    continue;
                }
                EXPECT_EQ(status, kInjected);
                const LastError last = lastError();
                EXPECT_EQ(last.status, kInjected);
                EXPECT_NE(last.text.find("injected by rule " + rule), std::string::npos)
                    << last.text;
            }
            if (scenario[step].name != std::string("close"))
                aoquad_outputs_close(outputs);
        });
        EXPECT_EQ(liveTasks(), 0);
        EXPECT_EQ(threadsSettledAt(threads), threads);
    }
}

struct Warned {
    const char *rules;
    int32 status;
    const char *call;  // the driver call that last_error names
};

TEST_F(HostFaults, TheFirstWarningComesBackUnlessAnErrorFollows)
{
    const Warned cases[] = {
        {"DAQmxCfgOutputBuffer=200015", 200015, "DAQmxCfgOutputBuffer"},
        {"DAQmxWriteAnalogF64#3=200015", 200015, "DAQmxWriteAnalogF64"},  // on the worker
        {"DAQmxCfgSampClkTiming=200015,DAQmxStopTask=200010", 200015, "DAQmxCfgSampClkTiming"},
        {"DAQmxCfgOutputBuffer=200015,DAQmxWriteAnalogF64#3=-201003", -201003,
         "DAQmxWriteAnalogF64"},
    };
    for (const Warned &c : cases) {
        SCOPED_TRACE(c.rules);
        TearDown();
        SetUp();
        aoquad_outputs *outputs = openOutputs(-1, 1);
        failWith(c.rules);
        silently([&] { EXPECT_EQ(play(outputs, signal(), 10000.0, 1000), c.status); });
        const LastError last = lastError();
        EXPECT_EQ(last.status, c.status);
        EXPECT_NE(last.text.find(std::string("(") + c.call + ")\n"), std::string::npos) << last.text;
        EXPECT_NE(last.text.find("injected by rule"), std::string::npos) << last.text;
        EXPECT_EQ(aoquad_outputs_wait(outputs, 0), c.status) << "the final status";
        EXPECT_EQ(liveTasks(), 0);
    }
}

TEST_F(HostFaults, AnUnderflowMidPlaybackReturnsTheDriversErrorAndText)
{
    aoquad_outputs *outputs = openOutputs(-1, 1);
    failWith("done#1@4000=-200290");
    const TestSignal s(10000);
    silently([&] {
        EXPECT_EQ(play(outputs, s, 10000.0, 1000), -200290);
    });
    const LastError last = lastError();
    EXPECT_EQ(last.status, -200290);
    EXPECT_NE(last.text.find("The generation has stopped to prevent the regeneration of old samples."),
              std::string::npos)
        << last.text;
    int64 generated = -1;
    EXPECT_EQ(aoquad_outputs_progress(outputs, &generated), 0);
    EXPECT_EQ(generated, 4000);
    EXPECT_EQ(aoquad_outputs_wait(outputs, 0), -200290) << "the same on every wait";
    EXPECT_EQ(liveTasks(), 0);
}

}  // namespace
