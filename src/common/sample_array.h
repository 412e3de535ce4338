// Sample arrays the library allocates: std::malloc, owned by a unique_ptr.
// Not operator new: its failure is an exception, and the exception runtime
// it pulls into the Windows DLL keeps data for the calling thread (a thread
// handle and an event) that unloading the DLL never releases.
#ifndef AOQUAD_SAMPLE_ARRAY_H
#define AOQUAD_SAMPLE_ARRAY_H

#include "aoquad_types.h"

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace aoquad {

struct FreeSamples {
    void operator()(float64 *samples) const { std::free(samples); }
};

using SampleArray = std::unique_ptr<float64[], FreeSamples>;

// Room for `count` samples (count > 0), or null when there is not enough
// memory.
inline SampleArray allocateSamples(std::size_t count)
{
    if (count > SIZE_MAX / sizeof(float64))
        return SampleArray();
    return SampleArray(static_cast<float64 *>(std::malloc(count * sizeof(float64))));
}

}  // namespace aoquad

#endif
