#include <cstdio>
#include <iostream>

#include "host/host.h"
#include "tools/tool_commands.h"

namespace tool {
namespace {

std::string VersionText(uint32_t word) {
    char text[64];
    std::snprintf(text, sizeof text, "%u.%u fix %u (stage %u, build %u)", (word >> 19) & 0x7,
                  (word >> 15) & 0xF, (word >> 11) & 0xF, (word >> 9) & 0x3, word & 0x1FF);
    return text;
}

void PrintInfo(const CommonOptions& common) {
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
        throw std::runtime_error("About answered error " + std::to_string(err));
    }
    std::string about = host.LastOut().return_msg;
    for (char& c : about) {
        c = c == '\r' ? '\n' : c;
    }
    std::printf("about:\n%s\n", about.c_str());
}

}  // namespace

void AddInfoCommand(CLI::App& app, CommonOptions& common) {
    CLI::App* info = app.add_subcommand("info", "print the effect's registration and About text");
    info->callback([&common] { PrintInfo(common); });
}

}  // namespace tool
