// The records behind the calling thread's last error on Windows: a fixed
// table under a Mutex, keyed by a thread's id together with its creation
// time, because Windows reuses the id of a thread that ended and the new
// thread must not see the old one's record. Portable, so that its rules are
// tested on every system.
#ifndef AOQUAD_THREAD_ERROR_TABLE_H
#define AOQUAD_THREAD_ERROR_TABLE_H

#include "common/mutex.h"
#include "common/thread_error.h"

#include <cstddef>
#include <cstdint>

namespace aoquad {

struct ThreadKey {
    std::uint64_t id;
    std::uint64_t birth;  // creation time; two threads with one id differ in it

    bool operator==(const ThreadKey &other) const { return id == other.id && birth == other.birth; }
};

// Holds records for `Capacity` threads at once; constant-initialised, so it
// may be a static.
template <std::size_t Capacity>
class ThreadErrorTable {
public:
    constexpr ThreadErrorTable() noexcept = default;
    ThreadErrorTable(const ThreadErrorTable &) = delete;
    ThreadErrorTable &operator=(const ThreadErrorTable &) = delete;

    // Keeps the record in the thread's place, else in a free one, else in
    // the one stored longest ago.
    void set(ThreadKey key, std::int32_t status, const char *text) noexcept
    {
        ScopedLock lock(mutex_);
        Entry *place = find(key);
        if (place == nullptr) {
            place = &entries_[0];
            for (Entry &entry : entries_)
                if (entry.stored < place->stored)
                    place = &entry;
        }
        place->key = key;
        place->stored = ++storeCount_;
        place->error.status = status;
        copyErrorText(place->error.text, text);
    }

    void get(ThreadKey key, ThreadError &error) noexcept
    {
        ScopedLock lock(mutex_);
        const Entry *entry = find(key);
        error.status = entry != nullptr ? entry->error.status : 0;
        copyErrorText(error.text, entry != nullptr ? entry->error.text : "");
    }

    void clear(ThreadKey key) noexcept
    {
        ScopedLock lock(mutex_);
        if (Entry *entry = find(key))
            entry->stored = 0;
    }

private:
    struct Entry {
        ThreadKey key;
        std::uint64_t stored;  // when it was stored, counted in stores; 0: free
        ThreadError error;
    };

    Entry *find(ThreadKey key) noexcept
    {
        for (Entry &entry : entries_)
            if (entry.stored != 0 && entry.key == key)
                return &entry;
        return nullptr;
    }

    Mutex mutex_;
    std::uint64_t storeCount_ = 0;
    Entry entries_[Capacity] = {};
};

}  // namespace aoquad

#endif
