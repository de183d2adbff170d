#include "tests/render/tool_runner.h"

#include <OpenImageIO/imageio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace tool_test {

ToolRun RunKavel(const std::string& arguments, const std::string& setup,
                 const std::string& standard_output) {
    const std::string command = setup + std::string(KAVEL_TOOL_PATH) + " " + arguments + " 2>&1" +
                                (standard_output.empty() ? std::string() : " >" + standard_output);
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

std::string Contents(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

ImageFacts ReadImage(const std::string& path) {
    ImageFacts facts;
    auto input = OIIO::ImageInput::open(path);
    if (!input) {
        return facts;
    }
    facts.format = input->format_name();
    const OIIO::ImageSpec image = input->spec_dimensions(0);  // size, channels and their type
    facts.channels = image.format.c_str();
    facts.pixels.resize(image.image_pixels() * static_cast<size_t>(image.nchannels));
    if (!input->read_image(0, 0, 0, image.nchannels, OIIO::TypeDesc::FLOAT, facts.pixels.data())) {
        facts.pixels.clear();
    }
    return facts;
}

void ToolTest::SetUp() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("kavel_" + std::string(test->test_suite_name()) + "_" + std::to_string(::getpid()) +
            "_" + test->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
}

void ToolTest::TearDown() {
    std::filesystem::remove_all(dir_);
}

std::vector<std::string> ToolTest::LeftOver() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        if (entry.path().filename().string().front() == '.') {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

}  // namespace tool_test
