#include "host/temporary_files.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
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

// Signals that end a process by default, those GNU sort cleans up after too, and those of a
// crash. Not SIGXFSZ: the tool ignores it, so that a write beyond the size limit fails and is
// reported. A crash's signal, re-raised by the handler, is delivered as the handler returns, before
// the faulting instruction runs again.
constexpr int EndingSignals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGPIPE, SIGTERM, SIGALRM, SIGPROF,
                                 SIGVTALRM, SIGXCPU, SIGABRT, SIGSEGV, SIGBUS,  SIGFPE};

// Each name is set once and freed only after its slot is emptied. A handler sets `ending` before
// it reads the slots, and from then on no name is freed: one it read may still be in use.
// `creating` counts the threads between creating a file and listing it; a handler waits until
// none is, and a thread that counts itself in after `ending` was set creates nothing. Every
// access is sequentially consistent, so that either a handler sees a name or a count, or the
// thread sees `ending`.
std::atomic<char*> names[Slots] = {};
std::atomic<bool> ending{false};
std::atomic<int> creating{0};
static_assert(std::atomic<char*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free,
              "a signal handler may use only lock-free atomics");

sigset_t EndingSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int number : EndingSignals) {
        sigaddset(&set, number);
    }
    return set;
}

void RemoveAndEnd(int number) {
    const int error = errno;
    ending.store(true);
    // The creating threads block these signals, so none of them is this thread.
    while (creating.load() != 0) {
        ::poll(nullptr, 0, 1);
    }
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
    const sigset_t ending_signals = EndingSignalSet();
    for (const int number : EndingSignals) {
        struct sigaction old {};
        if (::sigaction(number, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = RemoveAndEnd;
        action.sa_mask = ending_signals;  // one handler at a time on a thread
        ::sigaction(number, &action, nullptr);
    }
}

ListedTemporaryFile::ListedTemporaryFile(const std::string& path, int flags, mode_t mode)
    // Copied before counting in: a handler waiting for this thread may have interrupted one
    // that holds the allocator's lock.
    : name_(::strdup(path.c_str())) {
    // No handler runs on this thread while it counts as creating: it would wait for itself.
    const sigset_t ending_signals = EndingSignalSet();
    sigset_t old;
    ::pthread_sigmask(SIG_BLOCK, &ending_signals, &old);
    creating.fetch_add(1);
    const bool stopped = ending.load();
    if (!stopped) {
        fd_ = ::open(path.c_str(), O_CREAT | O_EXCL | flags, mode);
        error_ = fd_ < 0 ? errno : 0;
    }
    // Only a file that this call created is listed: after a clash the name is another's.
    for (int i = 0; fd_ >= 0 && name_ != nullptr && i < Slots && slot_ < 0; ++i) {
        char* empty = nullptr;
        if (names[i].compare_exchange_strong(empty, name_)) {
            slot_ = i;
        }
    }
    creating.fetch_sub(1);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (stopped) {
        // A handler is ending the process.
        for (;;) {
            ::pause();
        }
    }
    if (slot_ < 0) {
        std::free(name_);  // a file made is still written, only not removed by a signal
        name_ = nullptr;
    }
}

ListedTemporaryFile::~ListedTemporaryFile() {
    if (slot_ >= 0) {
        names[slot_].store(nullptr);
        if (ending.load()) {
            return;  // a handler may be reading the name
        }
    }
    std::free(name_);
}

}  // namespace host
