// Output files replace their target whole or not at all: where each kind of target is
// written, with what rights, what is refused, and that a failed write, or a signal or crash that
// ends the process, leaves the old file and no temporary one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "host/output_file.h"
#include "host/temporary_files.h"
#include "tests/host/rights_steps.h"
#include "tests/support/access_lists.h"

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void Put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class OutputFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kavel_output_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The names in the directory, so that a temporary file left behind shows.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

// A temporary file beside it must still fit the folder's limit on names.
const std::string LongestName(255, 'n');
// With its folder, longer than any buffer sized from the 64 bytes a /proc/self/fd link states.
const std::string LongName(240, 'l');

TEST_F(OutputFileTest, WritesWhereTheTargetLeads) {
    int held = -1;  // a file the process holds open, named by a link in /proc
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> prepare;
        const char* target;
        const char* written;  // the file that holds the bytes afterwards
    };
    const Case cases[] = {
        {"a new file", [](const fs::path&) {}, "new.bin", "new.bin"},
        {"an existing file", [](const fs::path& d) { Put(d / "old.bin", "old"); }, "old.bin",
         "old.bin"},
        {"a link to a file",
         [](const fs::path& d) {
             Put(d / "real.bin", "old");
             fs::create_symlink("real.bin", d / "link.bin");
         },
         "link.bin", "real.bin"},
        {"a link to a link to a file in another directory",
         [](const fs::path& d) {
             fs::create_directory(d / "sub");
             Put(d / "sub" / "far.bin", "old");
             fs::create_symlink("sub/far.bin", d / "near.bin");
             fs::create_symlink(d / "near.bin", d / "first.bin");
         },
         "first.bin", "sub/far.bin"},
        {"a link to nothing yet",
         [](const fs::path& d) { fs::create_symlink("later.bin", d / "dangling.bin"); },
         "dangling.bin", "later.bin"},
        {"the longest name a folder takes", [](const fs::path&) {}, LongestName.c_str(),
         LongestName.c_str()},
        {"a link whose target is longer than the link states",
         [&held](const fs::path& d) {
             held = ::open((d / LongName).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
             ASSERT_GE(held, 0);
             fs::create_symlink("/proc/self/fd/" + std::to_string(held), d / "held.bin");
         },
         "held.bin", LongName.c_str()},
    };
    for (const Case& c : cases) {
        c.prepare(dir_);
        const std::string bytes = std::string("bytes for ") + c.what;
        host::OutputFile file((dir_ / c.target).string());
        ASSERT_TRUE(file.WriteAt(bytes.data(), bytes.size(), 0)) << c.what;
        EXPECT_EQ(file.Size(), bytes.size()) << c.what;
        file.Commit();
        EXPECT_EQ(Contents(dir_ / c.written), bytes) << c.what;
        if (std::string(c.target) != c.written) {
            EXPECT_TRUE(fs::is_symlink(dir_ / c.target)) << c.what << ": the link stays";
        }
    }
    ::close(held);
    for (const std::string& name : Names()) {
        EXPECT_NE(name.front(), '.') << "left behind: " << name;
    }
}

using test_support::AccessList;
using test_support::AccessListAttribute;
using test_support::AccessListOf;
using test_support::DefaultListAttribute;
using test_support::GroupObj;
using test_support::Mask;
using test_support::Other;
using test_support::Unnamed;
using test_support::User;
using test_support::UserObj;

mode_t ModeOf(const fs::path& path) {
    return static_cast<mode_t>(fs::status(path).permissions());
}

std::pair<uid_t, gid_t> OwnerOf(const fs::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return {status.st_uid, status.st_gid};
}

// Until it is complete only its owner may read the file; then it has the permissions the file it
// replaces had, never its set-user-ID, set-group-ID or sticky bit, and its owner and group where
// the process may give them; or a new file's mode.
TEST_F(OutputFileTest, TheFileGetsItsModeAndOwnerOnlyOnceComplete) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const std::pair<uid_t, gid_t> own{::geteuid(), ::getegid()};
    const std::pair<uid_t, gid_t> nobodys{65534, 65534};
    const struct {
        const char* name;
        mode_t old;  // 0: no file yet
        mode_t after;
        std::pair<uid_t, gid_t> owner = {::geteuid(), ::getegid()};  // the old file's
    } cases[] = {
        {"new.bin", 0, static_cast<mode_t>(0666 & ~mask)},
        {"narrow.bin", 0640, 0640},
        {"open.bin", 0666, 0666},
        {"set_ids.bin", 06755, 0755},
        {"sticky.bin", 01644, 0644},
        // Root replaces another user's file as that user's, without its set-user-ID bit.
        {"nobodys.bin", 06755, 0755, nobodys},
    };
    for (const auto& c : cases) {
        if (c.owner != own && ::geteuid() != 0) {
            std::printf("not run without root: %s\n", c.name);
            continue;
        }
        if (c.old != 0) {
            Put(dir_ / c.name, "old");
            ASSERT_EQ(::chown((dir_ / c.name).c_str(), c.owner.first, c.owner.second), 0);
            fs::permissions(dir_ / c.name, static_cast<fs::perms>(c.old));
        }
        host::OutputFile file((dir_ / c.name).string());
        ASSERT_TRUE(file.WriteAt("new", 3, 0));
        const std::vector<std::string> names = Names();
        const auto hidden = std::find_if(names.begin(), names.end(),
                                         [](const std::string& name) { return name[0] == '.'; });
        ASSERT_NE(hidden, names.end()) << c.name;
        EXPECT_EQ(ModeOf(dir_ / *hidden), 0600u) << c.name;
        EXPECT_EQ(OwnerOf(dir_ / *hidden), own) << c.name;
        file.Commit();
        EXPECT_EQ(Contents(dir_ / c.name), "new") << c.name;
        EXPECT_EQ(ModeOf(dir_ / c.name), c.after) << c.name;
        EXPECT_EQ(OwnerOf(dir_ / c.name), c.owner) << c.name;
        EXPECT_EQ(AccessListOf(dir_ / c.name), "") << c.name;
    }
}

// An old file's mode (0: there is none), access list (empty: none), owner and group (-1: the
// creator's).
struct OldFile {
    mode_t mode;
    std::string list;
    uid_t owner = static_cast<uid_t>(-1);
    gid_t group = static_cast<gid_t>(-1);
};

// `folder`, with `folder_default` as its default access list (none where empty), and in it the old
// file at `path` where there is one, without the list it took from its folder but its own.
void MakeFolderAndOldFile(const fs::path& folder, const std::string& folder_default,
                          const fs::path& path, const OldFile& old) {
    fs::create_directory(folder);
    ASSERT_TRUE(folder_default.empty() ||
                ::setxattr(folder.c_str(), DefaultListAttribute, folder_default.data(),
                           folder_default.size(), 0) == 0)
        << std::strerror(errno);
    if (old.mode == 0) {
        return;
    }
    Put(path, "old");
    ASSERT_TRUE(::removexattr(path.c_str(), AccessListAttribute) == 0 || errno == ENODATA)
        << std::strerror(errno);
    ASSERT_EQ(::chown(path.c_str(), old.owner, old.group), 0) << std::strerror(errno);
    fs::permissions(path, static_cast<fs::perms>(old.mode));
    ASSERT_TRUE(old.list.empty() || ::setxattr(path.c_str(), AccessListAttribute, old.list.data(),
                                               old.list.size(), 0) == 0)
        << std::strerror(errno);
    ASSERT_EQ(AccessListOf(path), old.list);
}

// A new file gets the rights any program's new file gets in its folder: where the folder has a
// default access list, that list, with the owner's, the mask's (or, without a mask, the group's)
// and others' rights cut to read and write, and no list at all where that says no more than a
// mode; the umask plays no part. A replaced file keeps its own list, or its lack of one, whatever
// its folder's default. Until it is complete only its owner may read the file all the same.
TEST_F(OutputFileTest, TheFileGetsItsOwnAccessListOrItsFoldersDefault) {
    fs::create_directory(dir_ / "probe");
    const std::string owner_only =
        AccessList({{UserObj, 7, Unnamed}, {GroupObj, 0, Unnamed}, {Other, 0, Unnamed}});
    if (::setxattr((dir_ / "probe").c_str(), DefaultListAttribute, owner_only.data(),
                   owner_only.size(), 0) != 0) {
        ASSERT_EQ(errno, ENOTSUP) << std::strerror(errno);
        GTEST_SKIP() << "the file system keeps no access lists";
    }
    // Others get nothing, whatever the umask would have given them; as do the group's write and
    // execute rights and the owner's execute right.
    const std::string others_none =
        AccessList({{UserObj, 7, Unnamed}, {GroupObj, 5, Unnamed}, {Other, 0, Unnamed}});
    // Everyone reads and writes, whatever the umask would have taken.
    const std::string all =
        AccessList({{UserObj, 7, Unnamed}, {GroupObj, 7, Unnamed}, {Other, 7, Unnamed}});
    // A named user who may write the folder's new files: the mask, not the group's entry, is cut.
    const std::string user1_writes = AccessList({{UserObj, 7, Unnamed},
                                                 {User, 7, 1},
                                                 {GroupObj, 5, Unnamed},
                                                 {Mask, 7, Unnamed},
                                                 {Other, 0, Unnamed}});
    const std::string user1_writes_new = AccessList({{UserObj, 6, Unnamed},
                                                     {User, 7, 1},
                                                     {GroupObj, 5, Unnamed},
                                                     {Mask, 6, Unnamed},
                                                     {Other, 0, Unnamed}});
    // A mask alone is kept as a list.
    const std::string masked = AccessList(
        {{UserObj, 7, Unnamed}, {GroupObj, 7, Unnamed}, {Mask, 5, Unnamed}, {Other, 5, Unnamed}});
    const std::string masked_new = AccessList(
        {{UserObj, 6, Unnamed}, {GroupObj, 7, Unnamed}, {Mask, 4, Unnamed}, {Other, 4, Unnamed}});
    // rw-r--r-- and one more user who may read and write, whose rights the mask lets through: the
    // group's permission bits show the mask, rw-.
    const std::string nobody_writes = AccessList({{UserObj, 6, Unnamed},
                                                  {User, 6, 65534},
                                                  {GroupObj, 4, Unnamed},
                                                  {Mask, 6, Unnamed},
                                                  {Other, 4, Unnamed}});
    const struct {
        const char* what;
        std::string folder_default;  // of the folder the file is in; empty: none
        mode_t old;                  // 0: no file yet
        std::string old_list;
        mode_t after;
        std::string after_list;
        bool through_link = false;  // named by a link in a folder without a default list
    } cases[] = {
        {"a new file, others get nothing", others_none, 0, "", 0640, ""},
        {"a new file, everyone writes", all, 0, "", 0666, ""},
        {"a new file, a named user writes", user1_writes, 0, "", 0660, user1_writes_new},
        {"a new file, a mask alone", masked, 0, "", 0644, masked_new},
        {"a new file through a link", user1_writes, 0, "", 0660, user1_writes_new, true},
        {"a replaced file without a list", user1_writes, 0660, "", 0660, ""},
        {"a replaced file with a list", user1_writes, 0644, nobody_writes, 0664, nobody_writes},
        {"a replaced file with a list, no default", "", 0644, nobody_writes, 0664, nobody_writes},
    };
    int row = 0;
    for (const auto& c : cases) {
        const fs::path folder = dir_ / ("folder" + std::to_string(row));
        const fs::path path = folder / "file.bin";
        const fs::path target = c.through_link ? dir_ / ("link" + std::to_string(row)) : path;
        ++row;
        ASSERT_NO_FATAL_FAILURE(
            MakeFolderAndOldFile(folder, c.folder_default, path, {c.old, c.old_list}))
            << c.what;
        if (c.through_link) {
            fs::create_symlink(path, target);
        }
        host::OutputFile file(target.string());
        ASSERT_TRUE(file.WriteAt("new", 3, 0));
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename().string().front() == '.') {
                EXPECT_EQ(ModeOf(entry.path()), 0600u) << c.what;
            }
        }
        file.Commit();
        EXPECT_EQ(Contents(path), "new") << c.what;
        EXPECT_EQ(ModeOf(path), c.after) << c.what;
        EXPECT_EQ(AccessListOf(path), c.after_list) << c.what;
    }
}

// No step of the commit lets anyone open the file beyond what the owner-only temporary file let
// them, or what the finished file lets them: an open descriptor keeps its access after the rename.
// Each change of owner, group, mode or access list is noted, and every user and group that any of
// them names, and a stranger, is judged as the kernel judges an open.
TEST_F(OutputFileTest, NoStepOfTheCommitLetsAnyoneInWhomNeitherEndLetsIn) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving files to other users takes root";
    }
    fs::create_directory(dir_ / "probe");
    const std::string probe =
        AccessList({{UserObj, 7, Unnamed}, {GroupObj, 0, Unnamed}, {Other, 0, Unnamed}});
    if (::setxattr((dir_ / "probe").c_str(), DefaultListAttribute, probe.data(), probe.size(), 0) !=
        0) {
        ASSERT_EQ(errno, ENOTSUP) << std::strerror(errno);
        GTEST_SKIP() << "the file system keeps no access lists";
    }
    constexpr uint32_t Nobody = 65534;
    constexpr uint32_t Someone = 1234;
    // A folder whose new files nobody may read and write, once their mask lets it through.
    const std::string nobody_default = AccessList({{UserObj, 7, Unnamed},
                                                   {User, 7, Nobody},
                                                   {GroupObj, 7, Unnamed},
                                                   {Mask, 7, Unnamed},
                                                   {Other, 0, Unnamed}});
    const std::string someone_reads = AccessList({{UserObj, 6, Unnamed},
                                                  {User, 6, Someone},
                                                  {GroupObj, 0, Unnamed},
                                                  {Mask, 6, Unnamed},
                                                  {Other, 0, Unnamed}});
    const std::string group_reads = AccessList({{UserObj, 6, Unnamed},
                                                {User, 4, Someone},
                                                {GroupObj, 4, Unnamed},
                                                {Mask, 4, Unnamed},
                                                {Other, 0, Unnamed}});
    const struct {
        const char* what;
        std::string folder_default;  // empty: none
        mode_t old;                  // 0: no file yet
        uid_t owner = 0;             // the old file's
        gid_t group = 0;
        std::string old_list = "";
    } cases[] = {
        {"a replaced file whose list shuts out the user the folder's default names", nobody_default,
         0660, 0, 0, someone_reads},
        {"a new file in a folder whose default names a user", nobody_default, 0},
        {"a replaced file without a list in that folder", nobody_default, 0600},
        {"another user's read-only file", "", 0444, Nobody, Nobody},
        {"another user's file its owner may not read", "", 0060, Nobody, Nobody},
        {"a file of another group", "", 0640, 0, Nobody},
        {"another user's file with a list, in a folder whose default names a third", nobody_default,
         0640, Nobody, Nobody, group_reads},
    };
    int row = 0;
    for (const auto& c : cases) {
        const fs::path folder = dir_ / ("folder" + std::to_string(row++));
        const fs::path path = folder / "file.bin";
        ASSERT_NO_FATAL_FAILURE(MakeFolderAndOldFile(folder, c.folder_default, path,
                                                     {c.old, c.old_list, c.owner, c.group}))
            << c.what;
        host::OutputFile file(path.string());
        ASSERT_TRUE(file.WriteAt("new", 3, 0));
        std::vector<host_test::Rights> steps;
        std::vector<std::string> calls;
        {
            const host_test::RightsRecording recording;
            file.Commit();
            steps = recording.Steps();
            calls = recording.Calls();
        }
        ASSERT_FALSE(steps.empty()) << c.what;
        const host_test::Rights end = host_test::RightsOf(path.string());
        if (c.old != 0) {
            EXPECT_EQ(end.mode, c.old) << c.what;
            EXPECT_EQ(end.owner, c.owner) << c.what;
            EXPECT_EQ(end.group, c.group) << c.what;
            EXPECT_EQ(end.access_list, c.old_list) << c.what;
        }
        std::vector<uid_t> users{54321};  // a stranger
        std::vector<gid_t> groups{54321};
        for (const host_test::Rights& rights : steps) {
            for (const uid_t user : rights.Users()) {
                users.push_back(user);
            }
            for (const gid_t group : rights.Groups()) {
                groups.push_back(group);
            }
        }
        const auto each_once = [](auto& ids) {
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        };
        each_once(users);
        each_once(groups);
        std::vector<std::vector<gid_t>> memberships{{}};
        for (const gid_t group : groups) {
            memberships.push_back({group});
        }
        for (size_t step = 1; step < steps.size(); ++step) {
            for (const uid_t user : users) {
                for (const std::vector<gid_t>& member : memberships) {
                    if (user == 0) {
                        continue;  // root opens anything
                    }
                    const unsigned allowed =
                        steps.front().For(user, member) | end.For(user, member);
                    const unsigned given = steps[step].For(user, member);
                    EXPECT_EQ(given & ~allowed, 0u)
                        << c.what << ": after " << calls[step - 1] << " (step " << step
                        << "), user " << user << (member.empty() ? "" : " of group ")
                        << (member.empty() ? "" : std::to_string(member.front())) << " may do "
                        << given << ", beyond the " << allowed
                        << " that the temporary file and the finished file allow";
                }
            }
        }
    }
}

TEST_F(OutputFileTest, RefusesTargetsThatAreNoRegularFile) {
    fs::create_symlink("/dev/full", dir_ / "full.bin");
    fs::create_directory(dir_ / "folder.bin");
    fs::create_symlink("loop.bin", dir_ / "loop.bin");
    // A shared folder such as /tmp, and a link in it that another user planted there: followed,
    // it would replace whatever file it names with the caller's rights.
    fs::create_directory(dir_ / "shared");
    fs::permissions(dir_ / "shared", fs::perms::all | fs::perms::sticky_bit);
    fs::create_symlink(dir_ / "victim.bin", dir_ / "shared" / "planted.bin");
    const bool planted = ::lchown((dir_ / "shared" / "planted.bin").c_str(), 65534, 65534) == 0;
    // A pipe the process holds, whose link in /proc names no file.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    fs::create_symlink("/proc/self/fd/" + std::to_string(ends[1]), dir_ / "pipe.bin");
    std::vector<std::pair<std::string, std::string>> cases = {
        {"full.bin", "/dev/full is not a regular file"},
        {"folder.bin", "not a regular file"},
        {"pipe.bin", "not a regular file"},
        {"missing/x.bin",
         "cannot create a file in " + (dir_ / "missing").string() + ": No such file or directory"},
        {"loop.bin", "too many levels of symbolic links"},
        {"", "no file name"},
    };
    if (planted) {  // only a privileged user can give a link away
        cases.emplace_back("shared/planted.bin", "another user's link in a shared folder");
    }
    for (const auto& [name, message] : cases) {
        const std::string target = name.empty() ? "" : (dir_ / name).string();
        try {
            host::OutputFile file(target);
            ADD_FAILURE() << name << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("cannot write " + target + ": " + message),
                      std::string::npos)
                << e.what();
        }
    }
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_TRUE(fs::is_symlink(dir_ / "full.bin"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"folder.bin", "full.bin", "loop.bin", "pipe.bin",
                                                 "shared"}));
    EXPECT_FALSE(fs::exists(dir_ / "victim.bin"));
}

TEST_F(OutputFileTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryOne) {
    Put(dir_ / "good.bin", "good");
    {
        host::OutputFile file((dir_ / "good.bin").string());
        ASSERT_TRUE(file.WriteAt("part", 4, 0));
        // Beyond any file size the file system allows: the write fails as a full disk does.
        EXPECT_FALSE(file.WriteAt("x", 1, std::uint64_t{1} << 62));
        EXPECT_FALSE(file.Failure().empty());
        EXPECT_FALSE(file.WriteAt("more", 4, 4)) << "writes after a failure are refused";
        EXPECT_THROW(file.Commit(), std::runtime_error);
    }
    {
        host::OutputFile file((dir_ / "good.bin").string());
        ASSERT_TRUE(file.WriteAt("never committed", 15, 0));
    }
    EXPECT_EQ(Contents(dir_ / "good.bin"), "good");
    EXPECT_EQ(Names(), std::vector<std::string>{"good.bin"});
}

// A disk may report a write whole that it cut short or changed: here another descriptor changes
// the temporary file behind the writer's back. Only a file that holds every byte written, as last
// written at each offset and 0 in a hole, is committed; else the write fails with where it
// differs, keeping the old file. A check that passed counts only until the next write.
TEST_F(OutputFileTest, OnlyAFileThatHoldsEveryByteWrittenIsCommitted) {
    const auto nothing = [](int) {};
    const struct {
        std::string name;
        std::function<void(int)> disk;  // done to the temporary file after the writes
        std::string reason;             // empty: committed
        bool verified_before_last_write = false;
    } cases[] = {
        {"as written", nothing, ""},
        {"as written, checked before the last write", nothing, "", true},
        {"a byte changed", [](int fd) { ASSERT_EQ(::pwrite(fd, "?", 1, 5), 1); },
         "it holds other bytes than were written, from byte 5"},
        {"a byte in the hole", [](int fd) { ASSERT_EQ(::pwrite(fd, "?", 1, 8), 1); },
         "it holds other bytes than were written, from byte 8"},
        {"a byte changed after a check", [](int fd) { ASSERT_EQ(::pwrite(fd, "?", 1, 0), 1); },
         "it holds other bytes than were written, from byte 0", true},
        {"cut short", [](int fd) { ASSERT_EQ(::ftruncate(fd, 11), 0); },
         "it is 11 bytes long, not the 12 written"},
        {"longer", [](int fd) { ASSERT_EQ(::pwrite(fd, "?", 1, 12), 1); },
         "it is 13 bytes long, not the 12 written"},
    };
    const std::string target = (dir_ / "good.bin").string();
    for (const auto& c : cases) {
        Put(target, "good");
        {
            host::OutputFile file(target);
            // A header patched after the body, and a hole before the end.
            ASSERT_TRUE(file.WriteAt("abcdefgh", 8, 0));
            ASSERT_TRUE(file.WriteAt("XY", 2, 2));
            if (c.verified_before_last_write) {
                file.Verify();
            }
            ASSERT_TRUE(file.WriteAt("end", 3, 9));
            EXPECT_EQ(file.Size(), 12u);
            for (const auto& name : Names()) {
                if (name.front() == '.') {
                    const int fd = ::open((dir_ / name).c_str(), O_WRONLY | O_CLOEXEC);
                    ASSERT_GE(fd, 0) << c.name;
                    c.disk(fd);
                    ::close(fd);
                }
            }
            if (c.reason.empty()) {
                file.Commit();
                EXPECT_EQ(Contents(target), std::string("abXYefgh\0end", 12)) << c.name;
                continue;
            }
            try {
                file.Commit();
                ADD_FAILURE() << c.name << ": committed";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(e.what(), "cannot write " + target + ": " + c.reason) << c.name;
            }
        }
        EXPECT_EQ(Contents(target), "good") << c.name;
        EXPECT_EQ(Names(), std::vector<std::string>{"good.bin"}) << c.name;
    }
}

// What the writers in WriteUntilEnded put in every file.
const std::string Written = "the whole of a file";

// Creates, writes, commits or drops files without a pause. Stops at a failure, as a render
// thread does: a handler ending the process may have removed the file it commits.
void WriteFiles(const fs::path& dir, int thread) {
    // Four names of the thread's own, written in turn. Appended piece by piece: GCC 12 at -O3
    // takes "t" + std::to_string(thread) for an overlapping copy (-Wrestrict).
    std::vector<std::string> targets;
    for (int slot = 0; slot < 4; ++slot) {
        std::string name = "t";
        name += std::to_string(thread);
        name += '_';
        name += std::to_string(slot);
        targets.push_back((dir / name).string());
    }
    try {
        for (unsigned k = 0;; ++k) {
            host::OutputFile file(targets[k % 4]);
            file.WriteAt(Written.data(), Written.size(), 0);
            if (k % 2 == 0) {
                file.Commit();
            }
        }
    } catch (const std::exception&) {
    }
}

// Eight threads writing files until the signal `number` ends the process. The first thread is
// one of them, as in the tool: a handler may run on any.
[[noreturn]] void WriteUntilEnded(const fs::path& dir, int number) {
    // As a process starts that did not inherit it ignored or blocked.
    ::signal(number, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, number);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT, SIGXCPU and a crash's signals dump core
    host::RemoveTemporaryFilesOnSignals();
    for (int thread = 1; thread < 8; ++thread) {
        std::thread(WriteFiles, dir, thread).detach();
    }
    WriteFiles(dir, 0);
    for (;;) {
        ::pause();
    }
}

TEST_F(OutputFileTest, ASignalThatEndsTheProcessLeavesNoTemporaryFile) {
    const int signals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGPIPE, SIGTERM, SIGALRM, SIGPROF,
                           SIGVTALRM, SIGXCPU, SIGABRT, SIGSEGV, SIGBUS,  SIGFPE};
    // Each signalled a little later after the first file shows: with eight threads creating
    // files all the time, the signal often comes while one is.
    constexpr int Runs = 20;
    // Guards against a child that never writes or never ends.
    constexpr auto Step = std::chrono::milliseconds(1);
    constexpr int Steps = 60000;
    for (const int number : signals) {
        for (int run = 0; run < Runs; ++run) {
            const std::string what =
                std::string(strsignal(number)) + ", run " + std::to_string(run);
            fs::remove_all(dir_);
            fs::create_directories(dir_);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0) << std::strerror(errno);
            if (child == 0) {
                WriteUntilEnded(dir_, number);
            }
            bool shown = false;
            for (int i = 0; i < Steps && !shown; ++i) {
                shown = !Names().empty();
                if (!shown) {
                    std::this_thread::sleep_for(Step);
                }
            }
            EXPECT_TRUE(shown) << what << ": no file was written";
            std::this_thread::sleep_for(std::chrono::microseconds(run % 10 * 200));
            ::kill(child, number);
            int status = 0;
            pid_t ended = 0;
            for (int i = 0; i < Steps && ended == 0; ++i) {
                ended = ::waitpid(child, &status, WNOHANG);
                if (ended == 0) {
                    std::this_thread::sleep_for(Step);
                }
            }
            if (ended == 0) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                ADD_FAILURE() << what << ": the signal did not end the process";
            }
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number)
                << what << ": status " << status;
            for (const std::string& name : Names()) {
                EXPECT_NE(name.front(), '.') << what << ": left behind: " << name;
                if (name.front() != '.') {
                    EXPECT_EQ(Contents(dir_ / name), Written) << what << ": " << name;
                }
            }
        }
    }
}

// A crash of the process's own ends it by its signal too, once the unfinished file is gone: the
// handler's signal, raised again, comes as it returns, before the faulting instruction could run
// again.
TEST_F(OutputFileTest, ACrashLeavesNoTemporaryFile) {
    const struct {
        int number;
        void (*crash)();
    } cases[] = {
        {SIGABRT, [] { std::abort(); }},
        {SIGSEGV,
         [] {
             void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
             *static_cast<volatile char*>(page) = 1;
         }},
        {SIGBUS,  // a read beyond the end of a mapped file
         [] {
             const int fd = ::memfd_create("empty", MFD_CLOEXEC);
             void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
             static_cast<void>(*static_cast<volatile char*>(page));
         }},
        {SIGFPE,  // a float division by zero that traps
         [] {
             ::feenableexcept(FE_DIVBYZERO);
             volatile double zero = 0;
             volatile double quotient = 1 / zero;
             static_cast<void>(quotient);
         }},
    };
    for (const auto& c : cases) {
        const std::string what = strsignal(c.number);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Put(dir_ / "old.bin", "old");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0) << std::strerror(errno);
        if (child == 0) {
            // Taken back from a sanitizer that handles it, as in a process that runs none.
            ::signal(c.number, SIG_DFL);
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            host::RemoveTemporaryFilesOnSignals();
            host::OutputFile file((dir_ / "old.bin").string());
            file.WriteAt("new", 3, 0);
            c.crash();
            ::_exit(0);
        }
        // Guards against a child that never ends.
        int status = 0;
        pid_t ended = 0;
        for (int i = 0; i < 60000 && ended == 0; ++i) {
            ended = ::waitpid(child, &status, WNOHANG);
            if (ended == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        if (ended == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << what << ": the crash did not end the process";
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.number)
            << what << ": status " << status;
        EXPECT_EQ(Names(), std::vector<std::string>{"old.bin"}) << what;
        EXPECT_EQ(Contents(dir_ / "old.bin"), "old") << what;
    }
}

// A signal the process ignores, or that another handles already, as a sanitizer handles a crash's
// signals to report it, keeps what it had.
TEST_F(OutputFileTest, SignalsIgnoredOrHandledAlreadyAreLeftAlone) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << std::strerror(errno);
    if (child == 0) {
        const auto handler = [](int) {};
        ::signal(SIGINT, SIG_IGN);
        ::signal(SIGSEGV, handler);
        host::RemoveTemporaryFilesOnSignals();
        struct sigaction ignored {};
        struct sigaction handled {};
        ::sigaction(SIGINT, nullptr, &ignored);
        ::sigaction(SIGSEGV, nullptr, &handled);
        ::_exit((ignored.sa_handler == SIG_IGN ? 0 : 1) |
                (handled.sa_handler == static_cast<void (*)(int)>(handler) ? 0 : 2));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "the ignored SIGINT got a handler";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "SIGSEGV's handler was replaced";
}

}  // namespace
