// Reads the plug-in property resource out of a module file before the module is loaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct PropertyList {
    int32_t kind = 0;
    std::string name;
    std::string category;
    std::string entry_point;
    int16_t list_version_major = 0, list_version_minor = 0;
    int16_t api_version_major = 0, api_version_minor = 0;
    uint32_t version = 0;
    int16_t info_flags = 0;
    int32_t out_flags = 0;
    int32_t out_flags2 = 0;
    std::string match_name;
    int32_t reserved_info = 0;
    std::vector<uint8_t> bytes;  // the resource as stored
};

// The bytes of the ELF section `section` of the file at `path`; throws
// std::runtime_error with a clear message when the file or the section is unusable.
std::vector<uint8_t> ReadModuleSection(const std::string& path, const std::string& section);

// Parses and checks a property resource: header, vendor codes, lengths within bounds, and
// every property a filter effect must carry. Throws std::runtime_error on any fault.
PropertyList ParsePropertyList(const std::vector<uint8_t>& bytes);

}  // namespace host
