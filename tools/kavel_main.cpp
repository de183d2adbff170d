// kavel: runs the Kavel effect module through the host stand-in.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>

#include "host/temporary_files.h"
#include "tools/tool_commands.h"

namespace {

int Run(int argc, char** argv) {
    CLI::App app{"kavel: runs the Kavel effect module through a stand-in for its host"};
    app.require_subcommand(1);
    // Shared options may also follow the subcommand: kavel render --module PATH ...
    app.fallthrough();
    tool::CommonOptions common;
    app.add_option("--module", common.module_path, "path of the effect module (Kavel.so)");
    tool::AddInfoCommand(app, common);
    tool::AddControlsCommand(app, common);
    tool::AddRenderCommand(app, common);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help exits 0; every refused command line exits 1, as other errors do.
        return app.exit(e) == 0 ? 0 : 1;
    } catch (const std::bad_alloc&) {
        std::cerr << "kavel: out of memory\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "kavel: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// What the tool printed is part of its result (a parameter listing, the names of the files it
// wrote): output that could not all be written is a failure, not a success.
int FinishStandardOutput(int status) {
    std::cout.flush();
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && !std::ferror(stdout) && std::cout.good()) {
        return status;
    }
    // An earlier flush may have failed already, its reason gone.
    const int error = errno;
    if (!flushed && error != 0) {
        std::fprintf(stderr, "kavel: cannot write standard output: %s\n", std::strerror(error));
    } else {
        std::fprintf(stderr, "kavel: cannot write standard output\n");
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // A write beyond the file size limit then fails with EFBIG and is reported like any failed
    // write, instead of ending the tool with its temporary file left.
    std::signal(SIGXFSZ, SIG_IGN);
    // Ctrl-C, a kill, a hang-up, a closed pipe or a crash in the middle of a sequence leaves no
    // unfinished frame behind.
    host::RemoveTemporaryFilesOnSignals();
    return FinishStandardOutput(Run(argc, argv));
}
