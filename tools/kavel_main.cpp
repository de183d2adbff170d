// kavel: runs the Kavel effect module through the host stand-in.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>

#include "tools/tool_commands.h"

int main(int argc, char** argv) {
    CLI::App app{"kavel: runs the Kavel effect module through a stand-in for its host"};
    app.require_subcommand(1);
    tool::CommonOptions common;
    app.add_option("--module", common.module_path, "path of the effect module (Kavel.so)");
    tool::AddInfoCommand(app, common);
    tool::AddControlsCommand(app, common);
    tool::AddRenderCommand(app, common);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    } catch (const std::exception& e) {
        std::cerr << "kavel: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
