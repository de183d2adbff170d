/*
 * Builds the host's handle, ANSI and utility suites, and the PF_UtilCallbacks table, from the same
 * free functions, so a handle made through either route lives in HandleLedger's single instance.
 * InstallBaseSuites registers the three suite tables once with SuiteRegistry. UtilCallbacks lazily
 * builds one table that every caller shares. The text routines clamp output to fixed buffer sizes
 * and count each cut in an atomic counter. Registration through the utility suite appends to a
 * shared log under a mutex.
 */
#include "host/base_suites.h"

#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "host/handle_ledger.h"
#include "host/suite_registry.h"
#include "sdk/AE_EffectSuites.h"

namespace host {
namespace {

// Counted atomically, so TruncatedTexts can read the count without taking a lock.
std::atomic<size_t> truncated_texts{0};
std::mutex registration_mutex;

PF_Handle NewHandle(A_u_longlong size) {
    return HandleLedger::Instance().New(size);
}
void* LockHandle(PF_Handle h) {
    return HandleLedger::Instance().Lock(h);
}
void UnlockHandle(PF_Handle h) {
    HandleLedger::Instance().Unlock(h);
}
void DisposeHandle(PF_Handle h) {
    HandleLedger::Instance().Dispose(h);
}
A_u_longlong HandleSize(PF_Handle h) {
    return HandleLedger::Instance().Size(h);
}
PF_Err ResizeHandle(A_u_longlong size, PF_Handle* h) {
    return HandleLedger::Instance().Resize(size, h);
}
// The 32-bit-size entries widen into the 64-bit ones. HandleSize32 narrows the result back with a
// plain cast.
PF_Handle NewHandle32(A_HandleSize size) {
    return NewHandle(size);
}
A_HandleSize HandleSize32(PF_Handle h) {
    return static_cast<A_HandleSize>(HandleSize(h));
}
PF_Err ResizeHandle32(A_HandleSize size, PF_Handle* h) {
    return ResizeHandle(size, h);
}

// The host's fixed text buffers: the return message (256 bytes) is the largest one that
// formatted text goes into, a parameter name (32 bytes) the one copied text goes into.
constexpr size_t FormattedBufferSize = PF_MAX_EFFECT_MSG_LEN + 1;
// Strcpy relies on this limit, whatever size the caller's destination buffer actually has.
constexpr size_t CopiedBufferSize = PF_MAX_EFFECT_PARAM_NAME_LEN + 1;

// Writes at most FormattedBufferSize bytes, terminator included. vsnprintf returns the length the
// whole text would have had, so a longer text counts as cut and reports FormattedBufferSize - 1,
// the characters actually kept. A negative encoding-error result passes through unchanged.
int Sprintf(A_char* buffer, const A_char* format, ...) {
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, FormattedBufferSize, format, args);
    va_end(args);
    if (written >= static_cast<int>(FormattedBufferSize)) {
        ++truncated_texts;
        return static_cast<int>(FormattedBufferSize) - 1;
    }
    return written;
}

// strnlen stops scanning at CopiedBufferSize, so a source of that length or longer counts as cut
// and keeps CopiedBufferSize - 1 characters. A source one character shorter fits uncut. The copy
// always ends with a terminator.
A_char* Strcpy(A_char* destination, const A_char* source) {
    const size_t length = strnlen(source, CopiedBufferSize);
    if (length == CopiedBufferSize) {
        ++truncated_texts;
    }
    const size_t copied = std::min(length, CopiedBufferSize - 1);
    std::memcpy(destination, source, copied);
    destination[copied] = '\0';
    return destination;
}

// Under the mutex, a nonzero fail_with answers at once and logs nothing. Otherwise the name is
// logged and next_id is handed out, then advanced, so with the default log the first two
// registrations get 17 and 18.
A_Err RegisterWithAEGP(AEGP_GlobalRefcon, const A_char* name, AEGP_PluginID* id) {
    std::lock_guard lock(registration_mutex);
    RegistrationLog& log = Registrations();
    if (log.fail_with != 0) {
        return log.fail_with;
    }
    log.names.emplace_back(name);
    *id = log.next_id++;
    return PF_Err_NONE;
}

PF_HandleSuite2 HandleSuite = {NewHandle32,   LockHandle,   UnlockHandle,
                               DisposeHandle, HandleSize32, ResizeHandle32};

// Aggregate initialization is positional, so this order must match the field order of
// PF_ANSIRoutines.
constexpr PF_ANSIRoutines AnsiRoutines = {::atan, ::atan2, ::ceil, ::cos,   ::exp, ::fabs, ::floor,
                                          ::fmod, ::hypot, ::log,  ::log10, ::pow, ::sin,  ::sqrt,
                                          ::tan,  Sprintf, Strcpy, ::asin,  ::acos};

PF_ANSICallbacksSuite1 AnsiSuite = {AnsiRoutines};

// Every entry except the last answers success and does nothing. Both version queries report 0.0.
AEGP_UtilitySuite7 UtilitySuite = {
    [](AEGP_PluginID, const A_char*) -> A_Err { return PF_Err_NONE; },
    [](AEGP_PluginID, const A_u_short*) -> A_Err { return PF_Err_NONE; },
    [](A_short* major, A_short* minor) -> A_Err {
        *major = *minor = 0;
        return PF_Err_NONE;
    },
    [](A_short* major, A_short* minor) -> A_Err {
        *major = *minor = 0;
        return PF_Err_NONE;
    },
    [](void*) -> A_Err { return PF_Err_NONE; },
    [](A_Boolean, void*) -> A_Err { return PF_Err_NONE; },
    [](A_long, A_char*, A_Err*) -> A_Err { return PF_Err_NONE; },
    [](const A_char*) -> A_Err { return PF_Err_NONE; },
    []() -> A_Err { return PF_Err_NONE; },
    RegisterWithAEGP};

// ansi copies the same routines that the ANSI suite holds, so both routes format text under the
// same limits. Fields not set here stay zero from value initialization.
PF_UtilCallbacks MakeUtilCallbacks() {
    PF_UtilCallbacks utils{};
    utils.host_new_handle = NewHandle;
    utils.host_lock_handle = LockHandle;
    utils.host_unlock_handle = UnlockHandle;
    utils.host_dispose_handle = DisposeHandle;
    utils.host_get_handle_size = HandleSize;
    utils.host_resize_handle = ResizeHandle;
    utils.ansi = PF_ANSICallbacks{AnsiRoutines, {0}};
    return utils;
}

}  // namespace

// call_once makes repeated or concurrent calls register the tables only once.
void InstallBaseSuites() {
    static std::once_flag once;
    std::call_once(once, [] {
        SuiteRegistry& registry = SuiteRegistry::Instance();
        registry.Register(&HandleSuite);
        registry.Register(&AnsiSuite);
        registry.Register(&UtilitySuite);
    });
}

// A function-local static, built on the first call with thread-safe initialization. Every caller
// receives the address of the same table.
PF_UtilCallbacks* UtilCallbacks() {
    static PF_UtilCallbacks utils = MakeUtilCallbacks();
    return &utils;
}

RegistrationLog& Registrations() {
    static RegistrationLog log;
    return log;
}

size_t TruncatedTexts() {
    return truncated_texts.load();
}

}  // namespace host
