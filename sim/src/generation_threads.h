// The threads that run the generations. A clear or a reset returns only
// once the threads of the generations it ended have finished, so that a
// program that exits right after it has no thread of ours left to tear
// down, which wine's process exit does not always survive. A thread that
// ends while nobody waits for it detaches itself. Every
// call is made with the simulator's lock held; a thread updates its own
// entry under that lock too.
#ifndef DAQMXSIM_GENERATION_THREADS_H
#define DAQMXSIM_GENERATION_THREADS_H

#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>

namespace daqmxsim {

struct GenerationThread {
    enum class State {
        Running,     // in the simulator's code
        InCallback,  // in the host's done callback, which may wait for anything
        InEveryN,    // in the host's every-N-samples callback, which the host frees after a clear
        Ended,       // past its last use of the simulator's state, for a reset to join
    };
    std::thread thread;
    State state = State::Running;
    std::uint64_t number = 0;  // in the order of starting
    std::uint64_t task = 0;    // the serial of the task it generates for
};

class GenerationThreads {
public:
    // The entry for a thread about to start. Its place in memory never
    // changes while the thread runs.
    GenerationThread &add();
    // Forgets the entry that `add` just gave, when its thread did not start.
    void remove_last();
    // Called by the thread itself as its last use of the simulator's state:
    // joined by a settle under way, detached when none is. The entry is
    // gone either way.
    void finish(GenerationThread &self);
    // Waits, releasing `held` meanwhile, until every thread started before
    // the call (for the task with serial `task` only, unless it is 0) has
    // finished or is in a done callback, and joins those that finished. A
    // thread in an every-N callback is waited for, unless it is the caller.
    // The threads waited for must be on their way to their end: their
    // generations ended or cancelled.
    void settle(std::unique_lock<std::mutex> &held, std::condition_variable &changed,
                std::uint64_t task = 0);
    // In a child process made by fork, which has none of the parent's
    // threads: forgets their entries, neither joining nor detaching them.
    void forget_after_fork();

private:
    std::list<GenerationThread> entries_;
    std::uint64_t started_ = 0;
    int settling_ = 0;  // calls waiting in settle
};

}  // namespace daqmxsim

#endif
