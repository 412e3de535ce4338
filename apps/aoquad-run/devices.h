/* aoquad-run devices: the devices the driver knows, one line each. */
#ifndef AOQUAD_RUN_DEVICES_H
#define AOQUAD_RUN_DEVICES_H

#include "play.h"

/* Runs `devices` with its own arguments (argv[0] is "devices", and there
 * are no others); returns the exit status: 0 listed, 1 failed, 2 usage. */
int runDevices(int argc, char **argv, FunctionFinder find);

#endif
