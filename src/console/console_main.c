/* The library's exported main: the interactive pulse test. Written in C,
 * where a function named main in a library is an ordinary function. */
#include "aoquad.h"

int main(void)
{
    testPTP();
    return 0;
}
