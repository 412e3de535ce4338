/* aoquad-run: runs one of the library's console routines. It loads the
 * library at run time by its file name, from its own folder or the installed
 * library folder, exactly as a host program does, and resolves the routine
 * by its plain name. */
#define AOQUAD_NO_MAIN
#include "aoquad.h"
#include "about.h"
#include "console_output.h"
#include "devices.h"
#include "play.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

typedef int32 (AOQUAD_CALL *Routine)(void);

static const char *const kRoutines[] = {"testSignal", "testSinus", "testPTP", "main"};

/* Where the library is looked for, relative to the program's folder: beside
 * it (a build folder, a Windows install) and then in the installed library
 * folder (bin/ and lib/ of one prefix). */
static const char *const kLibraryFolders[] = {"", AOQUAD_LIBRARY_FOLDER_FROM_PROGRAM};
#define LIBRARY_FOLDER_COUNT (sizeof kLibraryFolders / sizeof kLibraryFolders[0])

/* Loads the library from the first of those folders that holds it and
 * writes its path (UTF-8) to `path`; NULL when it cannot, after saying why
 * on stderr. */
#if defined(_WIN32)

typedef HMODULE Library;

static Library loadLibrary(char *path, size_t size)
{
    wchar_t dir[MAX_PATH * 2];
    DWORD n = GetModuleFileNameW(NULL, dir, MAX_PATH * 2);
    if (n == 0 || n >= MAX_PATH * 2) {
        fprintf(stderr, "aoquad-run: cannot find its own folder\n");
        return NULL;
    }
    wchar_t *slash = wcsrchr(dir, L'\\');
    if (slash == NULL)
        slash = dir - 1;
    slash[1] = L'\0';
    for (size_t k = 0; k < LIBRARY_FOLDER_COUNT; ++k) {
        wchar_t file[MAX_PATH * 2];
        if (_snwprintf(file, MAX_PATH * 2, L"%ls%hs%ls", dir, kLibraryFolders[k],
                       AOQUAD_LIBRARY_FILE_NAME_W) >= MAX_PATH * 2) {
            fprintf(stderr, "aoquad-run: the path of its own folder is too long\n");
            return NULL;
        }
        file[MAX_PATH * 2 - 1] = L'\0';
        if (GetFileAttributesW(file) == INVALID_FILE_ATTRIBUTES)
            continue;
        if (WideCharToMultiByte(CP_UTF8, 0, file, -1, path, (int)size, NULL, NULL) <= 0)
            snprintf(path, size, "%s", AOQUAD_LIBRARY_FILE_NAME);
        HMODULE library = LoadLibraryExW(file, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (library == NULL)
            fprintf(stderr, "aoquad-run: cannot load %s (Windows error %lu)\n", path,
                    (unsigned long)GetLastError());
        return library;
    }
    fprintf(stderr, "aoquad-run: cannot find %s beside it or in %s\n", AOQUAD_LIBRARY_FILE_NAME,
            AOQUAD_LIBRARY_FOLDER_FROM_PROGRAM);
    return NULL;
}

static void *lookUp(Library library, const char *name)
{
    FARPROC address = GetProcAddress(library, name);
    void *found;
    memcpy(&found, &address, sizeof found);
    return found;
}

#else

typedef void *Library;

static Library loadLibrary(char *path, size_t size)
{
    char dir[4096];
    ssize_t n = readlink("/proc/self/exe", dir, sizeof dir - 1);
    if (n <= 0) {
        fprintf(stderr, "aoquad-run: cannot find its own folder\n");
        return NULL;
    }
    dir[n] = '\0';
    strrchr(dir, '/')[1] = '\0';
    for (size_t k = 0; k < LIBRARY_FOLDER_COUNT; ++k) {
        char folder[sizeof dir + 64];
        snprintf(folder, sizeof folder, "%s%s", dir, kLibraryFolders[k]);
        /* Without "..", so that --help shows a plain path. */
        char *plain = realpath(folder, NULL);
        if (plain == NULL)
            continue;
        const int n = snprintf(path, size, "%s/%s", plain, AOQUAD_LIBRARY_FILE_NAME);
        free(plain);
        if (n < 0 || (size_t)n >= size) {
            fprintf(stderr, "aoquad-run: the path of its own folder is too long\n");
            return NULL;
        }
        if (access(path, F_OK) != 0)
            continue;
        void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (library == NULL)
            fprintf(stderr, "aoquad-run: %s\n", dlerror());
        return library;
    }
    fprintf(stderr, "aoquad-run: cannot find %s beside it or in %s\n", AOQUAD_LIBRARY_FILE_NAME,
            AOQUAD_LIBRARY_FOLDER_FROM_PROGRAM);
    return NULL;
}

static void *lookUp(Library library, const char *name) { return dlsym(library, name); }

#endif

/* The library, loaded at the first use, and its path; NULL when it cannot
 * be loaded (said once, on stderr). */
static Library theLibrary(const char **path)
{
    static int tried;
    static Library library;
    static char where[4096 * 3];
    if (!tried) {
        tried = 1;
        library = loadLibrary(where, sizeof where);
    }
    *path = where;
    return library;
}

/* The address of `name` in the library, or NULL; *loaded tells whether the
 * library itself was found (when not, it has said why on stderr). */
static void *findInLibrary(const char *name, int *loaded)
{
    const char *path;
    Library library = theLibrary(&path);
    *loaded = library != NULL;
    return library != NULL ? lookUp(library, name) : NULL;
}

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
    setUpConsoleOutput();
    const char *name = "main";
    if (argc >= 2 && strcmp(argv[1], "play") == 0)
        return runPlay(argc - 1, argv + 1, findFunction);
    if (argc >= 2 && strcmp(argv[1], "devices") == 0)
        return runDevices(argc - 1, argv + 1, findFunction);
    if (argc > 2) {
        /* The routines take no arguments; anything else is no command. */
        int routine = 0;
        for (size_t i = 0; i < sizeof kRoutines / sizeof kRoutines[0]; ++i)
            routine |= strcmp(argv[1], kRoutines[i]) == 0;
        if (routine)
            fprintf(stderr, "aoquad-run: %s takes no arguments\n", argv[1]);
        else
            fprintf(stderr, "aoquad-run: unknown command '%s'\n", argv[1]);
        printUsage(stderr);
        return 2;
    }
    if (argc == 2) {
        const char *path;
        if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)
            return printHelp(theLibrary(&path) != NULL ? path : NULL, findFunction);
        if (strcmp(argv[1], "--version") == 0)
            return printVersion(theLibrary(&path) != NULL ? path : NULL, findFunction);
        name = NULL;
        for (size_t i = 0; i < sizeof kRoutines / sizeof kRoutines[0]; ++i)
            if (strcmp(argv[1], kRoutines[i]) == 0)
                name = kRoutines[i];
        if (name == NULL) {
            fprintf(stderr, "aoquad-run: unknown routine '%s'\n", argv[1]);
            printUsage(stderr);
            return 2;
        }
    }
    Routine routine = findRoutine(name);
    if (routine == NULL)
        return 1;
    return routine();
}
