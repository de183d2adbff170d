// What libraries print on standard error while the tool reads a file, held back: libpng prints
// "libpng error: ..." of its own before OpenImageIO reports the same fault, so that a refused
// file would take two lines. A refusal folds what was held into its one line; a file read prints
// it unchanged. A crash (a signal, or a sanitizer's report) prints it first.
#pragma once

#include <string>

namespace tool {

// Holds what is written to the standard error descriptor, from any code of the process, from its
// making until Take() or its end. Made on the main thread, while no other thread of the tool's
// writes there; one at a time.
class HeldMessages {
  public:
    HeldMessages();
    // Prints what is held, unchanged.
    ~HeldMessages();
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;

    // Standard error as it was, and what was written to it meanwhile, not printed.
    std::string Take();

  private:
    int held_ = -1;   // a memory file that stands for standard error
    int saved_ = -1;  // standard error itself
};

// The library messages as a part of a one-line reason: each line that `reason` does not already
// say (libpng's "libpng error: X" where the reason holds X), joined by "; ".
std::string WithHeldMessages(const std::string& reason, const std::string& messages);

}  // namespace tool
