// A loaded effect module: its property resource, its registration and its entry point.
#pragma once

#include <string>

#include "host/pipl_reader.h"
#include "sdk/AE_Effect.h"

namespace host {

struct Registration {
    std::string name, match_name, category, entry_point;
    A_long kind = 0, api_version_major = 0, api_version_minor = 0, reserved_info = 0;
    int calls = 0;
};

class Module {
  public:
    // Reads and checks the property resource, loads the module, registers it and checks
    // that the registration agrees with the resource. Throws std::runtime_error.
    explicit Module(const std::string& path);
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    const std::string& Path() const { return path_; }
    const PropertyList& Resource() const { return resource_; }
    const Registration& Registered() const { return registration_; }
    PF_EffectMainFunc EntryPoint() const { return entry_; }

  private:
    std::string path_;
    PropertyList resource_;
    Registration registration_;
    PF_EffectMainFunc entry_ = nullptr;
};

// Where the module lies: $KAVEL_MODULE_PATH, else plugins/Kavel.so next to or above the
// running program.
std::string DefaultModulePath();

// The flag names of an out_flags or out_flags2 word, for people.
std::string OutFlagNames(A_long flags);
std::string OutFlag2Names(A_long flags);

}  // namespace host
