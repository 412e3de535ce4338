// Start triggers: a hardware-timed task with a digital edge start trigger
// on a terminal of its chassis starts armed. Its generation generates
// nothing (its count stays 0, the task is not done) until an edge comes on
// that terminal, from daqmxsim_fire_trigger or from the schedule of
// DAQMXSIM_TRIGGERS, and then runs as an untriggered one does from that
// moment, which is its start in the timeline. A stop, abort, clear or
// reset ends an armed generation at once, with no timeline row and no
// capture. Also the export of the sample clock and the start trigger to a
// terminal, which is checked and traced, and nothing more.
#ifndef DAQMXSIM_TRIGGERS_H
#define DAQMXSIM_TRIGGERS_H

#include "attributes.h"

#include <string_view>

namespace daqmxsim {

int32 op_cfg_dig_edge_start_trig(Sim &s, TaskHandle handle, const char *source, int32 edge);
int32 op_disable_start_trig(Sim &s, TaskHandle handle);
int32 op_export_signal(Sim &s, TaskHandle handle, int32 signal, const char *terminal);

// The start trigger attributes that can be set, and the defaults of all
// three for a reset.
int32 set_trigger(Task &task, const Attribute &a, const AttributeValue &value);
AttributeValue trigger_default(const Attribute &a);

// Arms a generation about to start, with its edge from the schedule when
// an entry names its terminal.
void arm(Sim &s, const Task &task, Generation &g);

// An edge on `terminal` (in any case) at `at`: traced, and every
// generation armed on it runs from then; lost when none is. False, and
// nothing traced, when no chassis of the devices has that terminal.
bool fire_trigger(Sim &s, std::string_view terminal, Clock::time_point at);

// On the generation's thread: waits, releasing `held`, while it is armed
// and not cancelled, and fires its scheduled edge when it is due.
void wait_while_armed(Sim &s, Held &held, Generation &g);

// Installs the schedule of DAQMXSIM_TRIGGERS from `source` (the variable
// or the control function); false when an entry does not parse.
bool install_trigger_schedule(Sim &s, const char *schedule, const char *source);

}  // namespace daqmxsim

#endif
