/* aoquad-run's standard output: written line by line, and shown as UTF-8 in
 * a Windows console. */
#ifndef AOQUAD_RUN_CONSOLE_OUTPUT_H
#define AOQUAD_RUN_CONSOLE_OUTPUT_H

/* Call first, before anything is printed. Each line then reaches the file
 * or pipe as it ends, so that a routine interrupted by a signal leaves all
 * it had printed (the library prints through the same stream). On Windows
 * the console's output code page is UTF-8 until the program ends (the
 * library's texts and paths are UTF-8), then the old one again. */
void setUpConsoleOutput(void);

#endif
