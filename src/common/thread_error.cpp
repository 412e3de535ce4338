#include "common/thread_error.h"

#include <cstring>

#if defined(_WIN32)
#include "common/module_pin.h"

#include <atomic>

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

// FLS_OUT_OF_INDEXES until the first record is stored.
std::atomic<DWORD> recordSlot{FLS_OUT_OF_INDEXES};

// Runs at the exit of each thread (or fiber) that has a record.
void WINAPI freeRecord(void *record)
{
    if (record != nullptr)
        HeapFree(GetProcessHeap(), 0, record);
}

DWORD slotToStore() noexcept
{
    DWORD current = recordSlot.load(std::memory_order_acquire);
    if (current != FLS_OUT_OF_INDEXES)
        return current;
    // An unload would leave the threads' exit calling into unmapped code.
    if (!pinThisModule())
        return FLS_OUT_OF_INDEXES;
    const DWORD made = FlsAlloc(&freeRecord);
    if (made == FLS_OUT_OF_INDEXES)
        return made;
    if (recordSlot.compare_exchange_strong(current, made, std::memory_order_acq_rel))
        return made;
    FlsFree(made);  // another thread's came first; none of ours holds a value
    return current;
}

// The calling thread's record, or null; with `make`, made if it has none
// (null only when the system refuses).
ThreadError *callingThreadsRecord(bool make) noexcept
{
    const DWORD slot = make ? slotToStore() : recordSlot.load(std::memory_order_acquire);
    if (slot == FLS_OUT_OF_INDEXES)
        return nullptr;
    auto *record = static_cast<ThreadError *>(FlsGetValue(slot));
    if (record == nullptr && make) {
        record = static_cast<ThreadError *>(
            HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(ThreadError)));
        if (record != nullptr && !FlsSetValue(slot, record)) {
            HeapFree(GetProcessHeap(), 0, record);
            record = nullptr;
        }
    }
    return record;
}

}  // namespace

void setThreadError(std::int32_t status, const char *text) noexcept
{
    if (ThreadError *record = callingThreadsRecord(true)) {
        record->status = status;
        copyErrorText(record->text, text);
    }
}

void getThreadError(ThreadError &error) noexcept
{
    const ThreadError *record = callingThreadsRecord(false);
    error.status = record != nullptr ? record->status : 0;
    copyErrorText(error.text, record != nullptr ? record->text : "");
}

void clearThreadError() noexcept
{
    if (ThreadError *record = callingThreadsRecord(false)) {
        FlsSetValue(recordSlot.load(std::memory_order_acquire), nullptr);
        freeRecord(record);
    }
}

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
