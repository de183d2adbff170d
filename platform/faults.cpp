/*
 * Arms chosen steps to fail through one atomic counter per Fault. A counter at 0 is unarmed,
 * INT_MAX fails every call, and any other positive count fails that many calls, from any thread.
 */
#include "platform/faults.h"

#include <array>
#include <atomic>
#include <climits>

namespace kavel_platform {

namespace {

constexpr int kAlways = INT_MAX;
// Relies on ExtensionsWithoutCreateContext being the last enumerator.
constexpr std::size_t kFaultCount =
    static_cast<std::size_t>(Fault::ExtensionsWithoutCreateContext) + 1;

std::array<std::atomic<int>, kFaultCount>& Armed() {
    static std::array<std::atomic<int>, kFaultCount> armed{};
    return armed;
}

}  // namespace

void FailNext(Fault fault, int calls) {
    Armed()[static_cast<std::size_t>(fault)] = calls;
}

void FailAlways(Fault fault) {
    Armed()[static_cast<std::size_t>(fault)] = kAlways;
}

void ClearFaults() {
    for (auto& armed : Armed()) {
        armed = 0;
    }
}

bool ShouldFail(Fault fault) {
    std::atomic<int>& armed = Armed()[static_cast<std::size_t>(fault)];
    int calls = armed.load();
    while (calls > 0) {
        // INT_MAX never counts down. Otherwise the weak compare-exchange takes one call or, if it
        // loses a race, reloads calls and retries.
        if (calls == kAlways || armed.compare_exchange_weak(calls, calls - 1)) {
            return true;
        }
    }
    return false;
}

}  // namespace kavel_platform
