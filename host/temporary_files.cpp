#include "host/temporary_files.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace host {
namespace {

// Many more than the render threads that may each write a frame at once.
constexpr int Slots = 256;

// Each name is set once and freed only after its slot is emptied. A handler sets `ending` before
// it reads the slots, and from then on no name is freed: one it read may still be in use. Both
// sides use sequentially consistent order, so that either a handler sees a name or its owner
// sees `ending`.
std::atomic<char*> names[Slots] = {};
std::atomic<bool> ending{false};
static_assert(std::atomic<char*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "a signal handler may use only lock-free atomics");

void RemoveAndEnd(int number) {
    const int error = errno;
    ending.store(true);
    for (std::atomic<char*>& slot : names) {
        if (const char* name = slot.load()) {
            ::unlink(name);
        }
    }
    // Blocked while the handler runs, the signal ends the process once it returns.
    ::signal(number, SIG_DFL);
    ::raise(number);
    errno = error;
}

}  // namespace

void RemoveTemporaryFilesOnSignals() {
    for (const int number : {SIGINT, SIGTERM}) {
        struct sigaction old {};
        if (::sigaction(number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = RemoveAndEnd;
        sigemptyset(&action.sa_mask);
        ::sigaction(number, &action, nullptr);
    }
}

ListedTemporaryFile::ListedTemporaryFile(const std::string& path) {
    char* name = ::strdup(path.c_str());
    for (int i = 0; name != nullptr && i < Slots && slot_ < 0; ++i) {
        char* empty = nullptr;
        if (names[i].compare_exchange_strong(empty, name)) {
            slot_ = i;
        }
    }
    if (slot_ < 0) {
        std::free(name);  // the file is still written, only not removed by a signal
        return;
    }
    if (ending.load()) {
        // A handler is ending the process and may have read the slots before this name was in
        // them: remove the file here and wait for the end.
        ::unlink(name);
        for (;;) {
            ::pause();
        }
    }
}

ListedTemporaryFile::~ListedTemporaryFile() {
    if (slot_ < 0) {
        return;
    }
    char* name = names[slot_].exchange(nullptr);
    if (!ending.load()) {
        std::free(name);
    }
}

}  // namespace host
