/*
 * Backs the SPBasicSuite that modules receive: its acquire and release entries forward to one
 * process-wide registry, which maps a suite's name and version to its registered table and counts
 * each acquisition and release on that entry. Test controls can hide a suite by name or make its
 * release answer an error, and every member takes the same recursive mutex, so the counts stay
 * consistent across threads.
 */
#include "host/suite_registry.h"

#include <cstdlib>
#include <cstring>

namespace host {
namespace {

SPErr AcquireSuite(const char* name, A_long version, const void** suite) {
    return SuiteRegistry::Instance().Acquire(name, version, suite);
}
SPErr ReleaseSuite(const char* name, A_long version) {
    return SuiteRegistry::Instance().Release(name, version);
}
A_Boolean IsEqual(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}
// A failed allocation leaves *block null and answers kSPSuiteNotFoundError, the same code a
// missing suite answers.
SPErr AllocateBlock(size_t size, void** block) {
    *block = std::malloc(size);
    return *block != nullptr ? kSPNoError : kSPSuiteNotFoundError;
}
SPErr FreeBlock(void* block) {
    std::free(block);
    return kSPNoError;
}
SPErr ReallocateBlock(void* block, size_t size, void** grown) {
    *grown = std::realloc(block, size);
    return *grown != nullptr ? kSPNoError : kSPSuiteNotFoundError;
}
SPErr Undefined() {
    return kSPNoError;
}

// Positional, in SPBasicSuite's field order: acquire, release, is-equal, allocate, free,
// reallocate, undefined.
SPBasicSuite BasicSuiteTable = {AcquireSuite, ReleaseSuite,    IsEqual,  AllocateBlock,
                                FreeBlock,    ReallocateBlock, Undefined};

}  // namespace

SuiteRegistry& SuiteRegistry::Instance() {
    static SuiteRegistry registry;
    return registry;
}

SPBasicSuite* SuiteRegistry::BasicSuite() {
    return &BasicSuiteTable;
}

void SuiteRegistry::Register(const std::string& name, A_long version, const void* suite) {
    std::lock_guard lock(mutex_);
    // Registering the same name and version again replaces the table and keeps its counts.
    suites_[{name, version}].suite = suite;
}

void SuiteRegistry::SetMissing(const std::string& name, bool missing) {
    std::lock_guard lock(mutex_);
    missing_[name] = missing;
}

void SuiteRegistry::SetReleaseFails(const std::string& name, bool fails) {
    std::lock_guard lock(mutex_);
    release_fails_[name] = fails;
}

void SuiteRegistry::ResetControls() {
    std::lock_guard lock(mutex_);
    missing_.clear();
    release_fails_.clear();
}

SPErr SuiteRegistry::Acquire(const char* name, A_long version, const void** suite) {
    std::lock_guard lock(mutex_);
    *suite = nullptr;
    // With *suite already null, any failure hands out nothing. Reading missing_[name] inserts a
    // false entry for a name never set, which ResetControls clears.
    const auto found = suites_.find({name, version});
    if (found == suites_.end() || missing_[name]) {
        return kSPSuiteNotFoundError;
    }
    ++found->second.acquired;
    *suite = found->second.suite;
    return kSPNoError;
}

SPErr SuiteRegistry::Release(const char* name, A_long version) {
    std::lock_guard lock(mutex_);
    // Only an unknown name and version is refused; a suite set missing can still be released, so
    // one hidden after it was acquired can be given back.
    const auto found = suites_.find({name, version});
    if (found == suites_.end()) {
        return kSPSuiteNotFoundError;
    }
    // A failing release still counts as given back: the host forgets the acquisition.
    ++found->second.released;
    return release_fails_[name] ? kSPSuiteNotFoundError : kSPNoError;
}

size_t SuiteRegistry::Outstanding() {
    std::lock_guard lock(mutex_);
    size_t outstanding = 0;
    for (const auto& [key, entry] : suites_) {
        // Summed over every name and version: acquired 3, released 2 on one entry and 1, 1 on
        // another gives 1.
        outstanding += entry.acquired - entry.released;
    }
    return outstanding;
}

size_t SuiteRegistry::Acquisitions(const std::string& name) {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& [key, entry] : suites_) {
        n += key.first == name ? entry.acquired : 0;
    }
    return n;
}

size_t SuiteRegistry::Releases(const std::string& name) {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& [key, entry] : suites_) {
        n += key.first == name ? entry.released : 0;
    }
    return n;
}

void SuiteRegistry::ResetCounts() {
    std::lock_guard lock(mutex_);
    for (auto& [key, entry] : suites_) {
        entry.acquired = entry.released = 0;
    }
}

}  // namespace host
