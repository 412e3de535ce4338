// The numbers behind the handles. They never repeat within a load of the
// library, and start from a base drawn for each load, so that the handles
// (and task names) of a load, of an earlier one or of another copy of the
// library in the process do not meet. They fit in a handle's value above
// its tag: 28 bits in a 32-bit process.
#ifndef AOQUAD_HOST_HANDLE_NUMBER_H
#define AOQUAD_HOST_HANDLE_NUMBER_H

#include <cstdint>

namespace aoquad::host {

// The largest number: the bits of a pointer above the handle's 4-bit tag.
inline constexpr std::uint64_t kNumberMask = static_cast<std::uint64_t>(UINTPTR_MAX >> 4);

// A number for the next handle.
std::uint64_t nextHandleNumber() noexcept;

// Where `number` came in the order of the opens: larger for a later one.
std::uint64_t openOrder(std::uint64_t number) noexcept;

}  // namespace aoquad::host

#endif
