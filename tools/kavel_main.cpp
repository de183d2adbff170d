// kavel: runs the Kavel effect module through the host stand-in.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <new>

#include "tools/tool_commands.h"

int main(int argc, char** argv) {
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
