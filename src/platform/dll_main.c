/* The DLL's load notification. It accepts every attach and detach and does
 * nothing else: loading and unloading aoquad.dll run nothing of ours. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reason;
    (void)reserved;
    return TRUE;
}
