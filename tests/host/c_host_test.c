/*
 * A plain C host, as a numerical environment or a stimulus program would be:
 * it loads the library by file name at run time, finds every exported
 * function under its plain name and calls the signal routines (the players
 * need a chassis, so they are only looked up).
 *
 * Usage: c_host_test <path of the aoquad library>
 */
/* Its own main(int, char **) would conflict with the library's int
 * main(void), which the header declares unless told not to. */
#define AOQUAD_NO_MAIN
#include "aoquad.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

typedef void (*AnyFunction)(void);

#if defined(_WIN32)
typedef HMODULE Library;
static Library openLibrary(const char *path)
{
    return LoadLibraryA(path);
}
static void closeLibrary(Library lib)
{
    FreeLibrary(lib);
}
static AnyFunction lookUp(Library lib, const char *name)
{
    return (AnyFunction)(void (*)(void))GetProcAddress(lib, name);
}
#else
typedef void *Library;
static Library openLibrary(const char *path)
{
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}
static void closeLibrary(Library lib)
{
    dlclose(lib);
}
static AnyFunction lookUp(Library lib, const char *name)
{
    /* ISO C has no cast from an object pointer to a function pointer. */
    void *address = dlsym(lib, name);
    AnyFunction f;
    memcpy(&f, &address, sizeof f);
    return address ? f : NULL;
}
#endif

typedef int32(AOQUAD_CALL *Interleave4Fn)(float64 *, const float64 *, const float64 *,
                                          const float64 *, const float64 *, int32);
typedef int32(AOQUAD_CALL *NonInterleavedFn)(float64 *, const float64 *, const float64 *, int32);
typedef int32(AOQUAD_CALL *CopyFn)(float64 *, const float64 *, int32);
typedef int32(AOQUAD_CALL *PrintFn)(const float64 *, int32);
typedef void(AOQUAD_CALL *SinusFn)(float64 *, int32, float64, float64, float64, float64);

/* Every function the header declares, main included. */
static const char *const kExported[] = {"prepareSignalInterleaved4Ch",
                                        "prepareSignalNonInterleaved",
                                        "prepareSignal1Ch",
                                        "convertDoubleToFloat64",
                                        "printSignal",
                                        "mySinus",
                                        "aoquad_play_4ch",
                                        "genX4",
                                        "DoneCallback",
                                        "sequenceOnCDAQ",
                                        "aoquad_play_4ch_init_ptp",
                                        "aoquad_play_4ch_ptp",
                                        "aoquad_play_4ch_stop_ptp",
                                        "testSignal",
                                        "testSinus",
                                        "testPTP",
                                        "main"};

static int failures = 0;

static void check(int ok, const char *what)
{
    if (!ok) {
        printf("FAILED: %s\n", what);
        ++failures;
    }
}

static int sameBits(const float64 *a, const float64 *b, size_t n)
{
    return memcmp(a, b, n * sizeof *a) == 0;
}

static void checkLayouts(Library lib)
{
    const Interleave4Fn interleave = (Interleave4Fn)lookUp(lib, "prepareSignalInterleaved4Ch");
    const NonInterleavedFn nonInterleaved =
        (NonInterleavedFn)lookUp(lib, "prepareSignalNonInterleaved");
    const CopyFn copies[2] = {(CopyFn)lookUp(lib, "prepareSignal1Ch"),
                              (CopyFn)lookUp(lib, "convertDoubleToFloat64")};
    const float64 ch0[] = {1, 2}, ch1[] = {3, 4}, ch2[] = {5, 6}, ch3[] = {7, 8};
    const float64 interleaved[] = {1, 3, 5, 7, 2, 4, 6, 8};
    const float64 channelMajor[] = {1, 2, 3, 4};
    /* A signalling NaN, built from its bits: a copy through the x87 FPU
     * would set its quiet bit. */
    const unsigned long long snanBits[2] = {0x7FF0000000000123ull, 0xFFF4000000000001ull};
    float64 snan[2], dest[8];
    int k;
    memcpy(snan, snanBits, sizeof snan);

    check(interleave(dest, ch0, ch1, ch2, ch3, 2) == 0, "prepareSignalInterleaved4Ch returns 0");
    check(sameBits(dest, interleaved, 8), "prepareSignalInterleaved4Ch gives 1,3,5,7,2,4,6,8");
    check(nonInterleaved(dest, ch0, ch1, 2) == 0, "prepareSignalNonInterleaved returns 0");
    check(sameBits(dest, channelMajor, 4), "prepareSignalNonInterleaved gives 1,2,3,4");
    for (k = 0; k < 2; ++k) {
        memset(dest, 0, sizeof dest);
        check(copies[k](dest, snan, 2) == 0, "the copy returns 0");
        check(sameBits(dest, snan, 2), "the copy keeps signalling NaNs bit for bit");
    }
}

static void checkSinusAndListing(Library lib)
{
    const SinusFn sinus = (SinusFn)lookUp(lib, "mySinus");
    const PrintFn print = (PrintFn)lookUp(lib, "printSignal");
    float64 wave[4] = {9, 9, 9, 9};

    sinus(wave, 0, 100000.0, 1.0, 0.05, 0.0);
    check(wave[0] == 9, "mySinus with count 0 writes nothing");
    sinus(wave, 3, 4.0, 1.0, 2.0, 0.0);
    check(wave[0] == 0.0, "mySinus starts at amplitude * sin(0)");
    check(fabs(wave[1] - 2.0) < 1e-6 && wave[1] != 2.0, "a quarter period in is near 2.0");
    check(wave[3] == 9, "mySinus writes only count samples");
    /* The listing goes to this process's standard output. */
    check(print(wave, 3) == 0, "printSignal returns 0");
    check(print(NULL, 0) == 0, "printSignal of nothing returns 0");
}

int main(int argc, char **argv)
{
    Library lib;
    size_t k, missing = 0;
    if (argc != 2) {
        printf("usage: %s <aoquad library>\n", argv[0]);
        return 2;
    }
    lib = openLibrary(argv[1]);
    if (!lib) {
        printf("FAILED: cannot load %s\n", argv[1]);
        return 1;
    }
    for (k = 0; k < sizeof kExported / sizeof kExported[0]; ++k) {
        if (!lookUp(lib, kExported[k])) {
            printf("FAILED: %s is not exported\n", kExported[k]);
            ++missing;
        }
    }
    if (missing == 0) {
        checkLayouts(lib);
        checkSinusAndListing(lib);
    }
    closeLibrary(lib);
    if (missing != 0 || failures != 0) return 1;
    printf("all %u functions found, signal routines checked\n",
           (unsigned)(sizeof kExported / sizeof kExported[0]));
    return 0;
}
