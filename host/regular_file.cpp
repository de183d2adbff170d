/*
 * Opens a path read-only and accepts it only when fstat shows a regular file, recording its size
 * at that moment. Read fills a buffer with pread at explicit offsets, so reads share no file
 * position.
 */
#include "host/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace host {

RegularFile::RegularFile(const std::string& path, const std::string& name) : name_(name) {
    // Not blocking: the type is known only once the file is open.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        // The constructor throws, so the destructor never runs; each later failure closes fd_
        // itself.
        throw std::runtime_error("cannot open " + name_ + ": " + std::strerror(errno));
    }
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
        // errno is saved first, since close may overwrite it.
        const int error = errno;
        ::close(fd_);
        throw std::runtime_error("cannot open " + name_ + ": " + std::strerror(error));
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd_);
        throw std::runtime_error(name_ + " is not a regular file");
    }
    size_ = static_cast<uint64_t>(status.st_size);
}

RegularFile::~RegularFile() {
    ::close(fd_);
}

std::vector<uint8_t> RegularFile::Read(uint64_t offset, uint64_t length) const {
    std::vector<uint8_t> bytes(length);
    // pread may return fewer bytes than asked, so the loop continues from done; an interrupted
    // call is retried.
    for (uint64_t done = 0; done < length;) {
        const ssize_t got =
            ::pread(fd_, bytes.data() + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // 0 means the file ended before length bytes were read.
        if (got <= 0) {
            // The file shrank since it was opened, or the disk failed.
            throw std::runtime_error("cannot read " + name_ + ": " +
                                     (got < 0 ? std::strerror(errno) : "it ended early"));
        }
        done += static_cast<uint64_t>(got);
    }
    return bytes;
}

}  // namespace host
