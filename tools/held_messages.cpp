#include "tools/held_messages.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <iterator>

#include "tools/image_output.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KAVEL_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KAVEL_SANITIZED 1
#endif
#if defined(KAVEL_SANITIZED)
#include <sanitizer/common_interface_defs.h>
#endif

namespace tool {
namespace {

// The descriptors of the messages held, for a crash to print them: the held ones are taken once.
std::atomic<int> crash_held{-1};
std::atomic<int> crash_saved{-1};
static_assert(std::atomic<int>::is_always_lock_free,
              "a signal handler may use only lock-free atomics");

constexpr int CrashSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction previous_actions[std::size(CrashSignals)];

// Standard error back, and what was held written to it. Safe in a signal handler.
void PrintHeldOnCrash() {
    const int held = crash_held.exchange(-1);
    const int saved = crash_saved.load();
    if (held < 0 || saved < 0) {
        return;
    }
    ::dup2(saved, STDERR_FILENO);
    char buffer[4096];
    off_t at = 0;
    for (ssize_t got; (got = ::pread(held, buffer, sizeof buffer, at)) > 0; at += got) {
        for (ssize_t written = 0; written < got;) {
            const ssize_t done =
                ::write(STDERR_FILENO, buffer + written, static_cast<size_t>(got - written));
            if (done <= 0 && errno != EINTR) {
                return;
            }
            written += done > 0 ? done : 0;
        }
    }
}

// Prints what was held, then lets the signal do what it did before: the tool's own handler (which
// removes unfinished files) or the default.
void PrintHeldAndGoOn(int number) {
    const int error = errno;
    PrintHeldOnCrash();
    for (size_t i = 0; i < std::size(CrashSignals); ++i) {
        if (CrashSignals[i] == number) {
            ::sigaction(number, &previous_actions[i], nullptr);
        }
    }
    // Blocked while this handler runs: delivered to that action as it returns.
    ::raise(number);
    errno = error;
}

void RestoreCrashActions() {
    for (size_t i = 0; i < std::size(CrashSignals); ++i) {
        ::sigaction(CrashSignals[i], &previous_actions[i], nullptr);
    }
}

}  // namespace

HeldMessages::HeldMessages() {
    std::cerr.flush();
    std::fflush(stderr);
    held_ = ::memfd_create("kavel-held-messages", MFD_CLOEXEC);
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (held_ < 0 || saved_ < 0 || ::dup2(held_, STDERR_FILENO) < 0) {
        // Nothing held: messages go where they went.
        if (held_ >= 0) {
            ::close(held_);
        }
        if (saved_ >= 0) {
            ::close(saved_);
        }
        held_ = saved_ = -1;
        return;
    }
    crash_saved.store(saved_);
    crash_held.store(held_);
    for (size_t i = 0; i < std::size(CrashSignals); ++i) {
        struct sigaction action {};
        action.sa_handler = PrintHeldAndGoOn;
        ::sigaction(CrashSignals[i], &action, &previous_actions[i]);
    }
#if defined(KAVEL_SANITIZED)
    __sanitizer_set_death_callback(PrintHeldOnCrash);
#endif
}

HeldMessages::~HeldMessages() {
    const std::string messages = Take();
    std::fwrite(messages.data(), 1, messages.size(), stderr);
}

std::string HeldMessages::Take() {
    if (held_ < 0) {
        return "";
    }
    std::cerr.flush();
    std::fflush(stderr);
#if defined(KAVEL_SANITIZED)
    __sanitizer_set_death_callback(nullptr);
#endif
    RestoreCrashActions();
    crash_held.store(-1);
    crash_saved.store(-1);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    std::string messages;
    char buffer[4096];
    off_t at = 0;
    for (ssize_t got; (got = ::pread(held_, buffer, sizeof buffer, at)) > 0; at += got) {
        messages.append(buffer, static_cast<size_t>(got));
    }
    ::close(held_);
    held_ = saved_ = -1;
    return messages;
}

std::string WithHeldMessages(const std::string& reason, const std::string& messages) {
    std::string unsaid;
    for (size_t start = 0; start < messages.size();) {
        const size_t end = std::min(messages.find('\n', start), messages.size());
        const std::string message = messages.substr(start, end - start);
        start = end + 1;
        // "libpng error: Not enough image data" says no more than a reason that holds "Not
        // enough image data".
        const size_t colon = message.find(": ");
        const std::string said = colon == std::string::npos ? message : message.substr(colon + 2);
        if (reason.find(said) == std::string::npos) {
            unsaid += message + "\n";
        }
    }
    const std::string more = OneLineReason(unsaid, "");
    return more.empty() ? reason : reason + "; " + more;
}

}  // namespace tool
