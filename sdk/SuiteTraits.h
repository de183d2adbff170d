// The name and version under which each suite is acquired. Every suite header
// specialises SuiteTraits for the suites it declares.
#pragma once

#include "sdk/AE_Types.h"

template <class Suite>
struct SuiteTraits;

#define KAVEL_SUITE_TRAITS(SuiteType, NameString, VersionNumber) \
    template <>                                                  \
    struct SuiteTraits<SuiteType> {                              \
        static constexpr const char* name = NameString;          \
        static constexpr A_long version = VersionNumber;         \
    }
