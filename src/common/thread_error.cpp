#include "common/thread_error.h"

#include <cstring>

#if defined(_WIN32)
#include "common/thread_error_table.h"

#include <windows.h>
#endif

namespace aoquad {

void copyTextCut(char *to, std::size_t size, const char *text) noexcept
{
    if (text == nullptr)
        text = "";
    std::size_t n = std::strlen(text);
    if (n >= size) {
        n = size - 1;
        // Back to the start of the character that does not fit whole: the
        // byte after the cut is not a continuation byte (10xxxxxx).
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memmove(to, text, n);
    to[n] = '\0';
}

#if defined(_WIN32)

namespace {

ThreadErrorTable<kThreadErrorThreads> table;

// The creation time counts in the system's clock ticks: a thread that got
// the id of one that ended within the same tick would share its key, which
// a caller that clears its record on entry never notices.
ThreadKey callingThread() noexcept
{
    FILETIME creation{}, exit{}, kernel{}, user{};
    GetThreadTimes(GetCurrentThread(), &creation, &exit, &kernel, &user);
    return ThreadKey{GetCurrentThreadId(),
                     (static_cast<std::uint64_t>(creation.dwHighDateTime) << 32) |
                         creation.dwLowDateTime};
}

}  // namespace

void setThreadError(std::int32_t status, const char *text) noexcept
{
    table.set(callingThread(), status, text);
}

void getThreadError(ThreadError &error) noexcept { table.get(callingThread(), error); }

void clearThreadError() noexcept { table.clear(callingThread()); }

#else

namespace {

// Zero-initialised and trivial: no guard, no constructor.
thread_local ThreadError threadError;

}  // namespace

void setThreadError(std::int32_t status, const char *text) noexcept
{
    threadError.status = status;
    copyErrorText(threadError.text, text);
}

void getThreadError(ThreadError &error) noexcept
{
    error.status = threadError.status;
    copyErrorText(error.text, threadError.text);
}

void clearThreadError() noexcept
{
    threadError.status = 0;
    threadError.text[0] = '\0';
}

#endif

}  // namespace aoquad
