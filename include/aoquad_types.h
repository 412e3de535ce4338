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

/* The driver's base types, defined as the driver's own header defines them:
 * the same underlying types on each platform and the same guard macros, so
 * that a host may include that header beside this one, in either order.
 * int32 and uInt32 are long on Windows (32-bit on Win32 and Win64 alike). */
#ifndef _NI_int32_DEFINED_
#define _NI_int32_DEFINED_
#if defined(_WIN32)
typedef signed long int32;
#else
typedef signed int int32;
#endif
#endif

#ifndef _NI_uInt32_DEFINED_
#define _NI_uInt32_DEFINED_
#if defined(_WIN32)
typedef unsigned long uInt32;
#else
typedef unsigned int uInt32;
#endif
#endif

#ifndef _NI_int64_DEFINED_
#define _NI_int64_DEFINED_
typedef signed long long int64;      /* sample counts */
#endif

#ifndef _NI_uInt64_DEFINED_
#define _NI_uInt64_DEFINED_
typedef unsigned long long uInt64;
#endif

#ifndef _NI_float64_DEFINED_
#define _NI_float64_DEFINED_
typedef double float64;              /* IEEE 754 double: one sample, in volts */
#endif

/* The driver's opaque task handle; 0 is none. A plain typedef, as in the
 * driver's header: repeating an identical typedef is valid C11 and C++. */
typedef void *TaskHandle;

#endif /* AOQUAD_TYPES_H */
