// The public header alone, as C++ with -pedantic (main declared too).
#include "aoquad.h"

static_assert(sizeof(int32) == 4 && sizeof(float64) == 8 && sizeof(TaskHandle) == sizeof(void *),
              "the driver's type sizes");
