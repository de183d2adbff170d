// kavel render as a user runs it: files written for one frame and a sequence, the same frames
// from several render threads as from one, and a clear error with a non-zero exit status for
// bad values, an unreadable layer and an unwritable output.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int status;
    std::string output;  // standard output and error
};

ToolRun Kavel(const std::string& arguments) {
    const std::string command = std::string(KAVEL_TOOL_PATH) + " render " + arguments + " 2>&1";
    ToolRun run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        run.output += buffer.data();
    }
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class RenderToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kavel_render_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string In(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

TEST_F(RenderToolTest, WritesOneFrameInEveryDepth) {
    for (const auto& [depth, name] :
         {std::pair{"8", "f8.png"}, std::pair{"16", "f16.tif"}, std::pair{"32", "f32.exr"}}) {
        const ToolRun run = Kavel("--size 24x16 --depth " + std::string(depth) + " -o " + In(name));
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("wrote " + In(name)), std::string::npos) << run.output;
        EXPECT_TRUE(fs::exists(In(name)));
    }
}

TEST_F(RenderToolTest, SeveralThreadsWriteTheFramesOfOneThread) {
    const std::string common =
        "--size 32x18 --frames 2-7 --fps 24 --set LoopEvolution=on "
        "--set Evolution@0=0 --set Evolution@1=360 --set LinesVisible=on";
    const ToolRun one = Kavel(common + " --threads 1 -o " + In("one_###.png"));
    ASSERT_EQ(one.status, 0) << one.output;
    const ToolRun three = Kavel(common + " --threads 3 -o " + In("three_###.png"));
    ASSERT_EQ(three.status, 0) << three.output;
    EXPECT_NE(three.output.find("wrote 6 frames"), std::string::npos) << three.output;
    for (int k = 2; k <= 7; ++k) {
        const std::string number = "00" + std::to_string(k);
        const std::string a = Contents(In("one_" + number + ".png"));
        ASSERT_FALSE(a.empty()) << "frame " << k;
        EXPECT_EQ(a, Contents(In("three_" + number + ".png"))) << "frame " << k;
    }
    EXPECT_NE(Contents(In("one_002.png")), Contents(In("one_003.png")));
}

TEST_F(RenderToolTest, TakesLayersFromImageFiles) {
    ASSERT_EQ(Kavel("--size 16x16 -o " + In("layer.png")).status, 0);
    const ToolRun run =
        Kavel("--size 16x8 --layer1 " + In("layer.png") + " --layer2 " + In("layer.png") +
              " --layer3 " + In("layer.png") + " --set ColorizeMode=2 -o " + In("layered.png"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(Contents(In("layered.png")), "");
}

// A grey image of width x height as a binary PGM file.
void WriteGreyImage(const std::string& path, int width, int height) {
    std::ofstream file(path, std::ios::binary);
    file << "P5\n" << width << " " << height << "\n255\n";
    file << std::string(static_cast<size_t>(width) * static_cast<size_t>(height), '\x80');
}

// Layer files are taken up to the longest side the effect can take, and refused beyond it.
TEST_F(RenderToolTest, TakesLayerFilesUpToTheEffectsLimit) {
    struct Case {
        int width;
        int height;
        bool taken;
    };
    for (const Case c : {Case{16384, 1, true}, Case{16385, 1, false}, Case{1, 16385, false}}) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
        WriteGreyImage(In(name + ".pgm"), c.width, c.height);
        const ToolRun run =
            Kavel("--size 8x4 --layer1 " + In(name + ".pgm") + " -o " + In(name + ".png"));
        EXPECT_EQ(run.status == 0, c.taken) << name << ": " << run.output;
        EXPECT_EQ(fs::exists(In(name + ".png")), c.taken) << name;
        if (!c.taken) {
            EXPECT_NE(run.output.find("1 to 16384 pixels"), std::string::npos)
                << name << ": " << run.output;
        }
    }
}

TEST_F(RenderToolTest, RefusesBadInputWithAMessage) {
    const std::pair<std::string, std::string> cases[] = {
        {"--size 10", "--size"},
        {"--size 9000x10", "--size"},
        {"--depth 12", "--depth"},
        {"--frames 5-2", "--frames"},
        {"--frames 0-3 -o " + In("no_pattern.png"), "'#'"},
        {"--fps 0", "--fps"},
        {"--threads 0", "--threads"},
        {"--set Complexity=1000", "Complexity"},
        {"--set NoSuchParam=1", "NoSuchParam"},
        {"--layer1 " + In("missing.png"), "cannot read the layer image"},
        {"--size 8x8 -o " + In("no/such/dir/out.png"), "cannot write"},
    };
    for (const auto& [arguments, message] : cases) {
        const ToolRun run = Kavel(arguments);
        EXPECT_NE(run.status, 0) << arguments;
        EXPECT_NE(run.output.find(message), std::string::npos) << arguments << ": " << run.output;
    }
}

}  // namespace
