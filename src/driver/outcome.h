// What an operation of the host interface came to: the first error, else
// the first warning, with one line of what the library was doing and the
// driver's text; and the calling thread's copy of it for aoquad_last_error.
#ifndef AOQUAD_DRIVER_OUTCOME_H
#define AOQUAD_DRIVER_OUTCOME_H

#include "common/thread_error.h"
#include "driver_binding.h"

#include <cstddef>

namespace aoquad {

// As long as the calling thread's record keeps.
inline constexpr std::size_t kTextSize = kThreadErrorTextSize;

struct Outcome {
    int32 status = 0;
    char text[kTextSize] = "";
    // The text starts with the operation that made the call: the function
    // that reports it later (a wait) does not put its own name in front.
    bool named = false;

    bool failed() const { return status < 0; }

    // Records the status of a driver call made while `doing` (printf-style),
    // fetching the driver's text on this thread. An error replaces a
    // warning; nothing replaces an error. Returns true for an error.
    [[gnu::format(printf, 4, 5)]] bool driver(const driver::Binding &binding, int32 status,
                                              const char *doing, ...);
    // Records one of the library's own codes with its line of text, under
    // the same rule.
    [[gnu::format(printf, 3, 4)]] void own(int32 code, const char *what, ...);
    // Takes `other` under the same rule.
    void merge(const Outcome &other);
    // Puts "<operation>: " in front of the text, once, when there is a
    // status to report.
    void name(const char *operation);
};

// Hands `outcome` to the calling thread's last error (common/thread_error.h)
// when it is not a plain success, and returns its status.
int32 report(const Outcome &outcome);

// Copies `from` into the host's buffer of `size` bytes, cut short safely.
void copyText(char *to, int32 size, const char *from);
// As copyText for a function that returns text: a text too long for the
// buffer is cut, terminated and the invalid-argument code, naming `what`;
// so is a NULL or empty buffer.
void copyTextChecked(char *to, int32 size, const char *from, const char *what, Outcome &out);

}  // namespace aoquad

#endif
