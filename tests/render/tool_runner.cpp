/*
 * Runs the tool through /bin/sh and reads back what it wrote. RunKavel spawns the shell with its
 * standard output on a pipe, reads the pipe until end of file, then reaps the shell with wait4 to
 * get its exit status and peak resident size. ReadImage opens a file with OpenImageIO and reads
 * every channel of the first image as float. ToolTest gives each test its own folder, named by
 * suite, process id and test, emptied before the test and removed after it.
 */
#include "tests/render/tool_runner.h"

#include <OpenImageIO/imageio.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <iterator>

namespace tool_test {

ToolRun RunKavel(const std::string& arguments, const std::string& setup,
                 const std::string& standard_output) {
    // " 2>&1" comes before the stdout redirection, so standard error stays on the pipe while
    // standard output alone goes to the named file.
    const std::string command = setup + std::string(KAVEL_TOOL_PATH) + " " + arguments + " 2>&1" +
                                (standard_output.empty() ? std::string() : " >" + standard_output);
    ToolRun run{-1, {}};
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        return run;
    }
    // Spawned rather than popen'd: waiting for the shell by its id also tells its resource use.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The dup2 copy on standard output does not carry O_CLOEXEC, so the shell inherits only that
    // end of the pipe.
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    const char* shell[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t shell_id = -1;
    const int spawned = posix_spawn(&shell_id, "/bin/sh", &actions, nullptr,
                                    const_cast<char* const*>(shell), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (spawned == 0) {
        std::array<char, 4096> buffer{};
        for (;;) {
            const ssize_t got = ::read(pipe[0], buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // Zero is end of file; any error other than EINTR also ends the read.
            if (got <= 0) {
                break;
            }
            run.output.append(buffer.data(), static_cast<size_t>(got));
        }
    }
    ::close(pipe[0]);
    if (spawned != 0) {
        return run;
    }
    int status = 0;
    struct rusage usage {};
    pid_t waited = -1;
    do {
        waited = ::wait4(shell_id, &status, 0, &usage);
    } while (waited < 0 && errno == EINTR);
    // On failure, status stays -1 and the collected output is still returned.
    if (waited != shell_id) {
        return run;
    }
    // A shell killed by a signal reports -1, the same as a failed wait.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The shell's own and that of every process it waited for: the tool's, in effect.
    run.peak_resident_kb = usage.ru_maxrss;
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
    // One float per channel per pixel: for example, a 4×2 RGB image gives 24 floats.
    facts.pixels.resize(image.image_pixels() * static_cast<size_t>(image.nchannels));
    if (!input->read_image(0, 0, 0, image.nchannels, OIIO::TypeDesc::FLOAT, facts.pixels.data())) {
        // Format and channels stay filled in when the read fails.
        facts.pixels.clear();
    }
    return facts;
}

void ToolTest::SetUp() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("kavel_" + std::string(test->test_suite_name()) + "_" + std::to_string(::getpid()) +
            "_" + test->name());
    // Clears anything left by an earlier run with the same suite, process id and test name.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
}

void ToolTest::TearDown() {
    std::filesystem::remove_all(dir_);
}

std::vector<std::string> ToolTest::LeftOver() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        // Only names starting with a dot are returned.
        if (entry.path().filename().string().front() == '.') {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

}  // namespace tool_test
