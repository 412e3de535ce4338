/* The public header alone, as strict C99 and without AOQUAD_NO_MAIN: it
 * then declares main as well. The type sizes are the driver's. */
#include "aoquad.h"

typedef char int32_is_32_bits[sizeof(int32) == 4 ? 1 : -1];
typedef char float64_is_ieee_double[sizeof(float64) == 8 ? 1 : -1];
typedef char task_handle_is_a_pointer[sizeof(TaskHandle) == sizeof(void *) ? 1 : -1];
