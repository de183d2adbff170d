// The host's own suites that every command may reach: handles, text, registration.
#pragma once

#include <string>
#include <vector>

#include "sdk/AE_Effect.h"
#include "sdk/AE_GeneralPlug.h"

namespace host {

// Registers the handle, ANSI and utility suites with the suite registry (once).
void InstallBaseSuites();

// The utility callbacks table handed in PF_InData::utils.
PF_UtilCallbacks* UtilCallbacks();

// Registration through "AEGP Utility Suite": the names registered, the id handed out
// next, and an error a test can make the registration answer.
struct RegistrationLog {
    std::vector<std::string> names;
    AEGP_PluginID next_id = 17;
    A_Err fail_with = 0;
};
RegistrationLog& Registrations();

// Texts the ANSI suite had to cut to fit the host's fixed buffers.
size_t TruncatedTexts();

}  // namespace host
