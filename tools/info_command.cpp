/*
 * Implements the info subcommand: it loads the effect module, prints its registration, resource
 * version and flags, then asks the module for its About text. When any parameter option is given,
 * it also sets up an instance and applies the options, and it lists the parameters only for
 * --params. AddInfoCommand registers the flags and a callback, CLI11 fills a static InfoOptions
 * while parsing, and the callback then runs PrintInfo with the shared module path.
 */
#include <cstdio>
#include <iostream>

#include "host/error_text.h"
#include "host/host.h"
#include "host/instance.h"
#include "tools/instance_options.h"
#include "tools/param_listing.h"
#include "tools/tool_commands.h"

namespace tool {
namespace {

// Splits the packed word into fields by bit position: bits 19–21, 15–18, 11–14, 9–10 and 0–8. For
// example, 0x80000 (only bit 19 set) prints "1.0 fix 0 (stage 0, build 0)".
std::string VersionText(uint32_t word) {
    char text[64];
    std::snprintf(text, sizeof text, "%u.%u fix %u (stage %u, build %u)", (word >> 19) & 0x7,
                  (word >> 15) & 0xF, (word >> 11) & 0xF, (word >> 9) & 0x3, word & 0x1FF);
    return text;
}

struct InfoOptions {
    bool params = false;
    InstanceOptions instance;
};

// The parameters after set-up, with the values the options give them.
void PrintParams(host::Host& host, const InfoOptions& options) {
    host::Instance instance(host);
    if (const PF_Err err = instance.Setup(); err != PF_Err_NONE) {
        throw std::runtime_error("parameter set-up answered " + host::ErrorText(err));
    }
    ApplyInstanceOptions(options.instance, instance);
    if (options.params) {
        PrintParamTree(instance, std::cout);
    }
}

void PrintInfo(const CommonOptions& common, const InfoOptions& options) {
    host::Host host(common.module_path.empty() ? host::DefaultModulePath() : common.module_path);
    const host::PropertyList& r = host.Effect().Resource();
    const host::Registration& reg = host.Effect().Registered();
    std::printf("module:      %s\n", host.Effect().Path().c_str());
    std::printf("name:        %s\n", reg.name.c_str());
    std::printf("match name:  %s\n", reg.match_name.c_str());
    std::printf("category:    %s\n", reg.category.c_str());
    std::printf("entry point: %s\n", reg.entry_point.c_str());
    std::printf("interface:   %d.%d\n", reg.api_version_major, reg.api_version_minor);
    std::printf("version:     %s (0x%X)\n", VersionText(r.version).c_str(), r.version);
    std::printf("out_flags:   0x%X %s\n", static_cast<unsigned>(r.out_flags),
                host::OutFlagNames(r.out_flags).c_str());
    std::printf("out_flags2:  0x%X %s\n", static_cast<unsigned>(r.out_flags2),
                host::OutFlag2Names(r.out_flags2).c_str());

    if (const PF_Err err = host.Command(PF_Cmd_ABOUT); err != PF_Err_NONE) {
        throw std::runtime_error("About answered " + host::ErrorText(err));
    }
    // The About text may break its lines with carriage returns; each becomes a newline so the
    // terminal shows them as separate lines.
    std::string about = host.LastOut().return_msg;
    for (char& c : about) {
        c = c == '\r' ? '\n' : c;
    }
    std::printf("about:\n%s\n", about.c_str());
    // The printf output is flushed before parameter set-up, whose listing goes through std::cout
    // and whose failure may end the command with an error.
    std::fflush(stdout);

    const InstanceOptions& values = options.instance;
    // An instance is set up not only for --params: a preset, a --set or a --save-preset also needs
    // one, so values are applied and saved even when no listing is printed.
    if (options.params || !values.preset.empty() || !values.sets.empty() ||
        !values.save_preset.empty()) {
        PrintParams(host, options);
    }
}

}  // namespace

void AddInfoCommand(CLI::App& app, CommonOptions& common) {
    CLI::App* info = app.add_subcommand("info", "print the effect's registration and About text");
    // Static, so the options CLI11 fills during parsing still exist when the callback runs after
    // this function has returned.
    static InfoOptions options;
    info->add_flag("--params", options.params,
                   "also print the parameters as the host sees them after set-up");
    AddInstanceOptions(info, options.instance);
    info->callback([&common] { PrintInfo(common, options); });
}

}  // namespace tool
