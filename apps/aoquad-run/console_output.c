/* Line-buffered standard output, and a UTF-8 console on Windows. */
#include "console_output.h"

#include <stdio.h>
#include <stdlib.h>

#if defined(_WIN32)
#include <windows.h>

/* The console's code page before the program set UTF-8; 0 when it did not. */
static UINT previousCodePage;

static void restoreCodePage(void)
{
    if (previousCodePage != 0)
        SetConsoleOutputCP(previousCodePage);
}

/* Ctrl+C or a closed window end the process without its exit handlers;
 * the console keeps its code page, so give it back first. FALSE: the next
 * handler (play's, or the default that ends the process) still runs. */
static BOOL WINAPI restoreOnBreak(DWORD event)
{
    (void)event;
    restoreCodePage();
    return FALSE;
}

static void useUtf8Console(void)
{
    const UINT current = GetConsoleOutputCP(); /* 0 without a console */
    if (current == 0 || current == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8))
        return;
    previousCodePage = current;
    atexit(restoreCodePage);
    SetConsoleCtrlHandler(restoreOnBreak, TRUE);
}

#endif

void setUpConsoleOutput(void)
{
#if defined(_WIN32)
    /* The Windows C runtime takes _IOLBF for full buffering; without a
     * buffer each printf still reaches the file in one write. */
    setvbuf(stdout, NULL, _IONBF, 0);
    useUtf8Console();
#else
    setvbuf(stdout, NULL, _IOLBF, BUFSIZ);
#endif
}
