// Parser of the devices setting, "NAME=PRODUCT;NAME=PRODUCT;...": the
// chassis and the modules of a simulated layout, each of the catalogue,
// each module named after its chassis and slot, <chassis>Mod<slot>. A pure
// function: what the devices then do is the layout's business.
#ifndef DAQMXSIM_LAYOUT_SPEC_H
#define DAQMXSIM_LAYOUT_SPEC_H

#include "catalogue.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace daqmxsim {

struct DeviceSpec {
    std::string name;
    const Product *product = nullptr;
    std::size_t chassis = 0;  // index of its chassis in the list; its own for a chassis
    unsigned slot = 0;        // 1 on for a module, 0 for a chassis
};

struct LayoutSpecParse {
    bool ok = false;
    std::vector<DeviceSpec> devices;  // in the order written; empty unless ok
    std::string reason;               // why not, naming the entry
};

// Devices are matched without regard to case, as the driver matches them;
// spaces around names and products do not count. An empty setting is refused
// too: the caller stands for the default layout.
LayoutSpecParse parse_layout_spec(std::string_view text);

}  // namespace daqmxsim

#endif
