#include "generation_threads.h"

#include <new>

namespace daqmxsim {

GenerationThread &GenerationThreads::add()
{
    GenerationThread &entry = entries_.emplace_back();
    entry.number = ++started_;
    return entry;
}

void GenerationThreads::remove_last() { entries_.pop_back(); }

void GenerationThreads::finish(GenerationThread &self)
{
    if (settling_ > 0) {
        self.state = GenerationThread::State::Ended;
        return;
    }
    // Destroying a std::thread that is still joinable terminates the process, so the detach must
    // come before the erase.
    self.thread.detach();
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        if (&*entry == &self) {
            entries_.erase(entry);
            return;
        }
    }
}

void GenerationThreads::settle(std::unique_lock<std::mutex> &held, std::condition_variable &changed,
                               std::uint64_t task)
{
    // Threads started during the wait get higher numbers and so cannot prolong it.
    const std::uint64_t last = started_;
    ++settling_;
    const std::thread::id self = std::this_thread::get_id();
    changed.wait(held, [&] {
        for (const GenerationThread &entry : entries_)
            if (entry.number <= last && (task == 0 || entry.task == task) &&
                (entry.state == GenerationThread::State::Running ||
                 (entry.state == GenerationThread::State::InEveryN && entry.thread.get_id() != self)))
                return false;
        return true;
    });
    // An ended thread set its state as its last act under the lock, which
    // this thread holds again: joining it does not wait for the lock.
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        // Joins Ended entries of other tasks too.
        if (entry->state == GenerationThread::State::Ended) {
            entry->thread.join();
            entry = entries_.erase(entry);
        } else {
            ++entry;
        }
    }
    --settling_;
}

void GenerationThreads::forget_after_fork()
{
    // The parent's thread objects are overwritten, not destroyed: a
    // joinable one's destructor would end the process, and joining or
    // detaching a thread that is not in this process is undefined.
    for (GenerationThread &entry : entries_)
        new (&entry.thread) std::thread();
    entries_.clear();
    settling_ = 0;  // no settle of the parent's goes on here either
}

}  // namespace daqmxsim
