/* What aoquad-run says about itself and the library it runs: the usage,
 * --help and --version. */
#ifndef AOQUAD_RUN_ABOUT_H
#define AOQUAD_RUN_ABOUT_H

#include "play.h"

#include <stdio.h>

/* The command line in short, for a mistyped one. */
void printUsage(FILE *to);

/* The usage, what each routine does, the library file loaded (`library`,
 * NULL when it could not be loaded) and the driver's description from the
 * library. Returns the exit status. */
int printHelp(const char *library, FunctionFinder find);

/* "aoquad-run VERSION" and the driver the library was built for. Returns
 * the exit status: 1 when the library cannot tell. */
int printVersion(const char *library, FunctionFinder find);

#endif
