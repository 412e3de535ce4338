// The products the simulated chassis can be made of: the simulator's model
// of them, not the vendor's data sheets. Chassis have slots and, on some,
// the trigger terminals PFI0 and PFI1; modules have analog outputs of
// +-10 V, 16-bit, up to a most rate per channel. Header-only, so that the
// layout parser still links alone into its fuzz target.
#ifndef DAQMXSIM_CATALOGUE_H
#define DAQMXSIM_CATALOGUE_H

#include "text_util.h"

#include <cstdint>
#include <string_view>

namespace daqmxsim {

// Every module of the catalogue has the same output range.
constexpr double kMinVolts = -10.0;
constexpr double kMaxVolts = 10.0;
constexpr double kResolutionBits = 16;
// The simulator's own floor: one sample every ten seconds, so that every
// generation's length is a number of seconds a clock can hold.
constexpr double kMinRate = 0.1;
// The fastest module of the catalogue: a task without channels yet is
// checked against it.
constexpr double kCatalogueMaxRate = 100000.0;

struct Product {
    const char *name;
    bool chassis;
    unsigned slots;             // a chassis's
    bool pfi;                   // a chassis's: has /NAME/PFI0 and /NAME/PFI1
    unsigned outputs;           // a module's analog outputs, ao0 on
    double max_rate;            // a module's most scans/s per channel
    std::uint32_t number;       // the product number the device reports
};

inline constexpr Product kCatalogue[] = {
    {"cDAQ-9181", true, 1, false, 0, 0, 0x7459},
    {"cDAQ-9185", true, 4, true, 0, 0, 0x7A69},
    {"cDAQ-9178", true, 8, true, 0, 0, 0x7460},
    {"NI 9263", false, 0, false, 4, 100000.0, 0x7102},
    {"NI 9264", false, 0, false, 16, 25000.0, 0x7334},
};

// Device categories, as the driver reports them.
constexpr std::int32_t kCategoryChassis = 14658;
constexpr std::int32_t kCategoryModule = 14659;

// The product of this name (in any case, spaces as written), or nullptr.
inline const Product *find_product(std::string_view name)
{
    for (const Product &product : kCatalogue)
        if (same_name(name, product.name))
            return &product;
    return nullptr;
}

}  // namespace daqmxsim

#endif
