/*
 * Read-only queries over the shared registry of windows, classes and contexts. Each function holds
 * the registry mutex only for its own lookup, so a count or yes/no answer is a snapshot that
 * another thread may change as soon as the lock is released.
 */
#include "platform/platform_state.h"
#include "platform/registry.h"

namespace kavel_platform {

std::size_t LiveWindowCount() {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.windows.size();
}

std::size_t RegisteredClassCount() {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.classes.size();
}

std::size_t LiveContextCount() {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.contexts.size();
}

bool IsClassRegistered(LPCSTR className) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.FindClass(className) != nullptr;
}

bool IsContext(HGLRC context) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.FindContext(context) != nullptr;
}

bool ShareObjects(HGLRC first, HGLRC second) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const Context* a = registry.FindContext(first);
    const Context* b = registry.FindContext(second);
    // An unknown handle on either side gives false. A known context compared with itself gives
    // true, since both lookups find the same share group.
    return a != nullptr && b != nullptr && a->shareGroup == b->shareGroup;
}

bool IsCurrentOnAnyThread(HGLRC context) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const Context* record = registry.FindContext(context);
    return record != nullptr && record->currentOn != std::thread::id();
}

}  // namespace kavel_platform
