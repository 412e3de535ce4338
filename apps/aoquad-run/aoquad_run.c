/* aoquad-run: runs one of the library's console routines. It loads the
 * library at run time by its file name from its own folder, exactly as a
 * host program does, and resolves the routine by its plain name. */
#define AOQUAD_NO_MAIN
#include "aoquad.h"
#include "play.h"

#include <stdio.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

typedef int32 (AOQUAD_CALL *Routine)(void);

static const char *const kRoutines[] = {"testSignal", "testSinus", "testPTP", "main"};

static void usage(FILE *to)
{
    fprintf(to,
            "usage: aoquad-run [testSignal | testSinus | testPTP | main]\n"
            "       aoquad-run play [OPTION...] FILE   (see aoquad-run play --help)\n"
            "Runs one of the aoquad library's console routines (main by default)\n"
            "and exits with its result, or plays a sound file on the outputs.\n");
}

/* Loads the library from the program's own folder and returns the address
 * of `name` in it, or NULL; *loaded tells whether the library itself was
 * found (when not, it has said why on stderr). */
#if defined(_WIN32)

static void *findInLibrary(const char *name, int *loaded)
{
    *loaded = 0;
    wchar_t path[MAX_PATH * 2];
    DWORD n = GetModuleFileNameW(NULL, path, MAX_PATH * 2);
    if (n == 0 || n >= MAX_PATH * 2) {
        fprintf(stderr, "aoquad-run: cannot find its own folder\n");
        return NULL;
    }
    wchar_t *slash = wcsrchr(path, L'\\');
    if (slash == NULL)
        slash = path - 1;
    slash[1] = L'\0';
    const wchar_t *file = AOQUAD_LIBRARY_FILE_NAME_W;
    if (wcslen(path) + wcslen(file) >= MAX_PATH * 2) {
        fprintf(stderr, "aoquad-run: the path of its own folder is too long\n");
        return NULL;
    }
    wcscat(path, file);
    HMODULE library = LoadLibraryExW(path, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == NULL) {
        fprintf(stderr, "aoquad-run: cannot load %s beside it (Windows error %lu)\n",
                AOQUAD_LIBRARY_FILE_NAME, (unsigned long)GetLastError());
        return NULL;
    }
    *loaded = 1;
    FARPROC address = GetProcAddress(library, name);
    void *found;
    memcpy(&found, &address, sizeof found);
    return found;
}

#else

static void *findInLibrary(const char *name, int *loaded)
{
    *loaded = 0;
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        fprintf(stderr, "aoquad-run: cannot find its own folder\n");
        return NULL;
    }
    path[n] = '\0';
    char *slash = strrchr(path, '/');
    slash[1] = '\0';
    if (strlen(path) + strlen(AOQUAD_LIBRARY_FILE_NAME) >= sizeof path) {
        fprintf(stderr, "aoquad-run: the path of its own folder is too long\n");
        return NULL;
    }
    strcat(path, AOQUAD_LIBRARY_FILE_NAME);
    void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "aoquad-run: %s\n", dlerror());
        return NULL;
    }
    *loaded = 1;
    return dlsym(library, name);
}

#endif

static void *findFunction(const char *name)
{
    int loaded;
    void *address = findInLibrary(name, &loaded);
    if (address == NULL && loaded)
        fprintf(stderr, "aoquad-run: %s is missing from %s\n", name, AOQUAD_LIBRARY_FILE_NAME);
    return address;
}

static Routine findRoutine(const char *name)
{
    void *address = findFunction(name);
    if (address == NULL)
        return NULL;
    Routine routine;
    memcpy(&routine, &address, sizeof routine);
    return routine;
}

int main(int argc, char **argv)
{
    const char *name = "main";
    if (argc >= 2 && strcmp(argv[1], "play") == 0)
        return runPlay(argc - 1, argv + 1, findFunction);
    if (argc > 2) {
        usage(stderr);
        return 2;
    }
    if (argc == 2) {
        if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
            usage(stdout);
            return 0;
        }
        name = NULL;
        for (size_t i = 0; i < sizeof kRoutines / sizeof kRoutines[0]; ++i)
            if (strcmp(argv[1], kRoutines[i]) == 0)
                name = kRoutines[i];
        if (name == NULL) {
            fprintf(stderr, "aoquad-run: unknown routine '%s'\n", argv[1]);
            usage(stderr);
            return 2;
        }
    }
    Routine routine = findRoutine(name);
    if (routine == NULL)
        return 1;
    return routine();
}
