// The calling thread's last error: a status and its text, kept per thread
// so that a host asks for it after a failed call. The same interface on
// every system; on Windows a table of bounded size (below), since
// thread_local in the DLL would go through emulated TLS and the threading
// runtime, whose data for each thread outlives the DLL's unload.
#ifndef AOQUAD_THREAD_ERROR_H
#define AOQUAD_THREAD_ERROR_H

#include <cstddef>
#include <cstdint>

namespace aoquad {

// Room for the text, its terminating zero included.
constexpr std::size_t kThreadErrorTextSize = 4096;

struct ThreadError {
    std::int32_t status;
    char text[kThreadErrorTextSize];
};

// On Windows, how many threads' records are kept at once. A thread that
// stores a record when all are taken replaces the one stored longest ago
// (threads that ended leave theirs until then); the thread that stored
// that one then reads none.
constexpr std::size_t kThreadErrorThreads = 64;

// Keeps `status` and `text` (null: empty) for the calling thread. A longer
// text is cut at a character boundary to fit.
void setThreadError(std::int32_t status, const char *text) noexcept;

// The calling thread's record: status 0 and an empty text when it has none.
void getThreadError(ThreadError &error) noexcept;

// Forgets the calling thread's record (and frees its place on Windows).
void clearThreadError() noexcept;

// Copies `text` (null: empty) into `to` (room for `size` > 0 bytes), cut
// where needed at a UTF-8 character boundary so that the copy never ends in
// half a character.
void copyTextCut(char *to, std::size_t size, const char *text) noexcept;

// copyTextCut into a record's text.
inline void copyErrorText(char (&to)[kThreadErrorTextSize], const char *text) noexcept
{
    copyTextCut(to, kThreadErrorTextSize, text);
}

}  // namespace aoquad

#endif
