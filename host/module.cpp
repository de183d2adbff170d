/*
 * Loads an effect plug-in from a shared library and checks that it describes itself consistently:
 * the property list is parsed from the module's .pipl section, the library is opened, its
 * registration function and the entry point named by the resource are looked up, and the
 * registration it reports through a callback must match the resource field by field. It also finds
 * the module's default path and turns out-flag words into readable names.
 */
#include "host/module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "sdk/AE_PluginData.h"

namespace host {
namespace {

constexpr char ResourceSection[] = ".pipl";

// Called back by the module's registration function with inPtr being the Registration passed in;
// copies each field and counts the calls, and the constructor accepts exactly one call.
PF_Err RecordRegistration(PF_PluginDataPtr inPtr, const A_u_char* name, const A_u_char* match_name,
                          const A_u_char* category, const A_u_char* entry_point, A_long kind,
                          A_long major, A_long minor, A_long reserved) {
    auto* r = static_cast<Registration*>(inPtr);
    r->name = reinterpret_cast<const char*>(name);
    r->match_name = reinterpret_cast<const char*>(match_name);
    r->category = reinterpret_cast<const char*>(category);
    r->entry_point = reinterpret_cast<const char*>(entry_point);
    r->kind = kind;
    r->api_version_major = major;
    r->api_version_minor = minor;
    r->reserved_info = reserved;
    ++r->calls;
    return PF_Err_NONE;
}

void Expect(bool agrees, const std::string& what) {
    if (!agrees) {
        throw std::runtime_error("the module's registration disagrees with its resource: " + what);
    }
}

}  // namespace

Module::Module(const std::string& path) : path_(path) {
    resource_ = ParsePropertyList(ReadModuleSection(path, ResourceSection));

    // Kept loaded until the process ends, as a host keeps its plug-ins.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr) {
        throw std::runtime_error(std::string("cannot load module: ") + dlerror());
    }
    // Both symbols are looked up while the handle is open; the entry point's name comes from the
    // resource, and registration must then name the same one.
    auto register_fn =
        reinterpret_cast<PF_PluginDataEntryFunc>(dlsym(library, "PluginDataEntryFunction"));
    entry_ = reinterpret_cast<PF_EffectMainFunc>(dlsym(library, resource_.entry_point.c_str()));
    // RTLD_NODELETE keeps the code mapped after the handle is closed, so entry_ stays callable for
    // the rest of the process.
    dlclose(library);  // RTLD_NODELETE keeps it mapped
    if (register_fn == nullptr) {
        throw std::runtime_error("module exports no PluginDataEntryFunction");
    }
    if (entry_ == nullptr) {
        throw std::runtime_error("module exports no entry point '" + resource_.entry_point + "'");
    }
    // Registration fails unless the function answers no error and called the callback exactly
    // once; after that every field must equal the resource's.
    if (const PF_Err err =
            register_fn(&registration_, RecordRegistration, nullptr, "Kavel host", "1.0");
        err != PF_Err_NONE || registration_.calls != 1) {
        throw std::runtime_error("module registration failed");
    }
    Expect(registration_.name == resource_.name, "name");
    Expect(registration_.match_name == resource_.match_name, "match name");
    Expect(registration_.category == resource_.category, "category");
    Expect(registration_.entry_point == resource_.entry_point, "entry point");
    Expect(registration_.kind == resource_.kind, "kind");
    Expect(registration_.api_version_major == resource_.api_version_major &&
               registration_.api_version_minor == resource_.api_version_minor,
           "interface version");
    Expect(registration_.reserved_info == resource_.reserved_info, "reserved info");
}

// An environment variable that is set and not empty wins; otherwise the running program's path is
// read from /proc and a plugins directory next to it is tried, then one directory up. If that link
// cannot be read, error stays set, no candidate is accepted and the function throws.
std::string DefaultModulePath() {
    if (const char* path = std::getenv("KAVEL_MODULE_PATH"); path != nullptr && *path != '\0') {
        return path;
    }
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    for (const char* candidate : {"plugins/Kavel.so", "../plugins/Kavel.so"}) {
        const std::filesystem::path path = program.parent_path() / candidate;
        if (!error && std::filesystem::exists(path)) {
            return std::filesystem::weakly_canonical(path).string();
        }
    }
    throw std::runtime_error(
        "cannot find the module Kavel.so: set KAVEL_MODULE_PATH or pass --module");
}

namespace {
// Names the set bits in table order, joined by " | "; bits outside the table appear once as
// "unknown bits", and zero gives "none". For flags holding I_DO_DIALOG plus a bit not listed, the
// result is "PF_OutFlag_I_DO_DIALOG | unknown bits".
std::string Names(A_long flags, std::initializer_list<std::pair<A_long, const char*>> table) {
    std::string names;
    A_long known = 0;
    for (const auto& [bit, name] : table) {
        known |= bit;
        if ((flags & bit) != 0) {
            names += names.empty() ? "" : " | ";
            names += name;
        }
    }
    if ((flags & ~known) != 0) {
        names += names.empty() ? "" : " | ";
        names += "unknown bits";
    }
    return names.empty() ? "none" : names;
}
}  // namespace

// Only the flags listed here are named; any other set bit shows as unknown bits.
std::string OutFlagNames(A_long flags) {
    return Names(flags, {{PF_OutFlag_SEQUENCE_DATA_NEEDS_FLATTENING,
                          "PF_OutFlag_SEQUENCE_DATA_NEEDS_FLATTENING"},
                         {PF_OutFlag_I_DO_DIALOG, "PF_OutFlag_I_DO_DIALOG"},
                         {PF_OutFlag_USE_OUTPUT_EXTENT, "PF_OutFlag_USE_OUTPUT_EXTENT"},
                         {PF_OutFlag_DISPLAY_ERROR_MESSAGE, "PF_OutFlag_DISPLAY_ERROR_MESSAGE"},
                         {PF_OutFlag_PIX_INDEPENDENT, "PF_OutFlag_PIX_INDEPENDENT"},
                         {PF_OutFlag_CUSTOM_UI, "PF_OutFlag_CUSTOM_UI"},
                         {PF_OutFlag_DEEP_COLOR_AWARE, "PF_OutFlag_DEEP_COLOR_AWARE"}});
}

std::string OutFlag2Names(A_long flags) {
    return Names(flags, {{PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG,
                          "PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG"},
                         {PF_OutFlag2_SUPPORTS_SMART_RENDER, "PF_OutFlag2_SUPPORTS_SMART_RENDER"},
                         {PF_OutFlag2_FLOAT_COLOR_AWARE, "PF_OutFlag2_FLOAT_COLOR_AWARE"},
                         {PF_OutFlag2_SUPPORTS_GET_FLATTENED_SEQUENCE_DATA,
                          "PF_OutFlag2_SUPPORTS_GET_FLATTENED_SEQUENCE_DATA"},
                         {PF_OutFlag2_SUPPORTS_THREADED_RENDERING,
                          "PF_OutFlag2_SUPPORTS_THREADED_RENDERING"}});
}

}  // namespace host
