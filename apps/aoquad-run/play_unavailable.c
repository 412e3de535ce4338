/* aoquad-run play in builds without libsndfile. */
#include "play.h"

#include <stdio.h>

int runPlay(int argc, char **argv, FunctionFinder find)
{
    (void)argc;
    (void)argv;
    (void)find;
    fprintf(stderr, "aoquad-run: play is not available in this build (built without libsndfile)\n");
    return 1;
}
