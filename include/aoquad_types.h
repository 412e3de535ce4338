/*
 * aoquad's shared base: the export and calling-convention macros and the
 * driver's base type names, used by both public headers (aoquad.h for
 * console hosts, aoquad_host.h for programs). Including it declares no
 * function.
 */
#ifndef AOQUAD_TYPES_H
#define AOQUAD_TYPES_H

/* AOQUAD_BUILDING is defined by the build while it compiles the library;
 * a host that includes this header gets plain declarations. */
#if defined(AOQUAD_BUILDING)
#  if defined(_WIN32)
#    define AOQUAD_API __declspec(dllexport)
#  else
#    define AOQUAD_API __attribute__((visibility("default")))
#  endif
#else
#  define AOQUAD_API
#endif

#if defined(_WIN32)
#  define AOQUAD_CALL __cdecl
#else
#  define AOQUAD_CALL
#endif

/* The driver's own type names and sizes. */
#ifndef AOQUAD_DRIVER_BASE_TYPES
#define AOQUAD_DRIVER_BASE_TYPES
typedef int int32;          /* 32-bit signed integer */
typedef double float64;     /* IEEE 754 double: one sample, in volts */
typedef void *TaskHandle;   /* the driver's opaque task handle; 0 is none */
#endif

#ifndef AOQUAD_INT64_DEFINED
#define AOQUAD_INT64_DEFINED
typedef long long int64;    /* 64-bit signed integer: sample counts */
#endif

#endif /* AOQUAD_TYPES_H */
