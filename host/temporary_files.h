// Temporary files that a signal ending the process removes first, so that an interrupted write
// leaves nothing behind. Several render threads may each have one open: their names are kept
// where a signal handler can walk them without locks or allocation.
#pragma once

#include <sys/types.h>

#include <string>

namespace host {

// Installs handlers for SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGALRM, SIGPROF, SIGVTALRM,
// SIGXCPU, SIGABRT, SIGSEGV, SIGBUS and SIGFPE, which remove every listed file and then end the
// process by the same signal. A signal the process ignores (as a background job's SIGINT), or
// handles already (as a sanitizer's SIGSEGV), is left as it is. Call once, early in main.
void RemoveTemporaryFilesOnSignals();

// A new file, listed while it lives. The creation and the listing are one step for the
// handlers: they wait for creations in progress, so that every file created is removed.
class ListedTemporaryFile {
  public:
    // Creates the file with open(path, O_CREAT | O_EXCL | flags, mode); `path` is absolute. A
    // name that exists is another's file and is not listed.
    ListedTemporaryFile(const std::string& path, int flags, mode_t mode);
    // Ends the listing. The owner closes the file and renames or removes it before.
    ~ListedTemporaryFile();
    ListedTemporaryFile(const ListedTemporaryFile&) = delete;
    ListedTemporaryFile& operator=(const ListedTemporaryFile&) = delete;

    // The new file's descriptor, which the owner closes; -1 when it could not be created.
    int Descriptor() const { return fd_; }
    // The errno value of a failed creation.
    int Error() const { return error_; }

  private:
    int fd_ = -1;
    int error_ = 0;
    char* name_ = nullptr;  // the path's copy that a handler reads
    int slot_ = -1;         // none when every slot was taken or the name could not be copied
};

}  // namespace host
