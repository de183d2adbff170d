#include "tests/damaged/layer_reads.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <new>
#include <thread>

#include "tests/damaged/failed_allocations.h"
#include "tools/image_files.h"

namespace damaged {
namespace {

namespace fs = std::filesystem;

constexpr double MiB = 1024.0 * 1024.0;

// A plain read of a seed (at most 64x64) peaks at 50 to 65 MiB resident here, most of it the
// libraries this program loads, and takes at most 0.3 s of processor time. A damaged file is as
// small, so no read of one needs much more: far above both lie the bounds. A header that claims
// the largest layer (16384x16384) costs 1 GiB per channel read as floats, and a decoder that works
// through such a claim takes seconds.
constexpr double MemoryBoundMiB = 256;
constexpr double ProcessorBoundSeconds = 10;

// Guards only, so that a reading cannot exhaust the machine or run for ever; what they stop is a
// failure. Memory is guarded as it is used, resident: a reading is stopped once it holds a
// quarter of the readings' share (watched every few milliseconds, so it may overshoot by a few
// tens of MiB). Address space that no page was ever written to costs nothing, and a valid layer
// of the largest size takes gigabytes of it untouched (its world, 4 GiB as floats, and a
// decoder's buffers); its guard lies far above that, against a runaway the resident watch would
// see too late. Waiting (a lock never released) takes no processor time, so the clock guards too,
// with room for a machine busy with other work.
constexpr size_t ResidentGuard = size_t{1} << 30;  // 1 GiB
constexpr rlim_t AddressSpaceGuard = rlim_t{12} << 30;
constexpr rlim_t MemoryForReadings = rlim_t{12} << 30;
// Far above the processor bound, so that a slow reading is measured, and reported as that.
constexpr unsigned ProcessorGuardSeconds = 90;
constexpr unsigned ClockGuardSeconds = 4 * ProcessorGuardSeconds;

// How the reading process reports the largest allocation refused to it.
constexpr const char* AllocationRefused = "refused an allocation of";

// How a reading process ends, besides by a signal.
constexpr int ReadStatus = 40;
constexpr int RefusedStatus = 41;
constexpr int OutOfMemoryStatus = 42;
constexpr int ResidentGuardStatus = 43;

// Ends a child process without the static destructors: log4cplus's (loaded for OpenImageIO's
// DICOM reader) waits for threads that only the parent has.
[[noreturn]] void EndChild(int status) {
    std::fflush(nullptr);
    ::_exit(status);
}

// C libraries report a refused allocation in their messages (libpng's "Insufficient memory",
// libjpeg's "Insufficient memory", libtiff's "No space for" or "Cannot allocate", OpenJPEG's "Not
// enough memory", giflib's "Failed to allocate"), which the tool passes on with the file's name.
// A size refused before anything is allocated (a container's length error, libtiff's own limit)
// is no such message.
bool SpeaksOfRefusedMemory(std::string message, const std::string& path) {
    for (size_t at; (at = message.find(path)) != std::string::npos;) {
        message.erase(at, path.size());
    }
    std::transform(message.begin(), message.end(), message.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const char* const phrases[] = {"out of memory",    "insufficient memory", "not enough memory",
                                   "no space for",     "failed to allocate",  "unable to allocate",
                                   "cannot allocate",  "can't allocate",      "could not allocate",
                                   "error allocating", "allocation fail",     "memory error",
                                   "bad_alloc"};
    return std::any_of(std::begin(phrases), std::end(phrases), [&](const char* phrase) {
        return message.find(phrase) != std::string::npos;
    });
}

// Stops this process once its resident memory passes the guard: a thread of its own reads the
// kernel's count every 2 ms.
void WatchResidentMemory() {
    std::thread([] {
        const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        for (;;) {
            const int statm = ::open("/proc/self/statm", O_RDONLY);
            char text[128] = {};
            const ssize_t length = statm >= 0 ? ::read(statm, text, sizeof text - 1) : -1;
            if (statm >= 0) {
                ::close(statm);
            }
            size_t total = 0;
            size_t resident = 0;
            if (length > 0 && std::sscanf(text, "%zu %zu", &total, &resident) == 2 &&
                resident * page > ResidentGuard) {
                EndChild(ResidentGuardStatus);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }).detach();
}

// Reads the layer file as the tool does, in this process, and ends it with how that went.
[[noreturn]] void ReadInThisProcess(const std::string& path, const std::string& log,
                                    PF_PixelFormat format) {
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::close(out);
    }
    const rlimit space{AddressSpaceGuard, AddressSpaceGuard};
    // SIGXCPU at the soft limit; the kernel sends SIGKILL at the hard one.
    const rlimit processor{ProcessorGuardSeconds, ProcessorGuardSeconds + 5};
    ::setrlimit(RLIMIT_AS, &space);
    ::setrlimit(RLIMIT_CPU, &processor);
    ::alarm(ClockGuardSeconds);
    WatchResidentMemory();
    int status = RefusedStatus;
    try {
        tool::ReadLayerImage(path, format);  // the image freed, so that the heap is checked
        status = ReadStatus;
    } catch (const std::bad_alloc&) {
        std::printf("out of memory\n");
        status = OutOfMemoryStatus;
    } catch (const std::exception& e) {
        std::printf("%s\n", e.what());
        if (SpeaksOfRefusedMemory(e.what(), path)) {
            status = OutOfMemoryStatus;
        }
    }
    if (const size_t refused = LargestFailedAllocation(); refused != 0) {
        std::printf("%s %zu bytes\n", AllocationRefused, refused);
        status = OutOfMemoryStatus;
    }
    EndChild(status);
}

std::string Figure(double value, const char* unit) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f %s", value < 10 ? 2 : 0, value, unit);
    return text;
}

// What the reading process said of the memory it was refused: the largest allocation refused
// through operator new, or the reader's message, which follows the file's name.
std::string RefusalOf(const std::string& file, const std::string& log) {
    std::ifstream in(log);
    std::string first;
    std::getline(in, first);
    if (const size_t named = first.find(file + ": "); named != std::string::npos) {
        first.erase(0, named + file.size() + 2);
    }
    for (size_t at; (at = first.find(file)) != std::string::npos;) {
        first.replace(at, file.size(), fs::path(file).filename().string());
    }
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(AllocationRefused, 0) == 0) {
            return line;
        }
    }
    return first;
}

// What went wrong with the reading of `file` that ended with `status`, having printed `log`.
std::vector<std::string> FaultsOf(int status, double peak_mib, double seconds,
                                  const std::string& file, const std::string& log) {
    std::vector<std::string> faults;
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        std::string what = std::string("killed by SIG") + sigabbrev_np(signal);
        if (signal == SIGXCPU || (signal == SIGKILL && seconds >= ProcessorGuardSeconds)) {
            what +=
                ": a hang, stopped at " + Figure(ProcessorGuardSeconds, "s") + " of processor time";
        } else if (signal == SIGALRM) {
            what += ": a hang, stopped after " + Figure(ClockGuardSeconds, "s");
        }
        faults.push_back(what);
    } else if (WEXITSTATUS(status) == ResidentGuardStatus) {
        faults.push_back("stopped at the " + Figure(ResidentGuard / MiB / 1024, "GiB") +
                         " resident-memory guard");
    } else if (WEXITSTATUS(status) == OutOfMemoryStatus) {
        faults.push_back("out of memory at the " + Figure(AddressSpaceGuard / MiB / 1024, "GiB") +
                         " address-space guard (" + RefusalOf(file, log) + ")");
    } else if (WEXITSTATUS(status) != ReadStatus && WEXITSTATUS(status) != RefusedStatus) {
        faults.push_back("exit status " + std::to_string(WEXITSTATUS(status)));
    }
    if (peak_mib > MemoryBoundMiB) {
        faults.push_back("peak resident memory " + Figure(peak_mib, "MiB") + ", over the " +
                         Figure(MemoryBoundMiB, "MiB") + " bound");
    }
    if (seconds > ProcessorBoundSeconds) {
        faults.push_back(Figure(seconds, "s") + " of processor time, over the " +
                         Figure(ProcessorBoundSeconds, "s") + " bound");
    }
    return faults;
}

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

}  // namespace

std::string ReadingBounds() {
    return "a reading fails over " + Figure(MemoryBoundMiB, "MiB") + " resident or " +
           Figure(ProcessorBoundSeconds, "s") + " of processor time; it is stopped at " +
           Figure(ResidentGuard / MiB / 1024, "GiB") + " resident, and refused memory at " +
           Figure(AddressSpaceGuard / MiB / 1024, "GiB") + " of address space";
}

LayerReads::LayerReads(fs::path kept, std::function<void(const ReadResult&)> done)
    : kept_(std::move(kept)), done_(std::move(done)) {
    // As many readings at once as this process may use processors, as nproc counts them, and as
    // the memory set aside for them holds at their resident guard.
    cpu_set_t usable;
    const size_t processors =
        ::sched_getaffinity(0, sizeof usable, &usable) == 0 ? std::max(1, CPU_COUNT(&usable)) : 1;
    at_once_ = std::clamp<size_t>(MemoryForReadings / ResidentGuard, 1, processors);
}

void LayerReads::Start(size_t number, const std::string& file, const std::string& what,
                       PF_PixelFormat format) {
    while (running_.size() >= at_once_) {
        FinishOne();
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ReadInThisProcess(file, file + ".log", format);
    }
    if (pid < 0) {
        std::perror("fork");
        std::exit(2);
    }
    running_[pid] = {number, file, what};
}

void LayerReads::FinishAll() {
    while (!running_.empty()) {
        FinishOne();
    }
}

void LayerReads::FinishOne() {
    int status = 0;
    rusage usage{};
    const pid_t pid = ::wait4(-1, &status, 0, &usage);
    if (pid < 0) {
        if (errno == EINTR) {
            return;
        }
        std::perror("wait4");
        std::exit(2);
    }
    const auto it = running_.find(pid);
    if (it == running_.end()) {
        return;
    }
    ReadResult result;
    result.number = it->second.number;
    result.file = it->second.file;
    result.what = it->second.what;
    running_.erase(it);
    result.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    result.processor_seconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    result.read = WIFEXITED(status) && WEXITSTATUS(status) == ReadStatus;
    const std::string log = result.file + ".log";
    result.faults = FaultsOf(status, result.peak_mib, result.processor_seconds, result.file, log);
    if (result.faults.empty()) {
        fs::remove(result.file);
        fs::remove(log);
    } else {
        const fs::path kept = kept_ / fs::path(result.file).filename();
        {
            // After what the reading printed, which may end without a line's end (an abort's).
            std::ofstream out(log, std::ios::app);
            out << "\n" << result.what << "\n";
            for (const std::string& fault : result.faults) {
                out << fault << "\n";
            }
        }
        fs::rename(result.file, kept);
        fs::rename(log, kept.string() + ".log");
        result.file = kept.string();
    }
    done_(result);
}

}  // namespace damaged
