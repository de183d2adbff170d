// Which image types the kavel tool reads and writes. Layer files can come from anyone, and some
// of OpenImageIO's readers corrupt memory or abort on damaged files: the tool uses only the
// readers that held up when fed damaged files (tests/damaged), and so writes only those types,
// since every written file is read back with its type's reader.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace tool {

// The image type OpenImageIO reads files with this name's extension as, in any letter case;
// empty when it knows none.
std::string ImageTypeOf(const std::string& path);

// An OpenImageIO type whose reader holds up on damaged files, and the extension users know it by.
struct SafelyReadType {
    std::string_view type;
    std::string_view extension;
};

// Every type read, in the order they are listed to the user; no other type is written.
std::span<const SafelyReadType> TypesReadSafely();

bool ReadsDamagedFilesSafely(std::string_view type);

// Why files of `type` are not used: one line for the user, naming the types that are.
std::string UntestedReaderReason(std::string_view type);

// What makes `file`, of `size` bytes and OpenImageIO's `type`, unsafe to hand to the type's
// reader, which holds up otherwise; empty when nothing does. Reads the file's start, and leaves
// it at its start. Some readers trust header fields too far:
// OpenImageIO allocates and fills a DPX file's user data at the size its header says, gigabytes
// for a damaged one, and then aborts; its RLA reader aborts on an undefined channel type,
// writes past its buffer for 16-bit words of more than 16 bits, decodes matte or auxiliary
// channels of 0 bits for ever and misreads other bit counts its types do not hold.
std::string HeaderFault(std::string_view type, std::FILE* file, uint64_t size);
// The same for a whole file in memory.
std::string HeaderFault(std::string_view type, std::span<const unsigned char> file);

}  // namespace tool
