// kavel: runs the Kavel effect module through the host stand-in.
#include <CLI/CLI.hpp>
#include <csignal>
#include <exception>
#include <iostream>
#include <new>

#include "host/temporary_files.h"
#include "tools/tool_commands.h"

int main(int argc, char** argv) {
    // A write beyond the file size limit then fails with EFBIG and is reported like any failed
    // write, instead of ending the tool with its temporary file left.
    std::signal(SIGXFSZ, SIG_IGN);
    // Ctrl-C or a kill in the middle of a sequence leaves no unfinished frame behind.
    host::RemoveTemporaryFilesOnSignals();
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
