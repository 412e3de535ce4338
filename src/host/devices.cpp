// aoquad_devices: one line per device the driver knows, with its product
// type and its analog outputs as the driver lists them; and the same
// devices in one line for the text of an open whose device is unknown.
#include "devices.h"

#include "aoquad_host.h"

#include "common/pod_array.h"
#include "driver/daqmx_status.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace aoquad::host {
namespace {

// A value may grow between the driver's size of it and its read.
constexpr int kReadTries = 4;
constexpr char kWhat[] = "The devices' text";

// A text on the heap that grows as it is added to; every way of adding
// returns false when memory is refused, and leaves the text as it was.
class GrowingText {
public:
    const char *get() const { return used_ > 0 ? chars_.begin() : ""; }
    void clear() { used_ = 0; }

    bool add(const char *from, std::size_t n)
    {
        if (!room(used_ + n + 1))
            return false;
        std::memcpy(chars_.begin() + used_, from, n);
        used_ += n;
        chars_[used_] = '\0';
        return true;
    }
    bool add(const char *from) { return add(from, std::strlen(from)); }

    // Room for `size` bytes, the terminator included, to be filled by the
    // driver; `settle` then takes what it wrote.
    char *reserve(std::size_t size)
    {
        if (!room(size))
            return nullptr;
        chars_[0] = '\0';
        return chars_.begin();
    }
    void settle(std::size_t size)
    {
        chars_[size - 1] = '\0';
        used_ = std::strlen(chars_.begin());
    }

private:
    bool room(std::size_t size)
    {
        if (size <= capacity_)
            return true;
        const std::size_t grown = size < 2 * capacity_ ? 2 * capacity_ : size;
        if (!chars_.reserve(grown))
            return false;
        capacity_ = grown;
        return true;
    }

    PodArray<char> chars_;
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
};

// Reads a string attribute the driver's way: its size first (a positive
// status, the terminator included), then the value into a buffer of that
// size, again when it grew meanwhile. `read(buffer, size)` makes the call.
// Returns the driver's status, or the out-of-memory code.
template <typename Read>
int32 readString(Read &&read, GrowingText &value)
{
    value.clear();
    for (int tries = 1;; ++tries) {
        char probe[1] = "";
        const int32 needed = read(probe, 0u);
        if (needed <= 0)
            return needed;  // 0: an empty value, of no size
        const auto size = static_cast<std::size_t>(needed);
        char *buffer = value.reserve(size);
        if (buffer == nullptr)
            return AOQUAD_ERROR_OUT_OF_MEMORY;
        const int32 status = read(buffer, static_cast<uInt32>(size));
        if (status == DAQMX_STATUS_BUFFER_TOO_SMALL && tries < kReadTries)
            continue;
        value.settle(size);
        return status;
    }
}

// Records a status of readString: the out-of-memory code as the library's
// own, any other as the driver's. True for an error.
[[gnu::format(printf, 4, 5)]] bool failedRead(const driver::Binding &binding, int32 status,
                                              Outcome &out, const char *doing, ...)
{
    char what[kTextSize];
    va_list args;
    va_start(args, doing);
    std::vsnprintf(what, sizeof what, doing, args);
    va_end(args);
    if (status == AOQUAD_ERROR_OUT_OF_MEMORY) {
        out.own(status, "%s: no memory for the value", what);
        return true;
    }
    return out.driver(binding, status, "%s", what);
}

// The driver's comma-separated list, one item at a time, without the
// spaces around each.
class Items {
public:
    explicit Items(const char *list) : next_(list) {}
    // The next item in [*begin, *end); false after the last.
    bool next(const char *&begin, const char *&end)
    {
        for (;;) {
            if (*next_ == '\0')
                return false;
            const char *stop = next_ + std::strcspn(next_, ",");
            begin = next_;
            end = stop;
            next_ = *stop == ',' ? stop + 1 : stop;
            while (begin < end && *begin == ' ')
                ++begin;
            while (end > begin && end[-1] == ' ')
                --end;
            if (begin < end)
                return true;
        }
    }

private:
    const char *next_;
};

// One device as the driver describes it.
struct DeviceView {
    const char *name;
    const char *product;
    const char *channels;  // its analog outputs, comma-separated; "" for none
};

// Calls `each(device)`, which returns false when memory was refused, for
// every device the driver knows, in the driver's order. False, with `out`
// failed, when the driver could not tell or `each` failed.
template <typename Each>
bool forEachDevice(const driver::Binding &binding, Outcome &out, Each &&each)
{
    const driver::OptionalApi &optional = binding.optional;
    const char *missing = optional.DAQmxGetSystemInfoAttribute == nullptr
                              ? "DAQmxGetSystemInfoAttribute"
                          : optional.DAQmxGetDeviceAttribute == nullptr ? "DAQmxGetDeviceAttribute"
                                                                        : nullptr;
    if (missing != nullptr) {
        out.own(AOQUAD_ERROR_DRIVER_MISSING, "The driver function %s is missing from %s", missing,
                binding.path);
        return false;
    }
    GrowingText names, name, product, channels;
    const int32 listed = readString(
        [&](char *buffer, uInt32 size) {
            return optional.DAQmxGetSystemInfoAttribute(AOQUAD_DAQMX_SYS_DEVICE_NAMES, buffer,
                                                        size);
        },
        names);
    if (failedRead(binding, listed, out, "Reading the names of the devices (DAQmxGetSystemInfoAttribute)"))
        return false;
    Items items(names.get());
    for (const char *begin, *end; items.next(begin, end);) {
        name.clear();
        if (!name.add(begin, static_cast<std::size_t>(end - begin))) {
            out.own(AOQUAD_ERROR_OUT_OF_MEMORY, "Listing the devices: no memory for a name");
            return false;
        }
        const auto attribute = [&](int32 id) {
            return [&, id](char *buffer, uInt32 size) {
                return optional.DAQmxGetDeviceAttribute(name.get(), id, buffer, size);
            };
        };
        const int32 typed = readString(attribute(AOQUAD_DAQMX_DEV_PRODUCT_TYPE), product);
        if (typed == DAQMX_STATUS_UNKNOWN_DEVICE)
            continue;  // gone since it was listed
        if (failedRead(binding, typed, out,
                       "Reading the product type of %s (DAQmxGetDeviceAttribute)", name.get()))
            return false;
        const int32 outputs = readString(attribute(AOQUAD_DAQMX_DEV_AO_PHYSICAL_CHANNELS), channels);
        if (outputs == DAQMX_STATUS_UNKNOWN_DEVICE)
            continue;
        // A device without analog outputs may have no such attribute.
        if (outputs == DAQMX_STATUS_ATTRIBUTE_NOT_APPLICABLE ||
            outputs == DAQMX_STATUS_UNKNOWN_ATTRIBUTE)
            channels.clear();
        else if (failedRead(binding, outputs, out,
                            "Reading the analog outputs of %s (DAQmxGetDeviceAttribute)",
                            name.get()))
            return false;
        if (!each(DeviceView{name.get(), product.get(), channels.get()})) {
            out.own(AOQUAD_ERROR_OUT_OF_MEMORY, "Listing the devices: no memory for the text");
            return false;
        }
    }
    return true;
}

// "analog outputs ao0 to ao3" for the driver's list of a device's outputs,
// each without the device's name in front.
bool addOutputs(GrowingText &line, const DeviceView &device)
{
    Items items(device.channels);
    const char *first = nullptr, *firstEnd = nullptr, *last = nullptr, *lastEnd = nullptr;
    int count = 0;
    for (const char *begin, *end; items.next(begin, end); ++count) {
        const std::size_t prefix = std::strlen(device.name);
        if (static_cast<std::size_t>(end - begin) > prefix + 1 &&
            std::strncmp(begin, device.name, prefix) == 0 && begin[prefix] == '/')
            begin += prefix + 1;
        if (first == nullptr) {
            first = begin;
            firstEnd = end;
        }
        last = begin;
        lastEnd = end;
    }
    if (count == 0)
        return line.add("no analog outputs");
    if (count == 1)
        return line.add("analog output ") &&
               line.add(first, static_cast<std::size_t>(firstEnd - first));
    return line.add("analog outputs ") &&
           line.add(first, static_cast<std::size_t>(firstEnd - first)) && line.add(" to ") &&
           line.add(last, static_cast<std::size_t>(lastEnd - last));
}

}  // namespace

void nameKnownDevices(const driver::Binding &binding, Outcome &out)
{
    if (out.status != DAQMX_STATUS_UNKNOWN_DEVICE)
        return;
    GrowingText line;
    Outcome listing;
    int count = 0;
    const bool listed = forEachDevice(binding, listing, [&](const DeviceView &device) {
        return line.add(count++ == 0 ? "" : ", ") && line.add(device.name) && line.add(" (") &&
               line.add(device.product) && line.add(", ") && addOutputs(line, device) &&
               line.add(")");
    });
    if (!listed)
        return;
    const std::size_t used = std::strlen(out.text);
    std::snprintf(out.text + used, sizeof out.text - used, "\n%s%s",
                  count == 0 ? "The driver knows no device." : "Devices the driver knows: ",
                  line.get());
}

}  // namespace aoquad::host

using namespace aoquad::host;

extern "C" int32 aoquad_devices(char *text, int32 size)
{
    aoquad::Outcome out;
    GrowingText lines;
    // A NULL or empty buffer is refused below, before any driver call.
    if (text != nullptr && size > 0) {
        const aoquad::driver::Binding &binding = aoquad::driver::processBinding();
        if (!binding.loaded)
            out.own(AOQUAD_ERROR_DRIVER_MISSING, "%s", binding.error);
        else if (!forEachDevice(binding, out, [&](const DeviceView &device) {
                     return lines.add(device.name) && lines.add("\t") &&
                            lines.add(device.product) && lines.add("\t") &&
                            lines.add(device.channels) && lines.add("\n");
                 }))
            lines.clear();
    }
    if (out.failed())
        aoquad::copyText(text, size, "");
    else
        aoquad::copyTextChecked(text, size, lines.get(), kWhat, out);
    out.name("aoquad_devices");
    return aoquad::report(out);
}
