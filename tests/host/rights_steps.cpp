/*
 * Records how a file's rights change through the four descriptor calls defined at the bottom, and
 * judges who those rights let in. Each wrapper finds the next definition of its name with dlsym
 * and hands the call to Noted. Noted does nothing extra unless a RightsRecording is alive. While
 * one is, it snapshots the descriptor's owner, group, mode and access list before the first call
 * and after every call into file-wide vectors. Rights::For then works out a user's permission bits
 * from a snapshot, decoding the raw access list with EntriesOf.
 */
#include "tests/host/rights_steps.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace host_test {
namespace {

// The extended attribute that holds a file's POSIX access list.
constexpr const char* AccessListAttribute = "system.posix_acl_access";
// Tag values of access list entries. The other-users tag is not listed, because For takes the
// other users' bits from the mode.
enum : uint16_t { UserObj = 0x01, User = 0x02, GroupObj = 0x04, Group = 0x08, Mask = 0x10 };

struct Entry {
    uint16_t tag;
    unsigned permissions;
    uint32_t id;
};

// A list's attribute: a little-endian version of 4 bytes, then tag (2), permissions (2) and id
// (4) for each entry.
std::vector<Entry> EntriesOf(const std::string& list) {
    // Reads `size` bytes at `at` as little-endian, starting from the highest byte. For the bytes
    // 0x01 0x02, i=1 gives 0x02, then i=0 gives 0x0201.
    const auto number = [&list](size_t at, int size) {
        uint32_t value = 0;
        for (int i = size - 1; i >= 0; --i) {
            value = value << 8 | static_cast<unsigned char>(list[at + static_cast<size_t>(i)]);
        }
        return value;
    };
    std::vector<Entry> entries;
    // Skips the 4-byte version. A trailing piece shorter than 8 bytes is dropped, so an empty
    // list, or one under 12 bytes, yields no entries.
    for (size_t at = 4; at + 8 <= list.size(); at += 8) {
        // Only the read, write and execute bits of the permissions are kept.
        entries.push_back(
            {static_cast<uint16_t>(number(at, 2)), number(at + 2, 2) & 7u, number(at + 4, 4)});
    }
    return entries;
}

// State shared by Noted and RightsRecording; it is not guarded, so it serves one thread.
bool recording = false;
std::vector<Rights> steps;
std::vector<std::string> calls;

// Resolves the definition of `name` that comes after this executable's own, that is, the one the
// wrappers forward to.
template <class Function>
Function Real(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Runs the real call, noting the rights around it.
template <class Call>
int Noted(const char* name, int fd, Call call) {
    if (!recording) {
        return call();
    }
    // The first noted call of a recording also stores the rights before it, so Steps holds one
    // more entry than Calls.
    if (steps.empty()) {
        steps.push_back(RightsOf(fd));
    }
    // The call's result is passed back whether or not it failed, and a failed call is still noted.
    const int result = call();
    calls.emplace_back(name);
    steps.push_back(RightsOf(fd));
    return result;
}

}  // namespace

unsigned Rights::For(uid_t user, const std::vector<gid_t>& groups) const {
    const auto member = [&groups](gid_t group) {
        return std::find(groups.begin(), groups.end(), group) != groups.end();
    };
    // The owner gets the owner bits even where list entries would grant more.
    if (user == owner) {
        return mode >> 6 & 7;
    }
    // The kernel consults a list only while the group bits, the list's mask, grant something.
    if (!access_list.empty() && (mode & 070) != 0) {
        const std::vector<Entry> entries = EntriesOf(access_list);
        // With no mask entry, nothing is masked.
        unsigned mask = 7;
        unsigned other = mode & 7;
        // The mask is found before any entry is used, because entries may come before it.
        for (const Entry& entry : entries) {
            if (entry.tag == Mask) {
                mask = entry.permissions;
            }
        }
        for (const Entry& entry : entries) {
            if (entry.tag == User && entry.id == user) {
                return entry.permissions & mask;
            }
        }
        bool matched = false;
        unsigned granted = 0;
        // Every group entry the user belongs to counts, the owning group's included, and their
        // masked bits are OR'ed together.
        for (const Entry& entry : entries) {
            if ((entry.tag == GroupObj && member(group)) ||
                (entry.tag == Group && member(entry.id))) {
                matched = true;
                granted |= entry.permissions & mask;
            }
        }
        // With no group entry matched, the other users' bits apply. For example, mode 0750 with an
        // access list yields 0 for a stranger.
        return matched ? granted : other;
    }
    // This is the plain mode check. For example, with mode 0640 a member of the file's group gets
    // 4 and anyone else gets 0.
    return member(group) ? mode >> 3 & 7 : mode & 7;
}

// The owner comes first, and an id may appear twice.
std::vector<uid_t> Rights::Users() const {
    std::vector<uid_t> users{owner};
    for (const Entry& entry : EntriesOf(access_list)) {
        if (entry.tag == User) {
            users.push_back(entry.id);
        }
    }
    return users;
}

std::vector<gid_t> Rights::Groups() const {
    std::vector<gid_t> groups{group};
    for (const Entry& entry : EntriesOf(access_list)) {
        if (entry.tag == Group) {
            groups.push_back(entry.id);
        }
    }
    return groups;
}

namespace {

template <class Stat, class GetList>
Rights Read(Stat stat, GetList get_list) {
    Rights rights;
    // If stat fails, owner, group and mode stay 0.
    struct stat status {};
    if (stat(status) == 0) {
        rights.owner = status.st_uid;
        rights.group = status.st_gid;
        rights.mode = status.st_mode & 07777;
    }
    // The buffer holds up to 127 entries. When the attribute is missing, or larger than the
    // buffer, the call returns -1 and the list is left empty.
    std::string list(1024, '\0');
    const ssize_t size = get_list(list);
    list.resize(size < 0 ? 0 : static_cast<size_t>(size));
    rights.access_list = list;
    return rights;
}

}  // namespace

Rights RightsOf(int fd) {
    return Read([fd](struct stat& status) { return ::fstat(fd, &status); },
                [fd](std::string& list) {
                    return ::fgetxattr(fd, AccessListAttribute, list.data(), list.size());
                });
}

Rights RightsOf(const std::string& path) {
    return Read([&path](struct stat& status) { return ::stat(path.c_str(), &status); },
                [&path](std::string& list) {
                    return ::getxattr(path.c_str(), AccessListAttribute, list.data(), list.size());
                });
}

// Starting a recording discards any earlier recording's steps.
RightsRecording::RightsRecording() {
    steps.clear();
    calls.clear();
    recording = true;
}

// Only stops noting. The vectors keep their contents until the next recording begins.
RightsRecording::~RightsRecording() {
    recording = false;
}

const std::vector<Rights>& RightsRecording::Steps() const {
    return steps;
}

const std::vector<std::string>& RightsRecording::Calls() const {
    return calls;
}

}  // namespace host_test

extern "C" int fchmod(int fd, mode_t mode) {
    // Resolved once, on the first call.
    static const auto real = host_test::Real<int (*)(int, mode_t)>("fchmod");
    return host_test::Noted("fchmod", fd, [&] { return real(fd, mode); });
}

extern "C" int fchown(int fd, uid_t owner, gid_t group) {
    static const auto real = host_test::Real<int (*)(int, uid_t, gid_t)>("fchown");
    return host_test::Noted("fchown", fd, [&] { return real(fd, owner, group); });
}

// Calls for any attribute name are noted, not only those for the access list.
extern "C" int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
    static const auto real =
        host_test::Real<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr");
    return host_test::Noted("fsetxattr", fd, [&] { return real(fd, name, value, size, flags); });
}

extern "C" int fremovexattr(int fd, const char* name) {
    static const auto real = host_test::Real<int (*)(int, const char*)>("fremovexattr");
    return host_test::Noted("fremovexattr", fd, [&] { return real(fd, name); });
}
