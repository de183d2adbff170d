// Layer files read as the tool reads them, each in a process of its own, measured: a reading fails
// that crashes or hangs, that is refused memory at its address-space guard, or that costs more
// resident memory or processor time than a read of a small file ever needs.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sdk/AE_EffectSuites.h"

namespace damaged {

struct ReadResult {
    size_t number = 0;                // the caller's, given to Start
    std::string file;                 // where it is kept when it failed
    std::string what;                 // how the file was made
    bool read = false;                // read whole; else refused, or failed
    std::vector<std::string> faults;  // none when the reading passed
    double peak_mib = 0;              // the reading process's peak resident memory
    double processor_seconds = 0;
};

// The bounds a reading is held to, and why, for the output.
std::string ReadingBounds();

class LayerReads {
  public:
    // Failed files are moved to `kept`, with what their reading printed; `done` hears of every
    // reading as it ends.
    LayerReads(std::filesystem::path kept, std::function<void(const ReadResult&)> done);

    // Reads `file`, made as `what` says, in a process of its own, with the layer in `format`;
    // first waits while as many readings run as may at once.
    void Start(size_t number, const std::string& file, const std::string& what,
               PF_PixelFormat format);

    // Waits for every reading started.
    void FinishAll();

  private:
    struct Running {
        size_t number;
        std::string file;
        std::string what;
    };

    void FinishOne();

    std::filesystem::path kept_;
    std::function<void(const ReadResult&)> done_;
    size_t at_once_;
    std::map<pid_t, Running> running_;
};

}  // namespace damaged
