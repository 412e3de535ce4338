/* aoquad-run play: plays a sound file on the four outputs through the
 * library's host interface. */
#ifndef AOQUAD_RUN_PLAY_H
#define AOQUAD_RUN_PLAY_H

/* Returns the address of one of the library's functions by its plain name,
 * or NULL after saying on stderr why it is missing. */
typedef void *(*FunctionFinder)(const char *name);

/* Runs `play` with its own arguments (argv[0] is "play"); returns the
 * program's exit status: 0 played, 1 failed, 2 usage, 130 interrupted. */
int runPlay(int argc, char **argv, FunctionFinder find);

#endif
