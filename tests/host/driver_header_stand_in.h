/* A stand-in for the driver's own C header, as far as a host that includes
 * it beside ours sees it: each base type under its guard macro, with the
 * driver's underlying types per platform, TaskHandle and bool32 as plain
 * typedefs, and one function. */
#ifndef DRIVER_HEADER_STAND_IN_H
#define DRIVER_HEADER_STAND_IN_H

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
typedef signed long long int64;
#endif

#ifndef _NI_uInt64_DEFINED_
#define _NI_uInt64_DEFINED_
typedef unsigned long long uInt64;
#endif

#ifndef _NI_float64_DEFINED_
#define _NI_float64_DEFINED_
typedef double float64;
#endif

typedef uInt32 bool32;
typedef void *TaskHandle;

#if defined(_WIN32) && !defined(_WIN64)
#define STAND_IN_CALL __stdcall
#else
#define STAND_IN_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif
int32 STAND_IN_CALL DAQmxClearTask(TaskHandle taskHandle);
#ifdef __cplusplus
}
#endif

#endif
