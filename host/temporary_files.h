// Temporary files that SIGINT and SIGTERM remove before the process ends, so that an interrupted
// write leaves nothing behind. Several render threads may each have one open: their names are
// kept where a signal handler can walk them without locks or allocation.
#pragma once

#include <string>

namespace host {

// Installs the handlers, which remove every listed file and then end the process by the same
// signal. A signal the process ignores (as a background job's SIGINT) stays ignored. Call once,
// early in main.
void RemoveTemporaryFilesOnSignals();

// Lists a temporary file, by an absolute path, while it lives. Made just after the file is
// created and ended just after it is renamed or removed, so that a signal between the two finds
// only a name that is gone.
class ListedTemporaryFile {
  public:
    explicit ListedTemporaryFile(const std::string& path);
    ~ListedTemporaryFile();
    ListedTemporaryFile(const ListedTemporaryFile&) = delete;
    ListedTemporaryFile& operator=(const ListedTemporaryFile&) = delete;

  private:
    int slot_ = -1;  // none when every slot was taken or the name could not be copied
};

}  // namespace host
