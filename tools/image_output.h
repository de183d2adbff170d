// Image files written by the kavel tool: by the file name's extension through OpenImageIO, in
// the deepest channel type the file type holds for the pixels' depth, and in full or not at
// all (see host::OutputFile).
#pragma once

#include <OpenImageIO/typedesc.h>

#include <string>
#include <string_view>

namespace tool {

// Channel types of the pixels handed over: 8-bit and 16-bit integers over their full range,
// or 32-bit float.
enum class ChannelDepth { Bits8, Bits16, Float };

// OpenImageIO's name for the channel type.
OIIO::TypeDesc ChannelType(ChannelDepth depth);

// The channel type pixels of `depth` are written in to a file of OpenImageIO's `format`: the
// deepest the format holds. PNG has no float, and EXR has no 16-bit integers, so their float
// comes nearest (its half is coarser than 16 bits).
OIIO::TypeDesc FileChannelType(std::string_view format, ChannelDepth depth);

// What a written file could not hold of its pixels, as warnings for the user; each is empty
// when nothing of that kind was lost.
struct ImageLosses {
    std::string depth;  // the file's channels are shallower than the pixels'
    std::string alpha;  // some pixels are not opaque at the depth written, and the file reads
                        // back opaque throughout
};

// Writes width x height straight red, green, blue, alpha pixels, row by row from the top.
// PNG holds 8 and 16 bits, so float pixels go to 16 bits there; EXR holds half and float, so
// 16-bit pixels go to float there (half is coarser). Before they replace the file, the written
// bytes must be on the disk exactly as the writer gave them, and read back with the file type's
// reader at the image's size with its channels (and, where the type stores them exactly, the
// values given): anything else is a failed write. Throws std::runtime_error("cannot write PATH:
// reason"); a failed write leaves an existing file at `path` unchanged.
ImageLosses WriteRgbaImage(const std::string& path, int width, int height, ChannelDepth depth,
                           const void* pixels);

// An OpenImageIO message as one line of a message for the user: its lines (it joins several
// errors with newlines) joined by "; ", the first three of them only; or `otherwise` where it
// is empty, as some readers and writers fail without a word.
std::string OneLineReason(const std::string& message, const std::string& otherwise);

// The type OpenImageIO names "null" makes up an image from any file and writes none: no image
// file is read or written as it.
constexpr const char* NullType = "null";

}  // namespace tool
