// Runs library calls against the simulated chassis, in this process, with
// standard input scripted and standard output and the driver trace captured.
#ifndef AOQUAD_TEST_SIMULATED_CHASSIS_H
#define AOQUAD_TEST_SIMULATED_CHASSIS_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class SimulatedChassis : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs `call` with `input` as standard input; returns what it printed.
    std::string run(const std::function<void()> &call, const std::string &input = "");
    // What the last run left unread of its input.
    const std::string &unreadInput() const { return unread_; }
    // The trace lines written so far.
    std::vector<std::string> traceLines() const;
    std::string trace() const;
    // Installs fault rules; fails the test if the simulator refuses them.
    void failWith(const char *rules);
    // The four levels the outputs hold now.
    std::vector<double> outputs() const;
    int liveTasks() const;

private:
    std::string tracePath_;
    std::string inputPath_;
    std::string unread_;
};

// Shortest text of a double, as the trace writes it.
std::string traceNumber(double value);
// Lines of `text` that start with `prefix`.
std::vector<std::string> linesStartingWith(const std::vector<std::string> &lines,
                                           const std::string &prefix);

#endif
