#include "host/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

namespace host {
namespace {

constexpr int MaxLinks = 40;  // as the kernel allows in one path
constexpr int NameTries = 100;

std::string SystemError(int error) {
    return std::strerror(error);
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Six random letters and digits, so that names cannot be foreseen.
std::string RandomPart() {
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof(Letters) - 2);
    std::string part(6, ' ');
    for (char& c : part) {
        c = Letters[pick(random)];
    }
    return part;
}

}  // namespace

OutputFile::OutputFile(const std::string& target) : target_(target), destination_(target) {
    if (target.empty()) {
        Fail("no file name");
    }
    for (int links = 0;; ++links) {
        struct stat status {};
        if (::lstat(destination_.c_str(), &status) != 0) {
            if (errno != ENOENT) {
                Fail(SystemError(errno));
            }
            break;  // a new file
        }
        if (S_ISLNK(status.st_mode)) {
            if (links == MaxLinks) {
                Fail("too many levels of symbolic links");
            }
            // As the kernel's protected_symlinks, which following links here bypasses: a link
            // in a shared sticky folder such as /tmp is followed only when the caller or the
            // folder's owner owns it.
            struct stat folder {};
            if (::stat(DirectoryOf(destination_).c_str(), &folder) == 0 &&
                (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) &&
                status.st_uid != ::geteuid() && status.st_uid != folder.st_uid) {
                Fail(destination_ == target_
                         ? "another user's link in a shared folder"
                         : destination_ + " is another user's link in a shared folder");
            }
            std::vector<char> link(static_cast<size_t>(std::max<off_t>(status.st_size, 255)) + 1);
            const ssize_t length = ::readlink(destination_.c_str(), link.data(), link.size() - 1);
            if (length < 0) {
                Fail(SystemError(errno));
            }
            const std::string to(link.data(), static_cast<size_t>(length));
            destination_ =
                !to.empty() && to.front() == '/' ? to : DirectoryOf(destination_) + "/" + to;
            continue;
        }
        if (!S_ISREG(status.st_mode)) {
            Fail(destination_ == target_ ? "not a regular file"
                                         : destination_ + " is not a regular file");
        }
        // A file the caller may not write is not replaced either.
        if (::faccessat(AT_FDCWD, destination_.c_str(), W_OK, AT_EACCESS) != 0) {
            Fail(SystemError(errno));
        }
        break;
    }

    // O_EXCL: a name that exists, a planted link among them, is never opened.
    const std::string directory = DirectoryOf(destination_);
    // The temporary name stays within NAME_MAX however long the target's name is.
    const std::string name = NameOf(destination_).substr(0, NAME_MAX - 8);
    for (int tries = 0; fd_ < 0; ++tries) {
        std::string candidate = directory + "/." + name + "." + RandomPart();
        fd_ = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temporary_ = std::move(candidate);
        } else if (errno != EEXIST || tries == NameTries) {
            Fail("cannot create a file in " + directory + ": " + SystemError(errno));
        }
    }
    // A replaced file keeps its permissions.
    struct stat existing {};
    if (::stat(destination_.c_str(), &existing) == 0 &&
        ::fchmod(fd_, existing.st_mode & 07777) != 0) {
        const int error = errno;  // the destructor does not run for a constructor that throws
        ::close(std::exchange(fd_, -1));
        ::unlink(temporary_.c_str());
        Fail(SystemError(error));
    }
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
    }
}

bool OutputFile::WriteAt(const void* data, size_t size, uint64_t offset) {
    {
        std::lock_guard lock(mutex_);
        if (!failure_.empty()) {
            return false;
        }
    }
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t written =
            ::pwrite(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            std::lock_guard lock(mutex_);
            if (failure_.empty()) {
                failure_ = written < 0 ? SystemError(errno) : "nothing could be written";
            }
            return false;
        }
        done += static_cast<size_t>(written);
    }
    std::lock_guard lock(mutex_);
    size_ = std::max<uint64_t>(size_, offset + size);
    return true;
}

std::FILE* OutputFile::OpenWritten() const {
    const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = ::lseek(fd, 0, SEEK_SET) == 0 ? ::fdopen(fd, "rb") : nullptr;
    if (file == nullptr) {
        ::close(fd);
    }
    return file;
}

uint64_t OutputFile::Size() const {
    std::lock_guard lock(mutex_);
    return size_;
}

std::string OutputFile::Failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

void OutputFile::Commit() {
    {
        std::lock_guard lock(mutex_);
        if (!failure_.empty()) {
            Fail(failure_);
        }
    }
    if (::fsync(fd_) != 0) {
        Fail(SystemError(errno));
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        Fail(SystemError(errno));
    }
    if (::rename(temporary_.c_str(), destination_.c_str()) != 0) {
        Fail(SystemError(errno));
    }
    temporary_.clear();
}

void OutputFile::Fail(const std::string& reason) const {
    throw std::runtime_error("cannot write " + target_ + ": " + reason);
}

}  // namespace host
