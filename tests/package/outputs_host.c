/* A program host of an installed package, as a lab program would be: it
 * opens the outputs on the build's chassis and prints what the library
 * said, for the package checks to judge:
 *   open: STATUS
 *   <the library's text, when the open failed>
 *   close: STATUS          (when it opened)
 * Exits 0 once it has printed them. */
#include <aoquad_host.h>

#include <stdio.h>

int main(void)
{
    aoquad_outputs *outputs = NULL;
    const int32 opened = aoquad_outputs_open(NULL, -10.0, 10.0, &outputs);
    printf("open: %ld\n", (long)opened);
    if (opened < 0) {
        char text[2048] = "";
        aoquad_last_error(text, (int32)sizeof text);
        printf("%s\n", text);
        return 0;
    }
    printf("close: %ld\n", (long)aoquad_outputs_close(outputs));
    return 0;
}
