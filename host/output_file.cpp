#include "host/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <utility>

namespace host {
namespace {

constexpr int MaxLinks = 40;  // as the kernel follows in one path
constexpr int NameTries = 100;

// The mode a plain create gives a new file. The mask is read before main, while no other thread
// can create a file under the changed mask.
const mode_t NewFileMode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}();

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

std::string Within(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The path with every link, "." and ".." resolved; empty, with errno set, when it cannot be.
std::string RealPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    return real ? real.get() : "";
}

// All of a link's target: the size a link states may fall short of it (those in /proc state 64).
bool ReadLink(const std::string& path, std::string& to) {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            return false;
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            to = buffer.substr(0, static_cast<size_t>(length));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool IsLink(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// The kernel's protected_symlinks rule, kept for systems that turn it off: a link in a shared
// sticky folder such as /tmp is followed only when the caller or the folder's owner owns it.
bool IsAnotherUsersSharedLink(const std::string& path) {
    struct stat link {};
    struct stat folder {};
    return ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
           ::stat(DirectoryOf(path).c_str(), &folder) == 0 &&
           (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) &&
           link.st_uid != ::geteuid() && link.st_uid != folder.st_uid;
}

// Where the kernel keeps a file's POSIX access list, when it has one beyond its permission bits,
// and a folder's default list, which its new files inherit in place of the umask.
constexpr const char* AccessListAttribute = "system.posix_acl_access";
constexpr const char* DefaultListAttribute = "system.posix_acl_default";

// The list that `attribute` of the file holds: empty where it has none, or its file system keeps
// none. False, with errno set, where it cannot be read.
bool ReadList(const std::string& path, const char* attribute, std::string& list) {
    for (;;) {
        const ssize_t size = ::getxattr(path.c_str(), attribute, nullptr, 0);
        if (size < 0) {
            list.clear();
            return errno == ENODATA || errno == ENOTSUP;
        }
        list.resize(static_cast<size_t>(size));
        const ssize_t read = ::getxattr(path.c_str(), attribute, list.data(), list.size());
        if (read >= 0) {
            list.resize(static_cast<size_t>(read));
            return true;
        }
        if (errno != ERANGE) {
            return false;
        }
        // It grew since its size was asked: again.
    }
}

// A list's attribute: a little-endian version, then an entry of tag, permissions and user or
// group for each.
constexpr uint32_t ListVersion = 2;
constexpr size_t ListHeaderSize = 4;
constexpr size_t ListEntrySize = 8;
enum : uint16_t {
    UserObj = 0x01,
    User = 0x02,
    GroupObj = 0x04,
    Group = 0x08,
    Mask = 0x10,
    Other = 0x20
};

uint32_t LittleEndian(const std::string& bytes, size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    }
    return value;
}

// The rights the kernel gives a file created with mode 0666, as every program creates one, in a
// folder whose default list is `inherited` (acl(5), object creation and default ACLs): the list,
// with the permissions of its owner, of its mask (or its group where it has no mask) and of
// others cut to those 0666 gives, and the mode it implies. A list that says no more than that
// mode is not kept. False where the list is damaged.
bool InheritedRights(std::string inherited, mode_t& mode, std::string& access_list) {
    if (inherited.size() < ListHeaderSize ||
        (inherited.size() - ListHeaderSize) % ListEntrySize != 0 ||
        LittleEndian(inherited, 0, 4) != ListVersion) {
        return false;
    }
    if (inherited.size() == ListHeaderSize) {
        return true;  // no entries: the kernel takes that for no list
    }
    constexpr size_t None = std::string::npos;
    size_t user_obj = None, group_obj = None, mask = None, other = None;
    bool named = false;
    for (size_t at = ListHeaderSize; at < inherited.size(); at += ListEntrySize) {
        switch (LittleEndian(inherited, at, 2)) {
            case UserObj:
                user_obj = at;
                break;
            case GroupObj:
                group_obj = at;
                break;
            case Mask:
                mask = at;
                break;
            case Other:
                other = at;
                break;
            case User:
            case Group:
                named = true;
                break;
            default:
                return false;
        }
    }
    if (user_obj == None || group_obj == None || other == None || (named && mask == None)) {
        return false;
    }
    // Permissions are the entry's third and fourth bytes; 0666 gives read and write.
    const auto cut = [&inherited](size_t at) {
        const uint32_t permissions = LittleEndian(inherited, at + 2, 2) & 06;
        inherited[at + 2] = static_cast<char>(permissions);
        inherited[at + 3] = 0;
        return static_cast<mode_t>(permissions);
    };
    mode = cut(user_obj) << 6 | cut(mask != None ? mask : group_obj) << 3 | cut(other);
    if (named || mask != None) {
        access_list = std::move(inherited);
    } else {
        access_list.clear();
    }
    return true;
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

OutputFile::OutputFile(const std::string& target) : target_(target) {
    if (target.empty()) {
        Fail("no file name");
    }
    FindDestination();

    // Created with O_EXCL: a name that exists, a planted link among them, is never opened. Only
    // the owner may read the file until it is complete.
    const std::string directory = DirectoryOf(destination_);
    // The temporary name stays within NAME_MAX however long the target's name is.
    const std::string name = NameOf(destination_).substr(0, NAME_MAX - 8);
    for (int tries = 0; fd_ < 0; ++tries) {
        std::string candidate = Within(directory, "." + name + "." + RandomPart());
        listed_.emplace(candidate, O_RDWR | O_CLOEXEC, 0600);
        fd_ = listed_->Descriptor();
        if (fd_ >= 0) {
            temporary_ = std::move(candidate);
            continue;
        }
        const int error = listed_->Error();
        listed_.reset();
        if (error != EEXIST || tries == NameTries) {
            Fail("cannot create a file in " + directory + ": " + SystemError(error));
        }
    }
}

void OutputFile::FindDestination() {
    std::string path = target_;  // where the links followed so far lead
    for (int links = 0;; ++links) {
        if (IsAnotherUsersSharedLink(path)) {
            Fail(path == target_ ? "another user's link in a shared folder"
                                 : path + " is another user's link in a shared folder");
        }
        // The kernel follows every link, whatever size it states, under the system's own rules.
        struct stat found {};
        if (::stat(path.c_str(), &found) == 0) {
            destination_ = RealPath(path);
            if (!S_ISREG(found.st_mode)) {
                Fail(IsLink(target_) && !destination_.empty()
                         ? destination_ + " is not a regular file"
                         : "not a regular file");
            }
            if (destination_.empty()) {
                Fail(SystemError(errno));
            }
            // A file the caller may not write is not replaced either.
            if (::faccessat(AT_FDCWD, destination_.c_str(), W_OK, AT_EACCESS) != 0) {
                Fail(SystemError(errno));
            }
            // Its permissions only: set-user-ID, set-group-ID and sticky bits were given to
            // the old content, not to this one.
            mode_ = found.st_mode & 0777;
            owner_ = found.st_uid;
            group_ = found.st_gid;
            if (!ReadList(destination_, AccessListAttribute, access_list_)) {
                Fail("cannot read its access list: " + SystemError(errno));
            }
            return;
        }
        if (errno == ELOOP) {
            Fail("too many levels of symbolic links");
        }
        if (errno != ENOENT) {
            Fail(SystemError(errno));
        }
        // No file yet, or a link to none: the new file is made where the last link names it.
        const std::string folder = RealPath(DirectoryOf(path));
        if (folder.empty()) {
            Fail("cannot create a file in " + DirectoryOf(path) + ": " + SystemError(errno));
        }
        destination_ = Within(folder, NameOf(path));
        struct stat named {};
        if (::lstat(destination_.c_str(), &named) != 0) {
            if (errno != ENOENT) {
                Fail(SystemError(errno));
            }
            // As any program's new file there: the folder's default list decides its rights
            // where it has one, else the umask.
            mode_ = NewFileMode;
            access_list_.clear();
            std::string inherited;
            if (!ReadList(folder, DefaultListAttribute, inherited)) {
                Fail("cannot read the default access list of " + folder + ": " +
                     SystemError(errno));
            }
            if (!inherited.empty() && !InheritedRights(inherited, mode_, access_list_)) {
                Fail("the default access list of " + folder + " is damaged");
            }
            return;
        }
        if (links == MaxLinks) {
            Fail("too many levels of symbolic links");
        }
        if (S_ISLNK(named.st_mode)) {
            std::string to;
            if (!ReadLink(destination_, to)) {
                Fail(SystemError(errno));
            }
            path = !to.empty() && to.front() == '/' ? to : Within(folder, to);
        }  // else a file appeared there meanwhile: look again
    }
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
    }
    // listed_ ends after the file is gone.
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
    verified_ = false;
    if (!written_.Put(data, size, offset)) {
        if (failure_.empty()) {
            failure_ = "no memory for a copy of what was written, to check the file against";
        }
        return false;
    }
    return true;
}

uint64_t OutputFile::Size() const {
    std::lock_guard lock(mutex_);
    return written_.Size();
}

void OutputFile::Verify() {
    std::lock_guard lock(mutex_);
    if (const std::string mismatch = written_.Mismatch(fd_); !mismatch.empty()) {
        Fail(mismatch);
    }
    verified_ = true;
}

std::span<const unsigned char> OutputFile::Written() const {
    std::lock_guard lock(mutex_);
    return written_.Bytes();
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
    if (!verified_) {
        Verify();
    }
    // Rights change in an order that never lets anyone open the file whom neither the owner-only
    // temporary file nor the finished file lets in: a descriptor opened in between keeps its
    // access after the rename. First no permissions at all, so that a new owner or group gets
    // none of the creator's; a mode of 0 also leaves any access list the file inherited from its
    // folder unread, as the kernel consults a list only while the group bits (its mask) grant
    // something.
    if (::fchmod(fd_, 0) != 0) {
        Fail(SystemError(errno));
    }
    // A replaced file keeps its owner and group where the process may give them (root, or
    // the owner itself), else its group where it may, as `sed -i` does; a new file keeps the
    // process's.
    if (::fchown(fd_, owner_, group_) != 0 && ::fchown(fd_, NoOwner, group_) != 0) {
        // Neither may be given: the file is the process's, as a new one would be.
    }
    if (access_list_.empty()) {
        // Created in a folder with a default list, the temporary file took an access list from
        // it: a file that is to have none loses it before its mode opens the mask.
        if (::fremovexattr(fd_, AccessListAttribute) != 0 && errno != ENODATA && errno != ENOTSUP) {
            Fail("cannot remove the access list it inherited: " + SystemError(errno));
        }
        // Only the complete file gets its mode: a replaced file keeps its own.
        if (::fchmod(fd_, mode_) != 0) {
            Fail(SystemError(errno));
        }
    } else if (::fsetxattr(fd_, AccessListAttribute, access_list_.data(), access_list_.size(), 0) !=
               0) {
        // The list, as `sed -i` keeps it, or the one a new file inherits, sets the permission
        // bits with it in one step. A list that cannot be set fails the write: the file would
        // give rights that the list did not, and take others away.
        Fail("cannot set its access list: " + SystemError(errno));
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
    listed_.reset();
}

void OutputFile::Fail(const std::string& reason) const {
    throw std::runtime_error("cannot write " + target_ + ": " + reason);
}

}  // namespace host
