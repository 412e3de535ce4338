/* A C host that includes the driver's header beside ours compiles in either
 * order (the build compiles this file twice, once with DRIVER_HEADER_FIRST),
 * and the types keep the sizes hosts rely on. */
#if defined(DRIVER_HEADER_FIRST)
#include "driver_header_stand_in.h"
#define AOQUAD_NO_MAIN
#include "aoquad.h"
#else
#define AOQUAD_NO_MAIN
#include "aoquad.h"
#include "driver_header_stand_in.h"
#endif

typedef char int32_is_32_bits[sizeof(int32) == 4 ? 1 : -1];
typedef char uint32_is_32_bits[sizeof(uInt32) == 4 ? 1 : -1];
typedef char int64_is_64_bits[sizeof(int64) == 8 ? 1 : -1];
typedef char task_handle_is_a_pointer[sizeof(TaskHandle) == sizeof(void *) ? 1 : -1];

/* Values pass between the two headers' declarations without a cast. */
int32 closeAndCount(TaskHandle task, int32 *count)
{
    *count += 1;
    return DAQmxClearTask(task);
}
