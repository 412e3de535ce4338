/* Loads aoquad.dll from the path it is given as Python's ctypes loads a
 * library by its path (its dependencies from its own folder and the
 * system's), opens the outputs on the build's chassis and prints what the
 * library said, for the wheel's check to judge:
 *   open: STATUS
 *   <the library's text, when the open failed>
 *   <aoquad_driver_info's text>
 * Exits 1 when the DLL or one of its functions cannot be loaded. */
#include <windows.h>

#include <stdio.h>
#include <string.h>

typedef long(__cdecl *OpenFunction)(const char *, double, double, void **);
typedef long(__cdecl *CloseFunction)(void *);
typedef long(__cdecl *TextFunction)(char *, long);

static void *function(HMODULE library, const char *name)
{
    FARPROC address = GetProcAddress(library, name);
    void *found;
    memcpy(&found, &address, sizeof found);
    if (found == NULL)
        printf("%s is missing\n", name);
    return found;
}

int main(int argc, char **argv)
{
    wchar_t path[MAX_PATH];
    if (argc != 2 || MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, path, MAX_PATH) == 0) {
        printf("usage: ctypes_style_host PATH\\aoquad.dll\n");
        return 1;
    }
    HMODULE library = LoadLibraryExW(path, NULL,
                                     LOAD_LIBRARY_SEARCH_DEFAULT_DIRS |
                                         LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR);
    if (library == NULL) {
        printf("%s cannot be loaded (Windows error %lu)\n", argv[1],
               (unsigned long)GetLastError());
        return 1;
    }
    OpenFunction open = (OpenFunction)function(library, "aoquad_outputs_open");
    CloseFunction close = (CloseFunction)function(library, "aoquad_outputs_close");
    TextFunction lastError = (TextFunction)function(library, "aoquad_last_error");
    TextFunction driverInfo = (TextFunction)function(library, "aoquad_driver_info");
    if (open == NULL || close == NULL || lastError == NULL || driverInfo == NULL)
        return 1;
    void *outputs = NULL;
    const long opened = open(NULL, -10.0, 10.0, &outputs);
    printf("open: %ld\n", opened);
    char text[4096] = "";
    if (opened < 0) {
        lastError(text, (long)sizeof text);
        printf("%s\n", text);
    }
    driverInfo(text, (long)sizeof text);
    printf("%s\n", text);
    if (opened >= 0)
        close(outputs);
    return 0;
}
