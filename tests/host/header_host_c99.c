/* The program hosts' header as strict C99, in a host with a main of its
 * own: it declares no main, and its codes are distinct and never a
 * driver's (those lie between -209999 and 209999). */
#include "aoquad_host.h"

typedef char int64_is_64_bits[sizeof(int64) == 8 ? 1 : -1];
typedef char codes_are_not_the_drivers[AOQUAD_ERROR_INVALID_ARGUMENT < -209999 &&
                                               AOQUAD_ERROR_ABORTED < -209999
                                           ? 1
                                           : -1];

int main(void)
{
    aoquad_outputs *outputs = 0;
    (void)outputs;
    return 0;
}
