// The calling thread's last error: a status and its text, kept per thread
// so that a host asks for it after a failed call, for any number of
// threads, each record freed when its thread ends. The same interface on
// every system. On Windows a fiber-local slot whose callback frees the
// record at the thread's exit (thread_local in the DLL would go through
// emulated TLS and the threading runtime, whose data for each thread
// outlives the DLL's unload); the callback is in the DLL, so the first
// record pins the DLL for the rest of the process. Elsewhere thread_local,
// whose storage the C library frees at the thread's exit.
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

// Keeps `status` and `text` (null: empty) for the calling thread. A longer
// text is cut at a character boundary to fit.
void setThreadError(std::int32_t status, const char *text) noexcept;

// The calling thread's record: status 0 and an empty text when it has none.
void getThreadError(ThreadError &error) noexcept;

// Forgets the calling thread's record (and frees it on Windows).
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
