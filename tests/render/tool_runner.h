// Runs the kavel tool as a user runs it, from a shell, in a folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tool_test {

struct ToolRun {
    int status;                 // the exit status; -1 when the tool did not exit normally
    std::string output;         // standard output and error
    long peak_resident_kb = 0;  // the largest resident size of the shell and what it ran
};

// Runs `kavel ARGUMENTS` through the shell after `setup` (shell commands ending in `;` or `&&`,
// such as a resource limit, or the start of a subshell that the arguments close; may be empty).
// Standard output goes to the file `standard_output`
// where one is named, and only standard error is kept.
ToolRun RunKavel(const std::string& arguments, const std::string& setup = "",
                 const std::string& standard_output = "");

std::string Contents(const std::filesystem::path& path);

// An image file as OpenImageIO reads it; empty when it cannot.
struct ImageFacts {
    std::string format;
    std::string channels;       // the type of the stored channels, e.g. "uint16"
    std::vector<float> pixels;  // every channel of every pixel
};
ImageFacts ReadImage(const std::string& path);

// A fresh, empty folder for each test, removed after it.
class ToolTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::string In(const std::string& name) const { return (dir_ / name).string(); }
    // Names of hidden (temporary) files left in the folder.
    std::vector<std::string> LeftOver() const;

    std::filesystem::path dir_;
};

}  // namespace tool_test
