#include "registry.h"

#include <atomic>
#include <map>
#include <mutex>

namespace aoquad::host {
namespace {

// Handle values: the number in the upper bits, so that a handle is never a
// small integer that a careless host could forge by accident, nor 0.
constexpr std::uintptr_t kHandleTag = 0xA;

struct Registry {
    std::mutex lock;
    std::map<std::uint64_t, std::shared_ptr<Outputs>> live;  // by number: the newest last
};

// Created on first use and never destroyed: a host's thread may still call
// in while the process exits.
Registry &registry()
{
    static Registry *const r = new Registry;
    return *r;
}

std::uintptr_t toValue(std::uint64_t number)
{
    return static_cast<std::uintptr_t>(number << 4) | kHandleTag;
}

bool toNumber(const aoquad_outputs *handle, std::uint64_t &number)
{
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    if ((value & 0xF) != kHandleTag)
        return false;
    number = static_cast<std::uint64_t>(value >> 4);
    return true;
}

}  // namespace

std::uint64_t nextHandleNumber()
{
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

aoquad_outputs *registerOutputs(std::uint64_t number, std::shared_ptr<Outputs> outputs)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    r.live.emplace(number, std::move(outputs));
    return reinterpret_cast<aoquad_outputs *>(toValue(number));
}

// The registry's entry for `handle`, under its lock: `use(live, it)`.
template <typename Use>
std::shared_ptr<Outputs> lookUp(const aoquad_outputs *handle, Use &&use)
{
    std::uint64_t number = 0;
    if (!toNumber(handle, number))
        return nullptr;
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    const auto it = r.live.find(number);
    return it != r.live.end() ? use(r.live, it) : nullptr;
}

std::shared_ptr<Outputs> findOutputs(const aoquad_outputs *handle)
{
    return lookUp(handle, [](auto &, auto it) { return it->second; });
}

std::shared_ptr<Outputs> unregisterOutputs(const aoquad_outputs *handle)
{
    return lookUp(handle, [](auto &live, auto it) {
        std::shared_ptr<Outputs> outputs = std::move(it->second);
        live.erase(it);
        return outputs;
    });
}

std::shared_ptr<Outputs> newestOutputs()
{
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    return r.live.empty() ? nullptr : r.live.rbegin()->second;
}

}  // namespace aoquad::host
