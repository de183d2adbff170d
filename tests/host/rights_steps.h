// The rights a file gives at every step that changes them: the test executable's own fchmod,
// fchown, fsetxattr and fremovexattr, which the code under test calls instead of the C library's,
// note the file's owner, group, mode and access list before and after each call while a recording
// lives. A test can then ask who could have opened the file between two steps.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace host_test {

// A file's rights as the kernel judges an open by them.
struct Rights {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;          // permission bits
    std::string access_list;  // the raw attribute; empty for none

    // What a process of `user`, member of `groups`, may do with the file: read 4, write 2,
    // execute 1, as the kernel decides (root is left out: it may do anything anyway).
    unsigned For(uid_t user, const std::vector<gid_t>& groups) const;
    // Every user and group that the rights name.
    std::vector<uid_t> Users() const;
    std::vector<gid_t> Groups() const;
};

Rights RightsOf(int fd);
Rights RightsOf(const std::string& path);

// While it lives, every change of rights made through a descriptor is noted, with the rights
// before the first change. Not for several threads.
class RightsRecording {
  public:
    RightsRecording();
    ~RightsRecording();
    RightsRecording(const RightsRecording&) = delete;
    RightsRecording& operator=(const RightsRecording&) = delete;

    // The rights before the first change, then after each.
    const std::vector<Rights>& Steps() const;
    // The calls made, in order ("fchmod", "fchown", ...).
    const std::vector<std::string>& Calls() const;
};

}  // namespace host_test
