#include "tools/image_types.h"

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace tool {
namespace {

// Confirmed by tests/damaged, which feeds each reader thousands of damaged files under glibc's
// heap checker (with the header checks below for DPX and RLA). Left out for what they did there:
// IFF's reader writes past its buffers, SGI's run-length decoder aborts on assertions, ICO's
// corrupts the heap even on small valid files without alpha. The others OpenImageIO knows (PSD,
// DDS, Cineon, Softimage, Zfile, HEIF, camera raw files, video...) have not been tried.
constexpr std::array<SafelyReadType, 14> SafeTypes{{
    {"openexr", ".exr"},
    {"tiff", ".tif"},
    {"png", ".png"},
    {"jpeg", ".jpg"},
    {"jpeg2000", ".jp2"},
    {"bmp", ".bmp"},
    {"targa", ".tga"},
    {"rla", ".rla"},
    {"hdr", ".hdr"},
    {"pnm", ".ppm"},
    {"gif", ".gif"},
    {"webp", ".webp"},
    {"fits", ".fits"},
    {"dpx", ".dpx"},
}};

// A DPX file starts with "SDPX" in its byte order, and holds the size of its user data at byte
// 32: 0 or all ones where it has none.
std::string DpxHeaderFault(const unsigned char* header, size_t length, uint64_t size) {
    if (length < 36) {
        return "";  // the reader refuses it
    }
    bool big_endian = true;
    if (std::memcmp(header, "XPDS", 4) == 0) {
        big_endian = false;
    } else if (std::memcmp(header, "SDPX", 4) != 0) {
        return "";
    }
    uint32_t user = 0;
    for (int i = 0; i < 4; ++i) {
        user |= uint32_t{header[32 + i]} << (8 * (big_endian ? 3 - i : i));
    }
    // OpenImageIO keeps the data as an array of a signed 32-bit length.
    if (user == 0 || user == UINT32_MAX || (user <= size && user <= INT32_MAX)) {
        return "";
    }
    return "its DPX header claims " + std::to_string(user) +
           " bytes of user data, more than the whole file (" + std::to_string(size) + " bytes)";
}

// An RLA header is big-endian. Its colour, matte and auxiliary channels each have a count, a
// channel type and a number of bits; type 3 is none that RLA defines (float is 4).
std::string RlaHeaderFault(const unsigned char* header, size_t length) {
    if (length < 668) {
        return "";  // the reader refuses it
    }
    const auto field = [&](size_t at) {
        return static_cast<int16_t>(header[at] << 8 | header[at + 1]);
    };
    const struct {
        const char* name;
        size_t count;  // where the fields lie
        size_t type;
        size_t bits;
        bool colour;
    } groups[] = {{"colour", 20, 18, 658, true},
                  {"matte", 22, 660, 662, false},
                  {"auxiliary", 24, 664, 666, false}};
    for (const auto& group : groups) {
        const bool present = field(group.count) > 0;
        // OpenImageIO aborts on the undefined type, on the colour channels' even where there are
        // none.
        if ((present || group.colour) && field(group.type) == 3) {
            return std::string("its RLA header gives its ") + group.name +
                   " channels type 3, which RLA does not define";
        }
        // It decodes matte or auxiliary channels of no bits for ever.
        if (present && !group.colour && field(group.bits) == 0) {
            return std::string("its RLA header gives its ") + group.name + " channels 0 bits";
        }
    }
    return "";
}

}  // namespace

// Left to guess, OpenImageIO tries every reader in turn, and some never return on data that is
// no image: the type goes by the extension only.
std::string ImageTypeOf(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    if (extension.size() < 2) {
        return "";
    }
    extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // "openexr:exr,sxr,mxr;tiff:tif,tiff,..."
    const std::string list = OIIO::get_string_attribute("extension_list");
    std::istringstream types(list);
    for (std::string entry; std::getline(types, entry, ';');) {
        const size_t colon = entry.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        std::istringstream extensions(entry.substr(colon + 1));
        for (std::string known; std::getline(extensions, known, ',');) {
            if (known == extension) {
                return entry.substr(0, colon);
            }
        }
    }
    return "";
}

std::span<const SafelyReadType> TypesReadSafely() {
    return SafeTypes;
}

bool ReadsDamagedFilesSafely(std::string_view type) {
    return std::any_of(SafeTypes.begin(), SafeTypes.end(),
                       [&](const SafelyReadType& safe) { return safe.type == type; });
}

std::string UntestedReaderReason(std::string_view type) {
    std::string extensions;
    for (const SafelyReadType& safe : SafeTypes) {
        extensions += (extensions.empty() ? "" : ", ") + std::string(safe.extension);
    }
    return "kavel reads only image types whose readers it has tested on damaged files (" +
           extensions + "); " + std::string(type) + " is not one";
}

std::string HeaderFault(std::string_view type, std::FILE* file, uint64_t size) {
    if (type != "dpx" && type != "rla") {
        return "";
    }
    unsigned char header[668];
    size_t length = 0;
    if (std::fseek(file, 0, SEEK_SET) == 0) {
        length = std::fread(header, 1, sizeof header, file);
    }
    std::rewind(file);
    return type == "dpx" ? DpxHeaderFault(header, length, size) : RlaHeaderFault(header, length);
}

}  // namespace tool
