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

// The most of a file's start that the checks read: an RLA header.
constexpr size_t HeaderSize = 668;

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
// channel type and a number of bits.
//
// OpenImageIO keeps a channel's values at the size of its type, but decodes them at the smallest
// of 8, 16 and 32 bits that holds their bit count, scaled to that: where this is another size it
// misreads them, and where it is larger it writes past its buffer (16-bit words of 17 to 31 bits
// corrupt the heap). It scales floats' bits as integers' unless they are 8, 16 or 32. Bytes (type
// 0) it sizes by their bits, as some writers give that type to wider values.
struct RlaChannelType {
    int16_t type;
    const char* values;
    int fewest_bits;  // the bits read right in those values
    int most_bits;
};
constexpr std::array<RlaChannelType, 4> RlaChannelTypes{{
    {0, "bytes", 1, 32},
    {1, "16-bit words", 9, 16},
    {2, "32-bit words", 17, 32},
    {4, "floats", 32, 32},
}};

std::string RlaHeaderFault(const unsigned char* header, size_t length) {
    if (length < HeaderSize) {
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
        // OpenImageIO reads the colour channels' type and bits even where there are none.
        if (!group.colour && field(group.count) <= 0) {
            continue;
        }
        const std::string gives =
            std::string("its RLA header gives its ") + group.name + " channels ";
        const int type = field(group.type);
        const auto known = std::find_if(RlaChannelTypes.begin(), RlaChannelTypes.end(),
                                        [&](const RlaChannelType& t) { return t.type == type; });
        // OpenImageIO aborts on type 3.
        if (known == RlaChannelTypes.end()) {
            return gives + "type " + std::to_string(type) + ", which RLA does not define";
        }
        // It takes colour channels of 0 bits for 8, as some writers leave the field, but decodes
        // matte or auxiliary channels of 0 bits for ever.
        const int bits = group.colour && field(group.bits) == 0 ? 8 : field(group.bits);
        if (bits < 1 || bits > 32) {
            return gives + std::to_string(field(group.bits)) + " bits; RLA channels have 1 to 32";
        }
        if (bits < known->fewest_bits || bits > known->most_bits) {
            const std::string range = known->fewest_bits == known->most_bits
                                          ? std::to_string(known->most_bits)
                                          : std::to_string(known->fewest_bits) + " to " +
                                                std::to_string(known->most_bits);
            return gives + "type " + std::to_string(type) + " with " +
                   std::to_string(field(group.bits)) + " bits; kavel reads that type's " +
                   known->values + " with " + range + " bits";
        }
    }
    return "";
}

// The fault of a file of `size` bytes that starts with `length` bytes of `header`.
std::string FaultOfStart(std::string_view type, const unsigned char* header, size_t length,
                         uint64_t size) {
    if (type == "dpx") {
        return DpxHeaderFault(header, length, size);
    }
    return type == "rla" ? RlaHeaderFault(header, length) : "";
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
    unsigned char header[HeaderSize];
    size_t length = 0;
    if (std::fseek(file, 0, SEEK_SET) == 0) {
        length = std::fread(header, 1, sizeof header, file);
    }
    std::rewind(file);
    return FaultOfStart(type, header, length, size);
}

std::string HeaderFault(std::string_view type, std::span<const unsigned char> file) {
    return FaultOfStart(type, file.data(), std::min(file.size(), HeaderSize), file.size());
}

}  // namespace tool
