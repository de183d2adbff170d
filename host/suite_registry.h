// The host's named suites behind SPBasicSuite, with an account of every acquisition and
// release. A test can make any suite missing or its release fail.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "sdk/SPBasic.h"
#include "sdk/SuiteTraits.h"

namespace host {

class SuiteRegistry {
  public:
    static SuiteRegistry& Instance();

    // The basic suite that the host hands to the module in PF_InData.
    SPBasicSuite* BasicSuite();

    void Register(const std::string& name, A_long version, const void* suite);
    template <class S>
    void Register(const S* suite) {
        Register(SuiteTraits<S>::name, SuiteTraits<S>::version, suite);
    }

    // Test controls; Reset() brings every suite back and clears the counters.
    void SetMissing(const std::string& name, bool missing);
    void SetReleaseFails(const std::string& name, bool fails);
    void ResetControls();

    size_t Outstanding();                          // acquisitions not yet released
    size_t Acquisitions(const std::string& name);  // all versions
    size_t Releases(const std::string& name);
    void ResetCounts();

    SPErr Acquire(const char* name, A_long version, const void** suite);
    SPErr Release(const char* name, A_long version);

  private:
    using Key = std::pair<std::string, A_long>;
    struct Entry {
        const void* suite = nullptr;
        size_t acquired = 0;
        size_t released = 0;
    };
    std::recursive_mutex mutex_;
    std::map<Key, Entry> suites_;
    std::map<std::string, bool> missing_;
    std::map<std::string, bool> release_fails_;
};

}  // namespace host
