/* Bytes of a sound from a file or a pipe. Reading a pipe waits in short
 * slices, so that a stop request is seen within 50 ms even while the
 * writer sends nothing. */
#ifndef AOQUAD_RUN_SOUND_INPUT_H
#define AOQUAD_RUN_SOUND_INPUT_H

#include <signal.h>
#include <stddef.h>
#include <stdint.h>

typedef struct SoundInput {
    int fd;
    int ownsFd;
    int seekable;     /* a regular file: it can be read twice */
    int64_t size;     /* bytes of a regular file; -1 otherwise */
    const char *name; /* for messages: the path, or "standard input" for "-" */
    const volatile sig_atomic_t *stop;
    /* Asked every 50 ms while a pipe sends nothing; once it returns non-zero
     * (gaveUp), reads return what they have. */
    int (*giveUp)(void *context);
    void *context;
    int gaveUp;
} SoundInput;

/* Opens `path` ("-": standard input). Returns 0, or -1 with the reason in
 * `error`. */
int openInput(SoundInput *input, const char *path, const volatile sig_atomic_t *stop,
              char *error, size_t size);

/* Reads n bytes, fewer only at the end of the stream, once *stop is
 * non-zero or once giveUp has said so. Returns the count, or -1 with the reason in `error`. */
int64_t readInput(SoundInput *input, void *buffer, size_t n, char *error, size_t size);

/* Reads and drops n bytes. Returns 0, 1 when the stream ended first, -1 on
 * an error. */
int skipInput(SoundInput *input, int64_t n, char *error, size_t size);

/* Reads up to n bytes of a regular file from `offset` on, without moving
 * its reading position: several threads may read at once. Returns the
 * count (fewer only at the end of the file), or -1 with the reason in
 * `error`. */
int64_t readInputAt(const SoundInput *input, void *buffer, size_t n, int64_t offset,
                    char *error, size_t size);

/* Moves a regular file's reading position to `offset`. */
int seekInput(SoundInput *input, int64_t offset, char *error, size_t size);

void closeInput(SoundInput *input);

/* Writes "<the input's name>: <reason>" into `error`; returns -1. */
int inputFailed(char *error, size_t size, const SoundInput *input, const char *reason);

#endif
