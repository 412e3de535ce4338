// The library's console tests. They use the public interface only, exactly
// as a host program would.
#define AOQUAD_NO_MAIN
#include "aoquad.h"

#include "common/sample_array.h"

#include <cstddef>
#include <cstdio>

namespace {

constexpr char kSeparator[] = "___________________________________________";

// Reads one key once what was printed is on the screen: with standard output
// on a pipe or a file the prompt would otherwise stay in the buffer while
// the read blocks.
int readKeyAfterPrompt()
{
    std::fflush(stdout);
    return std::getchar();
}

struct FourChannels {
    aoquad::SampleArray channel[4];
};

// Allocates four channels of n samples, or reports that it cannot.
bool allocate(FourChannels &signal, int32 n, const char *test)
{
    for (auto &channel : signal.channel) {
        channel = aoquad::allocateSamples(static_cast<std::size_t>(n));
        if (!channel) {
            std::printf("%s: out of memory: four arrays of %d samples cannot be allocated\n",
                        test, static_cast<int>(n));
            return false;
        }
    }
    return true;
}

void listAndPlay(const FourChannels &signal, int32 nObs, float64 rate, int32 nSamplePerChannel)
{
    for (const auto &channel : signal.channel)
        printSignal(channel.get(), nObs);
    std::puts(kSeparator);
    std::puts("Trying to send data to the CNA");
    const int32 resPlay =
        aoquad_play_4ch(signal.channel[0].get(), signal.channel[1].get(),
                        signal.channel[2].get(), signal.channel[3].get(), nObs, rate,
                        nSamplePerChannel);
    std::printf("resPlay: %6i\n", static_cast<int>(resPlay));
    std::puts(kSeparator);
}

}  // namespace

extern "C" {

int32 testSignal(void)
{
    constexpr int32 nObs = 10;
    static const float64 values[4][nObs] = {
        {0.01, 0.02, 0.03, 0.04, 0.01, 0.02, 0.03, 0.04, 0.01, 0.02},
        {0.01, 0.02, 0.03, 0.04, 0.01, 0.02, 0.03, 0.04, 0.01, 0.02},
        {0.01, 0.02, 0.03, 0.04, 0.01, 0.02, 0.03, 0.01, 0.02, 0.03},
        {0.01, 0.02, 0.03, 0.04, 0.01, 0.02, 0.03, 0.04, 0.01, 0.01},
    };
    FourChannels signal;
    if (!allocate(signal, nObs, "testSignal"))
        return 1;
    for (int c = 0; c < 4; ++c)
        prepareSignal1Ch(signal.channel[c].get(), values[c], nObs);
    listAndPlay(signal, nObs, 10.0, nObs);
    return 0;
}

int32 testSinus(void)
{
    constexpr int32 nObs = 6000000;
    constexpr float64 rate = 100000.0;
    // Phase 1.5707963 is pi/2 to eight digits, as the test has always used.
    static const float64 sines[4][2] = {
        {0.25, 0.0}, {0.5, 1.5707963}, {1.0, 1.5707963}, {2.0, 1.5707963}};
    FourChannels signal;
    if (!allocate(signal, nObs, "testSinus"))
        return 1;
    for (int c = 0; c < 4; ++c)
        mySinus(signal.channel[c].get(), nObs, rate, sines[c][0], 0.05, sines[c][1]);
    listAndPlay(signal, nObs, rate, 2000000);
    return 0;
}

int32 testPTP(void)
{
    float64 levels[4] = {0.0, 0.0, 0.0, 0.0};
    TaskHandle taskHandle = aoquad_play_4ch_init_ptp(10.0, levels);
    bool taskOpen = taskHandle != nullptr;
    std::printf("checking >>> %s\n", "initialization done... taskHandle is defined now. ");
    int loop = 1;
    while (loop == 1) {
        std::puts(kSeparator);
        std::puts("Continue: yes (* \\ n), no (n) ? ");
        const int answer = readKeyAfterPrompt();
        std::printf("\n");
        // The end of input ends the loop as "n" does, so it never spins.
        if (answer == 'n' || answer == EOF) {
            loop = 0;
        } else {
            std::printf("Send a pulse: yes (y), no (* \\ y) ? ");
            const int pulse = readKeyAfterPrompt();
            std::printf("\n");
            const float64 level = pulse == 'y' ? 0.1 : 0.0;
            for (auto &l : levels)
                l = level;
            // A failed write has already cleared the task.
            if (aoquad_play_4ch_ptp(taskHandle, levels) != 0)
                taskOpen = false;
        }
        std::puts(kSeparator);
    }
    // The task is this routine's own, so no host could close it later; the
    // outputs keep the last levels written once it is cleared.
    if (taskOpen)
        aoquad_play_4ch_stop_ptp(taskHandle);
    return 0;
}

}  // extern "C"
