// The kavel tool's subcommands; each file adds one to the application.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace tool {

// Options every subcommand shares.
struct CommonOptions {
    std::string module_path;  // empty: the default location
};

void AddInfoCommand(CLI::App& app, CommonOptions& common);
void AddControlsCommand(CLI::App& app, CommonOptions& common);
void AddRenderCommand(CLI::App& app, CommonOptions& common);

}  // namespace tool
