/* Fills ten samples of a 1 Hz sine sampled at 10 Hz with the library's
 * mySinus and lists them with printSignal. A program with a main of its
 * own defines AOQUAD_NO_MAIN before it includes aoquad.h. */
#define AOQUAD_NO_MAIN
#include "aoquad.h"

int main(void)
{
    float64 wave[10];
    mySinus(wave, 10, 10.0, 1.0, 0.5, 0.0);  /* rate, frequency, amplitude (V), phase */
    printSignal(wave, 10);
    return 0;
}
