// Module handles and the per-thread last error.
#include "platform/registry.h"
#include "platform/windows.h"

using namespace kavel_platform;

namespace {
// The process's executable: the only module this stand-in names.
struct ProcessModule {
} const processModule{};
}  // namespace

extern "C" {

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    if (moduleName != nullptr) {
        return Fail<HMODULE>(ERROR_MOD_NOT_FOUND, nullptr);
    }
    return reinterpret_cast<HMODULE>(const_cast<ProcessModule*>(&processModule));
}

DWORD WINAPI GetLastError(void) {
    return CurrentThread().lastError;
}

void WINAPI SetLastError(DWORD error) {
    CurrentThread().lastError = error;
}

}  // extern "C"
