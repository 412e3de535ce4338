// The every-N-samples event: called once per N scans generated, in order,
// on a thread of the simulator that may write the next block; pending
// events before the done event, none after a stop; a stop, clear or reset
// from another thread waits for a callback under way, and one from inside
// the callback does not wait for itself.
#include "sim_fixture.h"

#include "daqmx_attribute_api.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

std::string captureData(const std::string &path)
{
    const std::string file = readFile(path);
    const std::size_t at = file.find("data");
    return at == std::string::npos ? std::string() : file.substr(at + 8);
}

std::string bytesOf(const std::vector<double> &values)
{
    return std::string(reinterpret_cast<const char *>(values.data()), values.size() * sizeof(double));
}

// What the callbacks saw, and what they should do.
struct Events {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> log;  // "N@generated" per event, "done S"
    std::vector<std::thread::id> threads;
    std::vector<int32> write_statuses;
    // A stream to feed: each event writes the next N scans of `signal`,
    // of `channels` values each.
    const std::vector<double> *signal = nullptr;
    std::size_t channels = 4;
    std::size_t written = 0;
    // Run inside the callback, once, at the first event.
    std::function<void(TaskHandle)> first_event;
    bool first_done = false;
    // The event (from 1) whose write comes this late.
    std::size_t late_event = 0;
    milliseconds late{0};

    std::size_t count()
    {
        std::lock_guard<std::mutex> hold(mutex);
        return log.size();
    }
};

int32 DAQMX_CALLBACK onEveryN(TaskHandle task, int32 type, uInt32 samples, void *data)
{
    auto &e = *static_cast<Events *>(data);
    uInt64 generated = 0;
    DAQmxGetWriteTotalSampPerChanGenerated(task, &generated);
    std::function<void(TaskHandle)> first;
    bool late = false;
    {
        std::lock_guard<std::mutex> hold(e.mutex);
        e.log.push_back(std::to_string(type) + ":" + std::to_string(samples) + "@" + std::to_string(generated));
        e.threads.push_back(std::this_thread::get_id());
        if (!e.first_done)
            first = e.first_event;
        late = e.log.size() == e.late_event;
    }
    if (late)
        std::this_thread::sleep_for(e.late);
    if (e.signal && e.written * e.channels < e.signal->size()) {
        const std::size_t count = std::min<std::size_t>(samples, e.signal->size() / e.channels - e.written);
        int32 written = 0;
        const int32 status = DAQmxWriteAnalogF64(task, static_cast<int32>(count), 0, 10.0,
                                                 DAQmx_Val_GroupByScanNumber,
                                                 e.signal->data() + e.channels * e.written, &written, nullptr);
        std::lock_guard<std::mutex> hold(e.mutex);
        e.write_statuses.push_back(status);
        e.written += static_cast<std::size_t>(written);
    }
    if (first)
        first(task);
    std::lock_guard<std::mutex> hold(e.mutex);
    e.first_done = true;
    e.changed.notify_all();
    return 0;
}

int32 DAQMX_CALLBACK onDone(TaskHandle, int32 status, void *data)
{
    auto &e = *static_cast<Events *>(data);
    std::lock_guard<std::mutex> hold(e.mutex);
    e.log.push_back("done " + std::to_string(status));
    e.changed.notify_all();
    return 0;
}

int32 registerEveryN(TaskHandle task, uInt32 n, Events &events)
{
    return DAQmxRegisterEveryNSamplesEvent(task, DAQmx_Val_Transferred_From_Buffer, n, 0, onEveryN, &events);
}

// Where a stream plays: the default module, or twenty channels over the
// two modules of a cDAQ-9178, at a time scale.
struct StreamCase {
    double scale;
    const char *devices;
    const char *channels;
    std::size_t count;
};

class EveryNStreamTest : public SimTest, public ::testing::WithParamInterface<StreamCase> {};

// The driver's own streaming pattern: the callback writes the next block.
TEST_P(EveryNStreamTest, TheCallbackFeedsAStreamThatIsCapturedGapless)
{
    const StreamCase &c = GetParam();
    ASSERT_EQ(daqmxsim_set_devices(c.devices), 0);
    ASSERT_EQ(daqmxsim_set_time_scale(c.scale), 0);
    const std::string path = tempPath("every-n.wav");
    ASSERT_EQ(daqmxsim_set_capture(path.c_str()), 0);
    // Half a second of buffer at time scale 1: far more than a callback needs.
    const std::vector<double> signal = ramp(2000, c.count);
    Events events;
    events.signal = &signal;
    events.channels = c.count;
    TaskHandle task = makeTaskOn("task1", c.channels);
    ASSERT_EQ(DAQmxCfgSampClkTiming(task, "", 2000, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 2000), 0);
    ASSERT_EQ(DAQmxCfgOutputBuffer(task, 1000), 0);
    ASSERT_EQ(DAQmxSetWriteRegenMode(task, DAQmx_Val_DoNotAllowRegen), 0);
    ASSERT_EQ(registerEveryN(task, 250, events), 0);
    int32 written = 0;
    ASSERT_EQ(DAQmxWriteAnalogF64(task, 1000, 0, 10.0, DAQmx_Val_GroupByScanNumber, signal.data(), &written,
                                  nullptr),
              0);
    events.written = 1000;
    ASSERT_EQ(DAQmxStartTask(task), 0);
    ASSERT_EQ(DAQmxWaitUntilTaskDone(task, 30.0), 0) << errorText();

    std::lock_guard<std::mutex> hold(events.mutex);
    ASSERT_EQ(events.log.size(), 8u);  // once per 250 scans generated
    for (std::size_t k = 0; k < events.log.size(); ++k) {
        SCOPED_TRACE(k);
        const std::string &entry = events.log[k];
        EXPECT_EQ(entry.rfind("2:250@", 0), 0u) << entry;
        // Called once its scans were generated, and in order.
        EXPECT_GE(std::stoull(entry.substr(6)), 250 * (k + 1));
        EXPECT_NE(events.threads[k], std::this_thread::get_id());
    }
    EXPECT_EQ(events.write_statuses, std::vector<int32>(4, 0));
    EXPECT_EQ(captureData(path), bytesOf(signal));
}

#define TWO_MODULES CHASSIS "=cDAQ-9178;" MODULE "=NI 9263;" CHASSIS "Mod2=NI 9264"
INSTANTIATE_TEST_SUITE_P(TimeScalesAndLayouts, EveryNStreamTest,
                         ::testing::Values(StreamCase{0.0, nullptr, ALL_OUTPUTS, 4},
                                           StreamCase{1.0, nullptr, ALL_OUTPUTS, 4},
                                           StreamCase{0.0, TWO_MODULES, MODULE "/ao0:3, " CHASSIS "Mod2/ao0:15", 20},
                                           StreamCase{1.0, TWO_MODULES, CHASSIS "Mod2/ao15:0, " MODULE "/ao0:3", 20}));

class EveryNOrderTest : public SimTest, public ::testing::WithParamInterface<double> {};

TEST_P(EveryNOrderTest, PendingEventsComeInOrderBeforeTheDoneEvent)
{
    ASSERT_EQ(daqmxsim_set_time_scale(GetParam()), 0);
    Events events;
    TaskHandle task = makeTimedTask(1000, 10000);
    ASSERT_EQ(registerEveryN(task, 300, events), 0);
    ASSERT_EQ(DAQmxRegisterDoneEvent(task, 0, onDone, &events), 0);
    ASSERT_EQ(write(task, ramp(1000)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    ASSERT_EQ(DAQmxWaitUntilTaskDone(task, 30.0), 0);
    std::lock_guard<std::mutex> hold(events.mutex);
    ASSERT_EQ(events.log.size(), 4u);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(events.log[k].rfind("2:300@", 0), 0u) << events.log[k];
    EXPECT_EQ(events.log[3], "done 0");
}

INSTANTIATE_TEST_SUITE_P(TimeScales, EveryNOrderTest, ::testing::Values(0.0, 1.0));

using EveryNTest = SimTest;

// A continuous stream at 10,000 scans/s with a buffer of 2,000, refilled a
// thousand scans at a time, whose third refill comes a second late: it ran
// dry at 0.4 s, 4,000 scans, and the late refill is refused, whether it
// comes from the every-N callback (whose thread is the generation's own,
// late itself) or from a thread of the host's.
TEST_F(EveryNTest, ALateRefillFindsTheStreamRunDryWhoeverIsLate)
{
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    std::vector<double> signal(4 * 12000);
    for (std::size_t i = 0; i < signal.size(); ++i)
        signal[i] = std::sin(0.001 * static_cast<double>(i));
    for (const bool from_callback : {true, false}) {
        SCOPED_TRACE(from_callback ? "from the callback" : "from a thread");
        Events events;
        TaskHandle task = makeTask();
        ASSERT_EQ(DAQmxCfgSampClkTiming(task, "", 10000, DAQmx_Val_Rising, DAQmx_Val_ContSamps, 2000), 0);
        ASSERT_EQ(DAQmxSetWriteRegenMode(task, DAQmx_Val_DoNotAllowRegen), 0);
        if (from_callback) {
            events.signal = &signal;
            events.late_event = 3;
            events.late = seconds(1);
            ASSERT_EQ(registerEveryN(task, 1000, events), 0);
        }
        int32 written = 0;
        ASSERT_EQ(DAQmxWriteAnalogF64(task, 2000, 0, 10.0, DAQmx_Val_GroupByScanNumber, signal.data(), &written,
                                      nullptr),
                  0);
        events.written = 2000;
        ASSERT_EQ(DAQmxStartTask(task), 0);
        if (!from_callback) {
            for (std::uint64_t k = 1; k <= 10; ++k) {
                while (generatedScans(task) < 1000 * k)
                    std::this_thread::sleep_for(milliseconds(1));
                if (k == 3)
                    std::this_thread::sleep_for(seconds(1));
                const int32 status = DAQmxWriteAnalogF64(task, 1000, 0, 10.0, DAQmx_Val_GroupByScanNumber,
                                                         signal.data() + 4 * events.written, &written, nullptr);
                events.write_statuses.push_back(status);
                events.written += 1000;
                if (status != 0)
                    break;
            }
        }
        EXPECT_EQ(DAQmxWaitUntilTaskDone(task, 30.0), -200290);
        EXPECT_EQ(generatedScans(task), 4000u);
        std::lock_guard<std::mutex> hold(events.mutex);
        // The event due at the end, 4,000 scans, still comes: refused too.
        std::vector<int32> expected = {0, 0, -200290};
        if (from_callback)
            expected.push_back(-200290);
        EXPECT_EQ(events.write_statuses, expected);
        ASSERT_EQ(DAQmxClearTask(task), 0);
    }
}

TEST_F(EveryNTest, NoEventComesAfterAStop)
{
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    Events events;
    TaskHandle task = makeTask();
    ASSERT_EQ(DAQmxCfgSampClkTiming(task, "", 1000, DAQmx_Val_Rising, DAQmx_Val_ContSamps, 100), 0);
    ASSERT_EQ(registerEveryN(task, 10, events), 0);
    ASSERT_EQ(write(task, ramp(100)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    {
        std::unique_lock<std::mutex> hold(events.mutex);
        ASSERT_TRUE(events.changed.wait_for(hold, seconds(10), [&] { return events.log.size() >= 3; }));
    }
    ASSERT_EQ(DAQmxStopTask(task), 0);
    const std::size_t seen = events.count();
    std::this_thread::sleep_for(milliseconds(60));
    EXPECT_EQ(events.count(), seen);
    // A new run counts from its own start.
    ASSERT_EQ(write(task, ramp(100)), 0);
    ASSERT_EQ(daqmxsim_set_time_scale(0.0), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    {
        std::unique_lock<std::mutex> hold(events.mutex);
        ASSERT_TRUE(events.changed.wait_for(hold, seconds(10), [&] { return events.log.size() >= seen + 10; }));
        EXPECT_EQ(events.log[seen].rfind("2:10@", 0), 0u);
    }
    ASSERT_EQ(DAQmxStopTask(task), 0);
    EXPECT_EQ(events.count(), seen + 10);  // one pass at time scale 0
}

// How a task is ended while its callback runs, from another thread or from
// inside the callback.
struct Ending {
    const char *what;
    std::function<int32(TaskHandle)> end;
};

const Ending kEndings[] = {
    {"stop", [](TaskHandle task) { return DAQmxStopTask(task); }},
    {"abort", [](TaskHandle task) { return DAQmxTaskControl(task, DAQmx_Val_Task_Abort); }},
    {"clear", [](TaskHandle task) { return DAQmxClearTask(task); }},
    {"reset", [](TaskHandle) { return daqmxsim_reset(); }},
};

TEST_F(EveryNTest, AnEndFromAnotherThreadWaitsForTheCallbackToReturn)
{
    for (const Ending &ending : kEndings) {
        SCOPED_TRACE(ending.what);
        ASSERT_EQ(daqmxsim_reset(), 0);
        Events events;
        bool entered = false, release = false, returned = false;
        events.first_event = [&](TaskHandle) {
            std::unique_lock<std::mutex> hold(events.mutex);
            entered = true;
            events.changed.notify_all();
            events.changed.wait_for(hold, seconds(10), [&] { return release; });
            returned = true;
        };
        TaskHandle task = makeTimedTask(1000, 1000);
        ASSERT_EQ(registerEveryN(task, 100, events), 0);
        ASSERT_EQ(write(task, ramp(1000)), 0);
        ASSERT_EQ(DAQmxStartTask(task), 0);
        {
            std::unique_lock<std::mutex> hold(events.mutex);
            ASSERT_TRUE(events.changed.wait_for(hold, seconds(10), [&] { return entered; }));
        }
        bool returned_first = false;
        int32 status = 1;
        std::thread ender([&] {
            status = ending.end(task);
            std::lock_guard<std::mutex> hold(events.mutex);
            returned_first = returned;
        });
        std::this_thread::sleep_for(milliseconds(50));
        {
            std::lock_guard<std::mutex> hold(events.mutex);
            release = true;
            events.changed.notify_all();
        }
        ender.join();
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(returned_first) << "the end returned while the callback still ran";
        EXPECT_EQ(events.count(), 1u);  // none after the end
        DAQmxClearTask(task);
    }
}

TEST_F(EveryNTest, AnEndFromInsideTheCallbackDoesNotWaitForItself)
{
    for (const Ending &ending : kEndings) {
        SCOPED_TRACE(ending.what);
        ASSERT_EQ(daqmxsim_reset(), 0);
        Events events;
        int32 status = 1;
        events.first_event = [&](TaskHandle task) { status = ending.end(task); };
        TaskHandle task = makeTimedTask(1000, 1000);
        ASSERT_EQ(registerEveryN(task, 100, events), 0);
        ASSERT_EQ(write(task, ramp(1000)), 0);
        ASSERT_EQ(DAQmxStartTask(task), 0);
        {
            std::unique_lock<std::mutex> hold(events.mutex);
            ASSERT_TRUE(events.changed.wait_for(hold, seconds(10), [&] { return events.first_done; }));
        }
        EXPECT_EQ(status, 0);
        EXPECT_EQ(events.count(), 1u);
        DAQmxClearTask(task);
    }
}

// The callback waits in a write for room that only the generation makes;
// a stop must end that write rather than wait for it for ever.
TEST_F(EveryNTest, AStopEndsAWriteTheCallbackWaitsIn)
{
    ASSERT_EQ(daqmxsim_set_time_scale(1.0), 0);
    Events events;
    bool entered = false;
    int32 status = 1;
    const std::vector<double> block = ramp(2000);
    events.first_event = [&](TaskHandle task) {
        {
            std::lock_guard<std::mutex> hold(events.mutex);
            entered = true;
            events.changed.notify_all();
        }
        status = DAQmxWriteAnalogF64(task, 2000, 0, -1, DAQmx_Val_GroupByScanNumber, block.data(), nullptr, nullptr);
    };
    TaskHandle task = makeStreamTask(100000, 1000, 1000);
    ASSERT_EQ(registerEveryN(task, 100, events), 0);
    ASSERT_EQ(write(task, ramp(1000)), 0);
    ASSERT_EQ(DAQmxStartTask(task), 0);
    {
        std::unique_lock<std::mutex> hold(events.mutex);
        ASSERT_TRUE(events.changed.wait_for(hold, seconds(10), [&] { return entered; }));
    }
    std::this_thread::sleep_for(milliseconds(30));
    ASSERT_EQ(DAQmxStopTask(task), 0);
    EXPECT_LT(status, 0);  // set before the stop returned
    EXPECT_EQ(events.count(), 1u);
}

}  // namespace
