// The files the kavel tool writes and reads, run as a user runs it: a write that fails, or whose
// file does not read back, says so and keeps the file that was there, images keep the frame's
// depth and alpha where their type can (and warn where not), the controls edit the value at
// their time, and oversized presets, bad output names and output that cannot be printed are
// refused with a message.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/render/tool_runner.h"
#include "tests/support/access_lists.h"

namespace {

namespace fs = std::filesystem;

using tool_test::Contents;
using tool_test::ImageFacts;
using tool_test::ReadImage;
using tool_test::RunKavel;
using tool_test::ToolRun;

// Files may grow to one block: a write beyond fails with EFBIG, which the tool must report
// rather than die of SIGXFSZ.
constexpr const char* TinyFileLimit = "ulimit -f 1; ";

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

float LargestDifference(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.empty() || a.size() != b.size()) {
        return INFINITY;
    }
    float largest = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        largest = std::max(largest, std::abs(a[i] - b[i]));
    }
    return largest;
}

// Shell words that run the tool on a disk that damages byte `offset` of every file it writes, or
// with `lost` loses every file's end from there, reporting success. A sanitizer's runtime wants to
// come first among the libraries of a process: told so, AddressSanitizer lets the disk come
// before it.
std::string DamagingDisk(uint64_t offset, bool lost) {
    std::string setup = (lost ? "KAVEL_LOST_END=" : "KAVEL_DAMAGED_BYTE=") +
                        std::to_string(offset) + " LD_PRELOAD=" KAVEL_DAMAGING_DISK " ";
#if defined(__SANITIZE_ADDRESS__)
    setup += "ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" ";
#endif
    return setup;
}

using ToolFilesTest = tool_test::ToolTest;

TEST_F(ToolFilesTest, AFailedWriteSaysSoAndKeepsTheFileThatWasThere) {
    enum Target {
        TooLarge,  // a good file that a file size limit keeps from being replaced
        GoodFile,  // a good file the tool may replace
        LinkToDevFull,
        DamagedOnDisk,  // a good file, and a disk that damages a byte of what replaces it
        EndLostOnDisk,  // a good file, and a disk that loses the last byte of what replaces it
    };
    // For DamagedOnDisk: the last byte of the file the arguments write.
    constexpr int64_t LastByte = -1;
    struct Case {
        std::string arguments;  // the target follows
        std::string target;
        Target kind;
        std::string message;  // the start of the tool's; for a damaging disk, its reason
        std::string limit = TinyFileLimit;  // for TooLarge
        int64_t damaged_byte = 4000;        // for DamagedOnDisk
    };
    const Case cases[] = {
        {"render --size 256x256 -o", "frame.png", TooLarge, "File too large"},
        {"render --size 256x256 --depth 32 -o", "frame.exr", TooLarge, "File too large"},
        {"render --size 256x256 --depth 16 -o", "frame.tif", TooLarge, "File too large"},
        {"render --size 256x256 --depth 32 -o", "deep.tif", TooLarge, "File too large",
         "ulimit -f 100; "},
        {"controls -o", "panel.png", TooLarge, "File too large"},
        {"info --save-preset", "values.json", TooLarge, "File too large"},
        {"render --size 64x64 -o", "full.png", LinkToDevFull, "/dev/full is not a regular file"},
        {"render --size 64x64 --depth 32 -o", "full.exr", LinkToDevFull,
         "/dev/full is not a regular file"},
        {"controls --save-preset", "full.json", LinkToDevFull, "/dev/full is not a regular file"},
        // The JPEG 2000 writer reports success over a bare header for frames under 32 pixels.
        {"render --size 8x8 -o", "small.jp2", GoodFile,
         "the jpeg2000 file written does not read back"},
        {"render --size 31x64 --depth 16 -o", "small.j2k", GoodFile,
         "the jpeg2000 file written does not read back"},
        // OpenImageIO's null type discards the image and would read one up.
        {"render --size 8x8 -o", "frame.null", GoodFile, "the null type writes no file"},
        // The written file would be read back by IFF's reader, which corrupts memory on damaged
        // files.
        {"render --size 8x8 -o", "frame.iff", GoodFile,
         "a written file is read back with its type's reader, and kavel reads only image types "
         "whose readers it has tested on damaged files (.exr, .tif, .png,"},
        // A byte the disk damages or loses while it reports the write whole, in a file's pixels
        // (which BMP, Targa, DPX and TIFF keep no checksum over), its header or its end, in any
        // file the tool writes.
        {"render --size 256x144 -o", "damaged.tif", DamagedOnDisk, ""},
        {"render --size 64x64 --depth 16 -o", "damaged.bmp", DamagedOnDisk, ""},
        {"render --size 64x64 -o", "header.png", DamagedOnDisk, "", "", 25},   // colour type
        {"render --size 64x64 -o", "header.dpx", DamagedOnDisk, "", "", 768},  // orientation
        {"render --size 64x64 --depth 32 -o", "end.exr", DamagedOnDisk, "", "", LastByte},
        {"render --size 64x64 -o", "end.png", EndLostOnDisk, ""},
        {"info --save-preset", "values.json", DamagedOnDisk, "", "", 10},
    };
    const std::string good = "a good file from an earlier run";
    for (const Case& c : cases) {
        // Where the disk does its damage, and the tool's reason for refusing the write then.
        uint64_t damaged = static_cast<uint64_t>(c.damaged_byte);
        std::string message = c.message;
        if ((c.kind == DamagedOnDisk && c.damaged_byte == LastByte) || c.kind == EndLostOnDisk) {
            const std::string sized = In("sized_" + c.target);
            ASSERT_EQ(RunKavel(c.arguments + " " + sized).status, 0) << c.target;
            const uint64_t size = fs::file_size(sized);
            fs::remove(sized);
            damaged = size - 1;
            if (c.kind == EndLostOnDisk) {
                message = "it is " + std::to_string(size - 1) + " bytes long, not the " +
                          std::to_string(size) + " written\n";
            }
        }
        if (c.kind == DamagedOnDisk) {
            message = "it holds other bytes than were written, from byte " +
                      std::to_string(damaged) + "\n";
        }
        if (c.kind == LinkToDevFull) {
            fs::create_symlink("/dev/full", In(c.target));
        } else {
            std::ofstream(In(c.target), std::ios::binary) << good;
        }
        const bool on_damaging_disk = c.kind == DamagedOnDisk || c.kind == EndLostOnDisk;
        const ToolRun run =
            RunKavel(c.arguments + " " + In(c.target),
                     c.kind == TooLarge ? c.limit
                     : on_damaging_disk ? DamagingDisk(damaged, c.kind == EndLostOnDisk)
                                        : "");
        const std::string what = c.arguments + " " + c.target + ": " + run.output;
        EXPECT_EQ(run.status, 1) << what;
        const size_t message_at =
            run.output.find("kavel: cannot write " + In(c.target) + ": " + message);
        EXPECT_NE(message_at, std::string::npos) << what;
        // One line, which names the target only as the file not written.
        if (message_at != std::string::npos) {
            EXPECT_EQ(Count(run.output.substr(message_at), "\n"), 1u) << what;
        }
        EXPECT_EQ(Count(run.output, In(c.target)), 1u) << what;
        EXPECT_EQ(run.output.find("wrote " + In(c.target)), std::string::npos) << what;
        EXPECT_EQ(run.output.find("saved " + In(c.target)), std::string::npos) << what;
        if (c.kind == LinkToDevFull) {
            EXPECT_EQ(fs::read_symlink(In(c.target)), "/dev/full") << what;
        } else {
            EXPECT_EQ(Contents(In(c.target)), good) << what;
        }
    }
    EXPECT_EQ(LeftOver(), std::vector<std::string>{});
}

TEST_F(ToolFilesTest, WritingThroughALinkReplacesTheFileItLeadsTo) {
    // Its folder's name and this make a path longer than the 64 bytes a /proc/self/fd link states.
    const std::string held = std::string(240, 'l') + ".png";
    const struct {
        std::string leads_to;
        std::string real;
        std::string redirection;  // the shell's, after the arguments
    } cases[] = {
        {"real.png", "real.png", ""},
        {"/proc/self/fd/7", held, " 7>>" + In(held)},
    };
    for (const auto& c : cases) {
        std::ofstream(In(c.real), std::ios::binary) << "an old picture";
        fs::create_symlink(c.leads_to, In("link.png"));
        const ToolRun run = RunKavel("render --size 16x16 -o " + In("link.png") + c.redirection);
        EXPECT_EQ(run.status, 0) << c.leads_to << ": " << run.output;
        EXPECT_TRUE(fs::is_symlink(In("link.png"))) << c.leads_to;
        EXPECT_EQ(ReadImage(In(c.real)).format, "png") << c.leads_to;
        fs::remove(In("link.png"));
    }
    EXPECT_EQ(LeftOver(), std::vector<std::string>{});
}

TEST_F(ToolFilesTest, ASequenceEndedBySignalLeavesOnlyWholeFrames) {
    // Far longer than the wait for the signal.
    const std::string sequence = "--depth 16 --frames 0-9999";
    const struct {
        std::string signal;
        std::string status;  // the shell's for a process the signal ended
        std::string arguments;
        bool sent = true;  // else the tool meets it: its standard error is a pipe no one reads
    } cases[] = {
        {"TERM", "143", sequence},
        {"INT", "130", sequence},
        {"HUP", "129", sequence},
        // At the warning, after the first frame, that a PNG file holds no float channels.
        {"PIPE", "141", "--depth 32 --frames 0-39", false},
    };
    for (const auto& c : cases) {
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        std::string render =
            "render --size 1024x1024 --threads 3 " + c.arguments + " -o " + In("f#####.png");
        // A background job ignores SIGINT, and the test's process may ignore SIGPIPE, unless
        // they are reset.
        std::string setup = "( env --default-signal ";
        if (c.sent) {
            // The signal comes once a frame's temporary file shows (or after a minute), whether
            // that write is still going on or already done.
            render += " & pid=$!; i=0; while [ $i -lt 6000 ] && ! ls -A " + dir_.string() +
                      " | grep -q '^[.]'; do sleep 0.01; i=$((i+1)); done; kill -" + c.signal +
                      " $pid; wait $pid";
        } else {
            // Opened while it had a reader, which is gone before the tool starts.
            const std::string pipe = In("pipe");
            setup = "( mkfifo " + pipe + " && exec 5<>" + pipe + " 6>" + pipe + " 5<&- && rm " +
                    pipe + " && env --default-signal ";
            render += " 2>&6";
        }
        const ToolRun run = RunKavel(render + "; echo ended: $?; )", setup);
        EXPECT_NE(run.output.find("ended: " + c.status + "\n"), std::string::npos)
            << c.signal << ": " << run.output;
        EXPECT_EQ(LeftOver(), std::vector<std::string>{}) << c.signal;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (entry.is_regular_file() && entry.path().filename().string().front() != '.') {
                EXPECT_EQ(ReadImage(entry.path()).pixels.size(), 1024u * 1024 * 4)
                    << c.signal << ": " << entry.path().filename();
            }
        }
    }
}

// Frames with transparent pixels: the noise cut below its middle.
const std::string Cut =
    " --set NoiseBottomCroppingEnabled=on --set NoiseBottomCroppingThreshold=50";

// Float frames of an alpha just below 1, which rounds to opaque in 8 bits, or in 8 and 16 bits.
std::string AlmostOpaque(const std::string& alpha) {
    return " --set ColorizeMode=2 --set Layer3=48x32@32:0.8,0.2,0.4," + alpha;
}

TEST_F(ToolFilesTest, ImagesKeepTheFramesDepthAndAlphaWhereTheirTypeCan) {
    struct Case {
        std::string arguments;
        std::string file;
        std::string format;
        std::string channels;
        unsigned warnings;  // of what the file could not hold: depth, alpha
    };
    const Case cases[] = {
        {"render --size 48x32 --depth 8", "d8.png", "png", "uint8", 0},
        {"render --size 48x32 --depth 16", "d16.png", "png", "uint16", 0},
        {"render --size 48x32 --depth 32", "d32.png", "png", "uint16", 1},
        {"render --size 48x32 --depth 16", "d16.tif", "tiff", "uint16", 0},
        {"render --size 48x32 --depth 32", "d32.tif", "tiff", "float", 0},
        {"render --size 48x32 --depth 8", "d8.exr", "openexr", "half", 0},
        {"render --size 48x32 --depth 16", "d16.exr", "openexr", "float", 0},
        {"render --size 48x32 --depth 32", "d32.exr", "openexr", "float", 0},
        {"render --size 48x32 --depth 8", "d8.jp2", "jpeg2000", "uint8", 0},
        // JPEG holds no alpha: only frames with transparent pixels lose something.
        {"render --size 48x32 --depth 8", "opaque.jpg", "jpeg", "uint8", 0},
        {"render --size 48x32 --depth 8" + Cut, "cut.jpg", "jpeg", "uint8", 1},
        {"render --size 48x32 --depth 16" + Cut, "cut16.jpg", "jpeg", "uint8", 2},
        {"render --size 48x32 --depth 8" + Cut, "cut.png", "png", "uint8", 0},
        {"render --size 48x32 --depth 16" + Cut, "cut16.png", "png", "uint16", 0},
        {"render --size 48x32 --depth 32" + Cut, "cut32.tif", "tiff", "float", 0},
        // GIF's writer keeps no alpha but reads back four channels, all opaque.
        {"render --size 48x32 --depth 8", "opaque.gif", "gif", "uint8", 0},
        {"render --size 48x32 --depth 8" + Cut, "cut.gif", "gif", "uint8", 1},
        // An alpha that rounds to opaque at the depth written is none that the type loses: only
        // the depth warns.
        {"render --size 48x32 --depth 32" + AlmostOpaque("0.999"), "almost.bmp", "bmp", "uint8", 1},
        {"render --size 48x32 --depth 32" + AlmostOpaque("0.999"), "almost.tga", "targa", "uint8",
         1},
        {"render --size 48x32 --depth 32" + AlmostOpaque("0.999995"), "almost.png", "png", "uint16",
         1},
        {"render --size 48x32 --depth 32" + AlmostOpaque("0.99"), "below.bmp", "bmp", "uint8", 1},
        {"render --size 48x32 --depth 32" + AlmostOpaque("0.99"), "below.jpg", "jpeg", "uint8", 2},
        {"controls", "panel.exr", "openexr", "half", 0},
        {"controls", "panel.tif", "tiff", "uint8", 0},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunKavel(c.arguments + " -o " + In(c.file));
        const std::string what = c.arguments + " " + c.file + ": " + run.output;
        EXPECT_EQ(run.status, 0) << what;
        const ImageFacts image = ReadImage(In(c.file));
        EXPECT_EQ(image.format, c.format) << what;
        EXPECT_EQ(image.channels, c.channels) << what;
        EXPECT_EQ(Count(run.output, "kavel: warning: a " + c.format + " file holds no"), c.warnings)
            << what;
        EXPECT_EQ(Count(run.output, "warning:"), c.warnings) << what;
    }
    // 16 bits in PNG and float in EXR hold the same values, to the PNG's step.
    EXPECT_LE(LargestDifference(ReadImage(In("d32.png")).pixels, ReadImage(In("d32.exr")).pixels),
              0.5f / 65535 + 1e-7f);
    EXPECT_LE(LargestDifference(ReadImage(In("d16.png")).pixels, ReadImage(In("d16.exr")).pixels),
              1e-6f);
    EXPECT_NE(ReadImage(In("opaque.jpg")).pixels, ReadImage(In("cut.jpg")).pixels);
    // A sequence warns once of each loss, not for every frame.
    const ToolRun sequence =
        RunKavel("render --size 8x8 --depth 32 --frames 0-2 -o " + In("s#.png"));
    EXPECT_EQ(sequence.status, 0) << sequence.output;
    EXPECT_EQ(Count(sequence.output, "warning:"), 1u) << sequence.output;
    const ToolRun cut =
        RunKavel("render --size 8x8 --depth 16 --frames 0-2" + Cut + " -o " + In("c#.jpg"));
    EXPECT_EQ(cut.status, 0) << cut.output;
    EXPECT_EQ(Count(cut.output, "warning: a jpeg file holds no 16-bit channels"), 1u) << cut.output;
    EXPECT_EQ(Count(cut.output, "warning: a jpeg file holds no alpha"), 1u) << cut.output;
}

TEST_F(ToolFilesTest, ControlsEditTheKeyframeAtTheirTimeAndKeepTheOthers) {
    const std::string keys =
        "--set \"Gradient@0=Gradient t 0 sin r 0 g 0 b 0 a 1 t 1 sin r 1 g 1 b 1 a 1\" "
        "--set \"Gradient@2=Gradient t 0 sin r 1 g 0 b 0 a 1 t 1 sin r 0 g 0 b 1 a 1\" ";
    const ToolRun edit =
        RunKavel("controls --time 1 " + keys + "--edit noise:double-click:0.5 -o " +
                 In("panel.png") + " --save-preset " + In("edited.json"));
    ASSERT_EQ(edit.status, 0) << edit.output;
    // The control held the value between the keys; the new stop lies in it.
    EXPECT_NE(edit.output.find("noise gradient: Gradient t 0 sin  r 0.5 g 0 b 0 a 1 t 0.5 sin  "),
              std::string::npos)
        << edit.output;
    const std::pair<std::string, std::string> kept[] = {
        {"0", "Gradient t 0 sin  r 0 g 0 b 0 a 1 t 1 sin  r 1 g 1 b 1 a 1"},
        {"2", "Gradient t 0 sin  r 1 g 0 b 0 a 1 t 1 sin  r 0 g 0 b 1 a 1"},
    };
    for (const auto& [time, value] : kept) {
        const ToolRun shown = RunKavel("controls --time " + time + " --preset " +
                                       In("edited.json") + " -o " + In("shown.png"));
        EXPECT_NE(shown.output.find("noise gradient: " + value + "\n"), std::string::npos)
            << time << ": " << shown.output;
    }
}

TEST_F(ToolFilesTest, RefusesBadInputWithAMessage) {
    fs::create_directory(In("folder.png"));
    {
        std::ofstream big(In("big.json"), std::ios::binary);
        big.seekp((std::streamoff{16} << 20) + 1);
        big << ' ';
    }
    ASSERT_EQ(::mkfifo(In("fifo.json").c_str(), 0600), 0);
    const struct {
        std::string arguments;
        std::string message;
        std::string standard_output = {};  // where it goes; empty: kept with standard error
    } cases[] = {
        // Presets are read only from regular files, which end, and opened without waiting.
        {"render --preset /dev/zero", "kavel: preset /dev/zero is not a regular file"},
        {"render --preset " + In("fifo.json"),
         "kavel: preset " + In("fifo.json") + " is not a regular file"},
        {"controls --preset " + In("big.json"), "big.json is larger than 16 MiB"},
        {"controls --time -1", "--time must be a time from 0 seconds, not -1"},
        {"controls --time inf", "--time must be a time from 0 seconds, not inf"},
        {"controls -o " + In("panel.nosuchtype"), "cannot write " + In("panel.nosuchtype")},
        {"render --size 8x8 -o " + In("folder.png"), "folder.png: not a regular file"},
        // What the tool prints is part of its result.
        {"info --params", "kavel: cannot write standard output", "/dev/full"},
        {"render --size 8x8 -o " + In("printed.png"),
         "kavel: cannot write standard output: No space left on device", "/dev/full"},
        {"--help", "kavel: cannot write standard output", "/dev/full"},
    };
    for (const auto& [arguments, message, standard_output] : cases) {
        // A guard, should a FIFO ever be opened to wait for a writer that never comes.
        const ToolRun run = RunKavel(arguments, "timeout 300 ", standard_output);
        EXPECT_EQ(run.status, 1) << arguments << ": " << run.output;
        EXPECT_NE(run.output.find(message), std::string::npos) << arguments << ": " << run.output;
        EXPECT_EQ(run.output.find("wrote "), std::string::npos) << arguments << ": " << run.output;
    }
}

// A file's rights as the kernel keeps them: its mode and its access list's attribute.
std::string Rights(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return "no file";
    }
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", status.st_mode & 07777);
    std::string rights = std::string(mode) + " list";
    for (const char byte : test_support::AccessListOf(path)) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(byte));
        rights += hex;
    }
    return rights;
}

// The tool's new files get the rights any program's new file gets in the same folder, which a
// default access list may decide, and a file it replaces keeps its own as `sed -i` keeps them,
// with its list or with none; as the user running the tests and, under root, as another one.
TEST_F(ToolFilesTest, FilesGetTheRightsAnyProgramsFilesGet) {
    using test_support::AccessList;
    using test_support::GroupObj;
    using test_support::Mask;
    using test_support::Other;
    using test_support::Unnamed;
    using test_support::User;
    using test_support::UserObj;
    const std::string others_none =
        AccessList({{UserObj, 7, Unnamed}, {GroupObj, 5, Unnamed}, {Other, 0, Unnamed}});
    const std::string user1_writes = AccessList({{UserObj, 7, Unnamed},
                                                 {User, 7, 1},
                                                 {GroupObj, 5, Unnamed},
                                                 {Mask, 7, Unnamed},
                                                 {Other, 0, Unnamed}});
    // Of a replaced file: user 1 may read and write it too; the group's bits show the mask, rw-.
    const std::string user1_reads = AccessList({{UserObj, 6, Unnamed},
                                                {User, 6, 1},
                                                {GroupObj, 4, Unnamed},
                                                {Mask, 6, Unnamed},
                                                {Other, 0, Unnamed}});
    fs::create_directory(In("probe"));
    if (::setxattr(In("probe").c_str(), test_support::DefaultListAttribute, others_none.data(),
                   others_none.size(), 0) != 0) {
        ASSERT_EQ(errno, ENOTSUP) << std::strerror(errno);
        GTEST_SKIP() << "the file system keeps no access lists";
    }
    fs::permissions(dir_, fs::perms::others_exec, fs::perm_options::add);

    struct Runner {
        std::string name;
        uid_t id;
        std::string as;  // what runs a command as that user
    };
    std::vector<Runner> runners = {{"self", ::geteuid(), ""}};
    if (::geteuid() == 0) {
        runners.push_back({"nobody", 65534, "setpriv --reuid=65534 --regid=65534 --clear-groups "});
    }
    const struct {
        std::string name;
        std::string default_list;  // empty: none
    } folders[] = {{"plain", ""}, {"others_none", others_none}, {"user1_writes", user1_writes}};
    for (const Runner& runner : runners) {
        for (const auto& folder : folders) {
            const std::string what = runner.name + ", " + folder.name;
            const fs::path in = dir_ / (runner.name + "_" + folder.name);
            fs::create_directory(in);
            ASSERT_EQ(::chown(in.c_str(), runner.id, runner.id), 0) << what;
            ASSERT_TRUE(folder.default_list.empty() ||
                        ::setxattr(in.c_str(), test_support::DefaultListAttribute,
                                   folder.default_list.data(), folder.default_list.size(), 0) == 0)
                << what << ": " << std::strerror(errno);
            // Files to replace, rw-rw----, without and with a list: one for `sed -i`, one for the
            // tool.
            for (const std::string name :
                 {"replaced.sed", "replaced.png", "listed.sed", "listed.json"}) {
                const fs::path path = in / name;
                std::ofstream(path) << "old\n";
                ASSERT_EQ(::chown(path.c_str(), runner.id, runner.id), 0) << what;
                ::removexattr(path.c_str(), test_support::AccessListAttribute);  // the folder's
                fs::permissions(path, static_cast<fs::perms>(0660));
                ASSERT_TRUE(name.rfind("replaced", 0) == 0 ||
                            ::setxattr(path.c_str(), test_support::AccessListAttribute,
                                       user1_reads.data(), user1_reads.size(), 0) == 0)
                    << what << ": " << std::strerror(errno);
            }
            fs::create_symlink("later.json", in / "dangling.json");
            const std::string setup = "cd " + in.string() + " && " + runner.as;
            // A new file as the shell makes one, and the files `sed -i` replaced.
            const std::string reference =
                setup + "sh -c ': > new.sh && sed -i s/old/new/ replaced.sed listed.sed' && " +
                runner.as;
            for (const auto& [arguments, prefix] :
                 {std::pair{std::string("render --size 8x8 -o new.png --save-preset listed.json"),
                            reference},
                  {"controls -o replaced.png --save-preset dangling.json", setup}}) {
                const ToolRun run = RunKavel(arguments, prefix);
                ASSERT_EQ(run.status, 0) << what << ": " << arguments << ": " << run.output;
            }
            for (const auto& [written, like] : {std::pair{"new.png", "new.sh"},
                                                {"later.json", "new.sh"},
                                                {"replaced.png", "replaced.sed"},
                                                {"listed.json", "listed.sed"}}) {
                EXPECT_EQ(Rights(in / written), Rights(in / like)) << what << ": " << written;
            }
        }
    }
    EXPECT_EQ(LeftOver(), std::vector<std::string>{});
}

}  // namespace
