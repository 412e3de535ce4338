/*
 * Writes single sets of levels through a software-timed task of its own and hands playbacks,
 * streams and schedules to player_. The levels task is made at the first write and kept until a
 * failure, another handle's need of the module, a playback or the close takes it away; levels_
 * guards it. That lock is released before other handles are visited, because the visit locks
 * theirs. Playbacks get their name, channels and settings from prepare under settingsLock_, and a
 * resource-reserved error is then extended with the other handles playing on the same chassis.
 */
#include "outputs.h"

#include "open_outputs.h"
#include "registry.h"

#include "common/number_text.h"
#include "driver/daqmx_status.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace aoquad::host {
namespace {

// The software-timed write's limit; a single scan is written at once.
constexpr float64 kLevelsTimeoutSeconds = 10.0;

// Room for a task's name: "aoquad_<number>_schedule_<number>" at the most.
constexpr std::size_t kTaskNameSize = 64;

// "a, b, c, d": the levels of a set, the first eight of a longer one.
struct LevelsText {
    char text[512];
};

// Returned by value, so the text lives until the end of the caller's full expression; writeLevels
// uses it only within the call that reports the write.
LevelsText levelsText(const float64 *levels, std::int32_t count)
{
    LevelsText line{};
    std::size_t used = 0;
    for (std::int32_t c = 0; c < count && c < 8; ++c) {
        const int n = std::snprintf(line.text + used, sizeof line.text - used, "%s%s",
                                    c > 0 ? ", " : "", exactNumber(levels[c]).text);
        // A negative result from snprintf counts as nothing written, so that it cannot move the
        // position backwards.
        used += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    // Ten levels give the first eight, then ", ... (10 levels)".
    if (count > 8)
        std::snprintf(line.text + used, sizeof line.text - used, ", ... (%d levels)",
                      static_cast<int>(count));
    return line;
}

// What explainReserved gathers: the chassis of these outputs, and the
// channels of others of this process that play on one of them.
struct Sharing {
    const driver::Binding *binding;
    const ChannelList *mine;
    // One row for each device of `mine`, at the same index; a chassis repeats when several of its
    // modules are in the list.
    char (*chassis)[kDeviceSize];
    char names[1024];
};

bool sameDevice(const char *a, const char *b)
{
    // Device names are told apart without regard to case, as the driver does.
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // The loop ends at the shorter name, so this is true only when both ended together: "Dev1" and
    // "Dev10" stop at the end of the first against '0', and differ.
    return *a == *b;
}

bool sharesADevice(const ChannelList &a, const ChannelList &b)
{
    for (std::int32_t i = 0; i < a.deviceCount; ++i)
        for (std::int32_t j = 0; j < b.deviceCount; ++j)
            if (sameDevice(a.devices[i], b.devices[j]))
                return true;
    return false;
}

// Passed through the visitor's untyped context pointer, since a lambda with captures could not
// become a plain function pointer.
struct ModuleWanted {
    const driver::Binding *binding;
    const ChannelList *mine;
};

// Wider than sharesADevice: going by the name pattern, cDAQ1Mod1 and cDAQ1Mod3 are different
// devices but both give cDAQ1, and so count as sharing.
bool sharesChassis(const driver::Binding &binding, const ChannelList &list,
                   const char (*chassis)[kDeviceSize], std::int32_t count)
{
    for (std::int32_t d = 0; d < list.deviceCount; ++d) {
        char theirs[kDeviceSize];
        chassisOf(binding, list.devices[d], theirs);
        for (std::int32_t c = 0; c < count; ++c)
            if (std::strcmp(theirs, chassis[c]) == 0)
                return true;
    }
    return false;
}

}  // namespace

// channels_ is built from list_, this handle's own copy, and not from the parameter. Members are
// initialised in the order of their declaration, so list_ must stay declared before channels_.
Outputs::Outputs(std::uint64_t number, const ChannelList &channels, float64 minVolts,
                 float64 maxVolts) noexcept
    : number_(number),
      list_(channels),
      channels_{list_.given, list_.count, minVolts, maxVolts},
      player_(*this)
{
}

bool Outputs::open(Outcome &out) const
{
    if (!player_.closed())
        return true;
    out.own(AOQUAD_ERROR_INVALID_HANDLE, "The outputs were closed");
    return false;
}

// The caller must hold levels_, as set and setZero do. `levels` holds one value for each channel,
// in the order of the list.
bool Outputs::writeLevels(const driver::Binding &binding, const float64 *levels,
                          const char *doing, Outcome &out)
{
    const driver::Api &api = binding.api;
    if (levelsTask_ == nullptr) {
        char name[kTaskNameSize];
        std::snprintf(name, sizeof name, "aoquad_%" PRIu64 "_levels", number_);
        // The start is tried only if the creation succeeded. A failed creation can still leave
        // levelsTask_ set, so both failures go through the same clearing.
        const bool ready =
            player::createOutputTask(binding, name, channels_, levelsTask_, out) &&
            !out.driver(binding, api.DAQmxStartTask(levelsTask_),
                        "Starting the software-timed task (DAQmxStartTask)");
        if (!ready) {
            clearLevelsTask(binding, out);
            return false;
        }
    }
    if (out.driver(binding,
                   api.DAQmxWriteAnalogF64(levelsTask_, 1, 1, kLevelsTimeoutSeconds,
                                           DAQmx_Val_GroupByScanNumber, levels, nullptr, nullptr),
                   "%s %s V (DAQmxWriteAnalogF64)", doing,
                   levelsText(levels, list_.count).text)) {
        // Dropping the task after a failed write makes the next write create a fresh one instead
        // of reusing one in an unknown state.
        clearLevelsTask(binding, out);
        return false;
    }
    return true;
}

// A first set normally goes round twice: the first pass finds no task and takes the modules from
// the others, the second makes the task and writes. With a task already there, one pass is enough.
void Outputs::set(const driver::Binding &binding, const float64 *levels, Outcome &out)
{
    // Kept across passes, so that waiting for a playback to end does not make the call take the
    // modules again.
    bool modulesTaken = false;
    for (;;) {
        bool takeModules = false;
        {
            // Under levels_, so that no start claims the player between the
            // look and the write.
            ScopedLock hold(levels_);
            if (player_.idleNow("Setting the outputs", out)) {
                // A set with a task of its own writes at once; one that makes
                // its task first takes the modules from the other handles'.
                if (levelsTask_ != nullptr || modulesTaken) {
                    writeLevels(binding, levels, "Setting the outputs to", out);
                    return;
                }
                takeModules = true;
            } else if (out.failed()) {
                return;
            }
        }
        // Both the taking and the wait below run with levels_ released. Two handles taking from
        // each other while holding their own locks would deadlock, and an ending playback needs
        // levels_ for its 0 V.
        if (takeModules) {
            takeModulesFromOthers(binding);
            modulesTaken = true;
            continue;
        }
        // A playback an abort left ending sets 0 V through levels_ too.
        player_.awaitEnding();
    }
}

void Outputs::takeModulesFromOthers(const driver::Binding &binding)
{
    ModuleWanted wanted{&binding, &list_};
    visitOtherOutputs(
        this,
        [](Outputs &other, void *context) {
            const ModuleWanted &w = *static_cast<const ModuleWanted *>(context);
            if (sharesADevice(*w.mine, other.channels()))
                other.yieldLevelsTask(*w.binding);
        },
        &wanted);
}

void Outputs::yieldLevelsTask(const driver::Binding &binding)
{
    // Its failure is this handle's next set's to meet: the task is gone
    // from here either way.
    Outcome ignored;
    // This is the other handle's lock, taken from the thread of the one that wants the module; a
    // write in progress there finishes first.
    ScopedLock hold(levels_);
    clearLevelsTask(binding, ignored);
}

bool Outputs::freeModule(const driver::Binding &binding, Outcome &out)
{
    // Comes before the lock for the same reason as in set. The result also reflects a failure that
    // was already in `out`.
    takeModulesFromOthers(binding);
    ScopedLock hold(levels_);
    clearLevelsTask(binding, out);
    return !out.failed();
}

// Unlike set, it neither asks whether the player is idle nor takes modules from other handles. It
// may create the levels task, which then stays for later sets.
bool Outputs::setZero(const driver::Binding &binding, Outcome &out)
{
    float64 zeros[kMostChannels] = {};
    ScopedLock hold(levels_);
    return writeLevels(binding, zeros, "Setting the outputs to 0 V after the playback:", out);
}

// plan.name points into `name`, so the caller must keep `name` alive as long as the plan is used.
void Outputs::prepare(const char *kind, TaskName &name, player::TaskPlan &plan,
                      player::PlaybackSettings &settings)
{
    ScopedLock hold(settingsLock_);
    // One counter serves all kinds, so names do not repeat within a handle: for handle 3, a play
    // and then a stream give aoquad_3_play_1 and aoquad_3_stream_2. The settings are copied under
    // the same lock, so a playback gets one consistent set.
    std::snprintf(name.text, sizeof name.text, "aoquad_%" PRIu64 "_%s_%" PRIu64, number_, kind,
                  ++playbacks_);
    plan.name = name.text;
    plan.channels = channels_;
    settings = settings_;
}

void Outputs::start(const driver::Binding &binding, const char *operation,
                    const player::Signal &signal, bool untilEnd, Outcome &out)
{
    TaskName name;
    player::TaskPlan plan;
    player::PlaybackSettings settings;
    prepare(signal.loop ? "loop" : "play", name, plan, settings);
    player::OwnFinal own;
    player_.start(binding, plan, operation, signal, settings, out, untilEnd ? &own : nullptr);
    // Must follow the start directly: the wait below replaces `out`, and a failed start returns
    // without waiting.
    explainReserved(binding, out);
    if (untilEnd && !out.failed()) {
        // Its own playback's status, which carries the start's warnings
        // too; not that of one another thread started after it.
        out = Outcome{};
        player_.waitOwn(own, out);
    }
}

void Outputs::beginStream(const driver::Binding &binding, const char *operation, float64 rate,
                          std::int32_t bufferScans, Outcome &out)
{
    TaskName name;
    player::TaskPlan plan;
    player::PlaybackSettings settings;
    prepare("stream", name, plan, settings);
    player_.beginStream(binding, plan, operation, rate, bufferScans, settings, out);
    explainReserved(binding, out);
}

void Outputs::writeStream(const driver::Binding &binding, const player::StreamScans &scans,
                          std::int32_t &taken, Outcome &out)
{
    // Set before the check, so that a closed handle reports no scans taken.
    taken = 0;
    if (open(out))
        player_.writeStream(binding, channels_, scans, taken, out);
    explainReserved(binding, out);
}

void Outputs::endStream(const driver::Binding &binding, Outcome &out)
{
    if (open(out))
        player_.endStream(binding, out);
}

void Outputs::beginSchedule(const driver::Binding &binding, const char *operation, float64 rate,
                            std::int32_t bufferScans, Outcome &out)
{
    TaskName name;
    player::TaskPlan plan;
    player::PlaybackSettings settings;
    prepare("schedule", name, plan, settings);
    player_.beginSchedule(binding, plan, operation, rate, bufferScans, settings, out);
    explainReserved(binding, out);
}

void Outputs::addSegment(const player::SegmentArrays &segment, std::int64_t &index, Outcome &out)
{
    // -1 stands for no segment and is what the caller sees if the handle is closed.
    index = -1;
    if (open(out))
        player_.addSegment(channels_, segment, index, out);
}

void Outputs::startSchedule(const driver::Binding &binding, Outcome &out)
{
    if (open(out))
        player_.startSchedule(binding, out);
    explainReserved(binding, out);
}

void Outputs::endSchedule(const driver::Binding &binding, Outcome &out)
{
    if (open(out))
        player_.endSchedule(binding, out);
}

void Outputs::abort(const driver::Binding &binding, Outcome &out)
{
    if (open(out))
        player_.abort(binding, out);
}

void Outputs::close(const driver::Binding &binding, Outcome &out)
{
    // When the player's close returns false, the levels task is left alone, and open adds the
    // invalid-handle error if the player is closed.
    if (!player_.close(binding, out)) {
        open(out);
        return;
    }
    // Clearing after the player's close also removes a levels task that a playback's final 0 V
    // created.
    ScopedLock hold(levels_);
    clearLevelsTask(binding, out);
}

void Outputs::clearLevelsTask(const driver::Binding &binding, Outcome &out)
{
    if (levelsTask_ == nullptr)
        return;
    player::stopAndClearTask(binding, levelsTask_, out);
    // Forgotten whatever the stop and clear gave, so the next write makes a new task and the old
    // handle is not used again.
    levelsTask_ = nullptr;
}

// Leaves any other status untouched, so callers can run it after each operation without checking
// the result first.
void Outputs::explainReserved(const driver::Binding &binding, Outcome &out) const
{
    if (out.status != DAQMX_STATUS_RESOURCE_RESERVED)
        return;
    char chassis[kMostChannels][kDeviceSize];
    for (std::int32_t d = 0; d < list_.deviceCount; ++d)
        chassisOf(binding, list_.devices[d], chassis[d]);
    Sharing sharing{&binding, &list_, chassis, ""};
    visitOtherOutputs(
        this,
        [](Outputs &other, void *context) {
            Sharing &s = *static_cast<Sharing *>(context);
            // A handle that holds just a levels task is not listed; it has to be playing.
            if (!other.playing() ||
                !sharesChassis(*s.binding, other.channels(), s.chassis, s.mine->deviceCount))
                return;
            // Appends at the current end, giving "a; b" for two handles. Once the buffer is full,
            // snprintf has room for the terminator alone, and further names are cut off.
            const std::size_t used = std::strlen(s.names);
            std::snprintf(s.names + used, sizeof s.names - used, "%s%s", used > 0 ? "; " : "",
                          other.channels().names);
        },
        &sharing);
    // After the driver's text, which stays as it came.
    const std::size_t used = std::strlen(out.text);
    // Without a name found, the text stays general, since the holder may be outside this process.
    if (sharing.names[0] != '\0')
        std::snprintf(out.text + used, sizeof out.text - used,
                      "\nA chassis plays one sample-clock-timed output task at a time, and other "
                      "outputs of this process play on it: %.1000s. Channels that must play "
                      "together belong in one list.",
                      sharing.names);
    else
        std::snprintf(out.text + used, sizeof out.text - used,
                      "\nThe module or its chassis is in use by another task: a chassis plays one "
                      "sample-clock-timed output task at a time.");
}

}  // namespace aoquad::host
