/* A C program built against the installed package: links the library
 * directly and checks one call of each header. */
#define AOQUAD_NO_MAIN
#include <aoquad.h>
#include <aoquad_host.h>

#include <stdio.h>

int main(void)
{
    const float64 src[3] = {0.25, -0.5, 1.0};
    float64 dest[3] = {0, 0, 0};
    if (prepareSignal1Ch(dest, src, 3) != 0 || dest[0] != 0.25 || dest[1] != -0.5 ||
        dest[2] != 1.0) {
        printf("prepareSignal1Ch did not copy\n");
        return 1;
    }
    printSignal(dest, 3);
    if (aoquad_outputs_close(NULL) != AOQUAD_ERROR_INVALID_HANDLE) {
        printf("aoquad_outputs_close(NULL) is not refused\n");
        return 1;
    }
    return 0;
}
