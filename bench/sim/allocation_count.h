// Counts every allocation through operator new in this process, the
// simulator's included. In a file of its own, so that the compiler never
// sees an allocation and its release inlined together.
#ifndef AOQUAD_BENCH_ALLOCATION_COUNT_H
#define AOQUAD_BENCH_ALLOCATION_COUNT_H

long allocationCount();

#endif
