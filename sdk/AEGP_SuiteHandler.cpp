/*
 * Caches up to 16 suites by name and version. A repeat request returns the stored pointer without
 * asking the host again, and the destructor releases each stored suite exactly once, newest first.
 */
#include "sdk/AEGP_SuiteHandler.h"

#include <cstring>

AEGP_SuiteHandler::AEGP_SuiteHandler(const SPBasicSuite* basic) : basic_(basic) {
    if (basic_ == nullptr) {
        throw A_Err{PF_Err_BAD_CALLBACK_PARAM};
    }
}

AEGP_SuiteHandler::~AEGP_SuiteHandler() {
    // Release in the reverse order of acquisition.
    while (count_ > 0) {
        const Acquired& a = acquired_[--count_];
        basic_->ReleaseSuite(a.name, a.version);
    }
}

const void* AEGP_SuiteHandler::Acquire(const char* name, A_long version) const {
    for (size_t i = 0; i < count_; ++i) {
        if (acquired_[i].version == version && std::strcmp(acquired_[i].name, name) == 0) {
            return acquired_[i].suite;
        }
    }
    // A full table throws before the host is asked, so no suite is ever held without a slot to
    // release it from.
    if (count_ == acquired_.size()) {
        throw A_Err{PF_Err_OUT_OF_MEMORY};
    }
    const void* suite = nullptr;
    if (basic_->AcquireSuite(name, version, &suite) != kSPNoError || suite == nullptr) {
        throw A_Err{PF_Err_BAD_CALLBACK_PARAM};
    }
    acquired_[count_++] = Acquired{name, version, suite};
    return suite;
}
