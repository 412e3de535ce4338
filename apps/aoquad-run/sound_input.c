/*
 * Reads the bytes of a sound from a regular file or a pipe through the one descriptor held in
 * SoundInput. Opening classifies that descriptor with fstat, and the seekable flag then picks the
 * path: a regular file is read directly and skipped with lseek, while anything else waits for
 * bytes between looks at the stop and give-up flags. Sequential reads and skips share the
 * descriptor's position, whereas readInputAt takes its own offset. Failures are worded by
 * inputFailed, so the message names the input.
 */
#if !defined(_WIN32) && !defined(_POSIX_C_SOURCE)
#define _POSIX_C_SOURCE 200809L /* poll, fstat */
#endif
#include "sound_input.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#define read _read
#define open _open
#define close _close
#define lseek _lseeki64
#else
#include <poll.h>
#include <unistd.h>
#endif

#ifndef O_BINARY
#define O_BINARY 0
#endif

/* How long a read of a pipe waits before it looks at the stop request. */
enum { kWaitMilliseconds = 50 };

int inputFailed(char *error, size_t size, const SoundInput *input, const char *reason)
{
    snprintf(error, size, "%s: %s", input->name, reason);
    return -1;
}

int openInput(SoundInput *input, const char *path, const volatile sig_atomic_t *stop,
              char *error, size_t size)
{
    /* Clears giveUp too, so a caller sets it after opening. With ownsFd at 0, closeInput after a
       failed open closes nothing. */
    memset(input, 0, sizeof *input);
    input->stop = stop;
    input->size = -1;
    if (strcmp(path, "-") == 0) {
        input->name = "standard input";
        input->fd = 0;
#if defined(_WIN32)
        /* The runtime opens it in text mode: a 0x1A byte would end the
         * stream and CR LF would become LF. */
        _setmode(0, _O_BINARY);
#endif
    } else {
        input->name = path;
        /* Opening a named pipe waits for its writer; a signal ends the wait. */
        do
            input->fd = open(path, O_RDONLY | O_BINARY);
        while (input->fd < 0 && errno == EINTR && !*stop);
        if (input->fd < 0)
            return inputFailed(error, size, input, strerror(errno));
        /* Set only for a descriptor opened here: closeInput leaves standard input open. */
        input->ownsFd = 1;
    }
    struct stat status;
    if (fstat(input->fd, &status) != 0) {
        inputFailed(error, size, input, strerror(errno));
        closeInput(input);
        return -1;
    }
    if (S_ISDIR(status.st_mode)) {
        inputFailed(error, size, input, "is a directory");
        closeInput(input);
        return -1;
    }
    /* Goes by the descriptor, not the path: standard input redirected from a file becomes seekable
       as well. */
    if (S_ISREG(status.st_mode)) {
        input->seekable = 1;
        input->size = (int64_t)status.st_size;
    }
    return 0;
}

/* Waits until the descriptor has bytes or has ended; 0 when stopped first. */
static int awaitBytes(SoundInput *input)
{
#if defined(_WIN32)
    return !*input->stop;
#else
    struct pollfd wanted = {input->fd, POLLIN, 0};
    while (!*input->stop && !input->gaveUp) {
        const int ready = poll(&wanted, 1, kWaitMilliseconds);
        /* A hang-up or an error also makes poll return a positive count; the read that follows
           then reports the end or the reason. */
        if (ready > 0)
            return 1;
        if (ready < 0 && errno != EINTR)
            return 1; /* the read says why */
        /* Asked only after a whole slice without bytes, not after a signal cut the slice short.
           gaveUp stays set, so later reads return 0 at once. */
        if (ready == 0 && input->giveUp != NULL && input->giveUp(input->context))
            input->gaveUp = 1;
    }
    return 0;
#endif
}

int64_t readInput(SoundInput *input, void *buffer, size_t n, char *error, size_t size)
{
    unsigned char *to = buffer;
    size_t done = 0;
    while (done < n && !*input->stop && !input->gaveUp) {
        if (!input->seekable && !awaitBytes(input))
            break;
        /* At most 1 GiB a call, which fits the unsigned count passed to read and the int that
           _read returns. */
        const size_t want = n - done < (1u << 30) ? n - done : (1u << 30);
        const int64_t got = (int64_t)read(input->fd, to + done, (unsigned)want);
        if (got == 0)
            break;
        if (got < 0) {
            /* Goes back through the loop's condition, so a signal that set *stop ends the read
               with the bytes so far. */
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return inputFailed(error, size, input, strerror(errno));
        }
        done += (size_t)got;
    }
    return (int64_t)done;
}

int skipInput(SoundInput *input, int64_t n, char *error, size_t size)
{
    if (input->seekable) {
        /* lseek moves past the end without an error, so the old position decides. At 100 in a file
           of 150 bytes, skipping 50 returns 0 and skipping 60 returns 1. */
        const int64_t at = (int64_t)lseek(input->fd, 0, SEEK_CUR);
        if (at < 0 || lseek(input->fd, n, SEEK_CUR) < 0)
            return inputFailed(error, size, input, strerror(errno));
        return at + n > input->size;
    }
    unsigned char scratch[4096];
    while (n > 0) {
        const size_t want = n < (int64_t)sizeof scratch ? (size_t)n : sizeof scratch;
        const int64_t got = readInput(input, scratch, want, error, size);
        if (got < 0)
            return -1;
        /* A stop or a give-up cuts the read short as well, and also returns 1. */
        if (got < (int64_t)want)
            return 1;
        n -= got;
    }
    return 0;
}

int64_t readInputAt(const SoundInput *input, void *buffer, size_t n, int64_t offset,
                    char *error, size_t size)
{
    unsigned char *to = buffer;
    size_t done = 0;
    while (done < n) {
        const size_t want = n - done < (1u << 30) ? n - done : (1u << 30);
        /* Recomputed from done on each turn, so a short read continues where it ended and an
           interrupted one repeats the same offset. */
        const int64_t at = offset + (int64_t)done;
#if defined(_WIN32)
        /* A synchronous handle reads at the overlapped structure's offset. */
        OVERLAPPED where;
        memset(&where, 0, sizeof where);
        where.Offset = (DWORD)((uint64_t)at & 0xFFFFFFFFu);
        where.OffsetHigh = (DWORD)((uint64_t)at >> 32);
        DWORD got = 0;
        if (!ReadFile((HANDLE)_get_osfhandle(input->fd), to + done, (DWORD)want, &got, &where)) {
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            return inputFailed(error, size, input, "cannot be read");
        }
#else
        const ssize_t got = pread(input->fd, to + done, want, (off_t)at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return inputFailed(error, size, input, strerror(errno));
#endif
        if (got == 0)
            break;
        done += (size_t)got;
    }
    return (int64_t)done;
}

int seekInput(SoundInput *input, int64_t offset, char *error, size_t size)
{
    if (lseek(input->fd, offset, SEEK_SET) < 0)
        return inputFailed(error, size, input, strerror(errno));
    return 0;
}

void closeInput(SoundInput *input)
{
    if (input->ownsFd && input->fd >= 0)
        close(input->fd);
    /* Makes a second close harmless, even if the system has reused the number. */
    input->fd = -1;
    input->ownsFd = 0;
}
