// A file written in full or not at all: the bytes go to a new temporary file beside the
// target, which replaces the target only when every write succeeded, the file reads back holding
// every byte written, and the flush to disk and the rename succeeded. A failed write leaves an
// existing target as it was and no temporary file behind.
// Until then only its owner may read the temporary file; just before the rename it takes the
// replaced file's permission bits and access list (or lack of one), and its owner and group where
// the process may give them; or the rights any program's new file gets in that folder, from the
// folder's default access list where it has one, else 0666 less the umask.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "host/temporary_files.h"
#include "host/written_bytes.h"

namespace host {

class OutputFile {
  public:
    // A target that is a symbolic link is written where the link leads, which must be a
    // regular file or nothing yet. Throws std::runtime_error("cannot write TARGET: reason").
    explicit OutputFile(const std::string& target);
    // Removes the temporary file unless it was committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Writes all `size` bytes at `offset`, and keeps a copy of them; false when they could not
    // all be written or copied, the first reason kept for Commit. Safe to call from several
    // threads.
    bool WriteAt(const void* data, size_t size, uint64_t offset);
    // The end of the furthest write so far.
    uint64_t Size() const;
    // Why the first failed write failed; empty while none failed.
    std::string Failure() const;

    // Checks that the file holds every byte written, as last written at each offset, and no
    // more: a disk may report a write whole that it cut short or damaged. Throws
    // std::runtime_error("cannot write TARGET: it holds other bytes than were written, from
    // byte N"), or "...: it is N bytes long, not the M written".
    void Verify();
    // The bytes written so far, which once Verify has passed are the file's: a reader may parse
    // them from memory. Valid until the next write.
    std::span<const unsigned char> Written() const;

    // Makes the written bytes the target, once verified (Verify, unless it passed with no write
    // since). Throws std::runtime_error("cannot write TARGET: reason") after any failed write,
    // when the file does not hold what was written, when the file's access list cannot be set or
    // removed, or when the bytes cannot be flushed or renamed.
    void Commit();

    const std::string& Target() const { return target_; }

  private:
    // What fchown leaves as it is.
    static constexpr uid_t NoOwner = static_cast<uid_t>(-1);
    static constexpr gid_t NoGroup = static_cast<gid_t>(-1);

    // Sets destination_, mode_, owner_, group_ and access_list_. Throws where a replaced file's
    // list, or the default list of a new file's folder, cannot be read or is damaged.
    void FindDestination();
    [[noreturn]] void Fail(const std::string& reason) const;

    std::string target_;
    std::string destination_;  // the target with links followed, as an absolute path
    mode_t mode_ = 0;          // the committed file's permissions
    uid_t owner_ = NoOwner;    // a replaced file's owner and group; NoOwner/NoGroup for a new
    gid_t group_ = NoGroup;    // file, whose owner and group are the process's
    std::string access_list_;  // the committed file's POSIX access list; empty for none
    std::string temporary_;
    std::optional<ListedTemporaryFile> listed_;
    int fd_ = -1;
    mutable std::mutex mutex_;
    WrittenBytes written_;
    bool verified_ = false;  // since the last write
    std::string failure_;
};

}  // namespace host
