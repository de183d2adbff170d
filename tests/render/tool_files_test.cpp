// The files the kavel tool writes and reads, run as a user runs it: a write that fails says so
// and keeps the file that was there, images keep the frame's depth where their type can (and
// warn where not), the controls edit the value at their time, and oversized presets and bad
// output names are refused with a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/render/tool_runner.h"

namespace {

namespace fs = std::filesystem;

using tool_test::Contents;
using tool_test::ImageFacts;
using tool_test::ReadImage;
using tool_test::RunKavel;
using tool_test::ToolRun;

// Files may grow to one block; a write beyond fails with EFBIG instead of ending the process.
constexpr const char* TinyFileLimit = "trap '' XFSZ; ulimit -f 1; ";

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

using ToolFilesTest = tool_test::ToolTest;

TEST_F(ToolFilesTest, AFailedWriteSaysSoAndKeepsTheFileThatWasThere) {
    struct Case {
        std::string arguments;  // the target follows
        std::string target;
        bool to_dev_full;  // else a good file that a file size limit keeps from being replaced
        std::string message;
    };
    const Case cases[] = {
        {"render --size 256x256 -o", "frame.png", false, "File too large"},
        {"render --size 256x256 --depth 32 -o", "frame.exr", false, "File too large"},
        {"render --size 256x256 --depth 16 -o", "frame.tif", false, "File too large"},
        {"controls -o", "panel.png", false, "File too large"},
        {"info --save-preset", "values.json", false, "File too large"},
        {"render --size 64x64 -o", "full.png", true, "/dev/full is not a regular file"},
        {"render --size 64x64 --depth 32 -o", "full.exr", true, "/dev/full is not a regular file"},
        {"controls --save-preset", "full.json", true, "/dev/full is not a regular file"},
    };
    const std::string good = "a good file from an earlier run";
    for (const Case& c : cases) {
        if (c.to_dev_full) {
            fs::create_symlink("/dev/full", In(c.target));
        } else {
            std::ofstream(In(c.target), std::ios::binary) << good;
        }
        const ToolRun run =
            RunKavel(c.arguments + " " + In(c.target), c.to_dev_full ? "" : TinyFileLimit);
        const std::string what = c.arguments + " " + c.target + ": " + run.output;
        EXPECT_EQ(run.status, 1) << what;
        EXPECT_NE(run.output.find("kavel: cannot write " + In(c.target) + ": " + c.message),
                  std::string::npos)
            << what;
        EXPECT_EQ(run.output.find("wrote " + In(c.target)), std::string::npos) << what;
        EXPECT_EQ(run.output.find("saved " + In(c.target)), std::string::npos) << what;
        if (c.to_dev_full) {
            EXPECT_EQ(fs::read_symlink(In(c.target)), "/dev/full") << what;
        } else {
            EXPECT_EQ(Contents(In(c.target)), good) << what;
        }
    }
    EXPECT_EQ(LeftOver(), std::vector<std::string>{});
}

TEST_F(ToolFilesTest, WritingThroughALinkReplacesTheFileItLeadsTo) {
    std::ofstream(In("real.png"), std::ios::binary) << "an old picture";
    fs::create_symlink("real.png", In("link.png"));
    const ToolRun run = RunKavel("render --size 16x16 -o " + In("link.png"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::is_symlink(In("link.png")));
    EXPECT_EQ(ReadImage(In("real.png")).format, "png");
    EXPECT_EQ(LeftOver(), std::vector<std::string>{});
}

TEST_F(ToolFilesTest, ImagesKeepTheFramesDepthWhereTheirTypeCan) {
    struct Case {
        std::string arguments;
        std::string file;
        std::string format;
        std::string channels;
        bool warns;
    };
    const Case cases[] = {
        {"render --size 48x32 --depth 8", "d8.png", "png", "uint8", false},
        {"render --size 48x32 --depth 16", "d16.png", "png", "uint16", false},
        {"render --size 48x32 --depth 32", "d32.png", "png", "uint16", true},
        {"render --size 48x32 --depth 16", "d16.tif", "tiff", "uint16", false},
        {"render --size 48x32 --depth 32", "d32.tif", "tiff", "float", false},
        {"render --size 48x32 --depth 8", "d8.exr", "openexr", "half", false},
        {"render --size 48x32 --depth 16", "d16.exr", "openexr", "float", false},
        {"render --size 48x32 --depth 32", "d32.exr", "openexr", "float", false},
        {"controls", "panel.exr", "openexr", "half", false},
        {"controls", "panel.tif", "tiff", "uint8", false},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunKavel(c.arguments + " -o " + In(c.file));
        const std::string what = c.arguments + " " + c.file + ": " + run.output;
        EXPECT_EQ(run.status, 0) << what;
        const ImageFacts image = ReadImage(In(c.file));
        EXPECT_EQ(image.format, c.format) << what;
        EXPECT_EQ(image.channels, c.channels) << what;
        EXPECT_EQ(Count(run.output, "kavel: warning: a " + c.format + " file holds no"),
                  c.warns ? 1u : 0u)
            << what;
        EXPECT_EQ(Count(run.output, "warning:"), c.warns ? 1u : 0u) << what;
    }
    // 16 bits in PNG and float in EXR hold the same values, to the PNG's step.
    EXPECT_LE(LargestDifference(ReadImage(In("d32.png")).pixels, ReadImage(In("d32.exr")).pixels),
              0.5f / 65535 + 1e-7f);
    EXPECT_LE(LargestDifference(ReadImage(In("d16.png")).pixels, ReadImage(In("d16.exr")).pixels),
              1e-6f);
    // A sequence warns once, not for every frame.
    const ToolRun sequence =
        RunKavel("render --size 8x8 --depth 32 --frames 0-2 -o " + In("s#.png"));
    EXPECT_EQ(sequence.status, 0) << sequence.output;
    EXPECT_EQ(Count(sequence.output, "warning:"), 1u) << sequence.output;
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
    const std::pair<std::string, std::string> cases[] = {
        {"render --preset /dev/zero", "/dev/zero is larger than 16 MiB"},
        {"controls --preset " + In("big.json"), "big.json is larger than 16 MiB"},
        {"controls --time -1", "--time must be a time from 0 seconds, not -1"},
        {"controls --time inf", "--time must be a time from 0 seconds, not inf"},
        {"controls -o " + In("panel.nosuchtype"), "cannot write " + In("panel.nosuchtype")},
        {"render --size 8x8 -o " + In("folder.png"), "folder.png: not a regular file"},
    };
    for (const auto& [arguments, message] : cases) {
        const ToolRun run = RunKavel(arguments);
        EXPECT_EQ(run.status, 1) << arguments << ": " << run.output;
        EXPECT_NE(run.output.find(message), std::string::npos) << arguments << ": " << run.output;
        EXPECT_EQ(run.output.find("wrote "), std::string::npos) << arguments << ": " << run.output;
    }
}

}  // namespace
