// Image, tile and canvas sizes that layer files claim in their headers, checked before any reader
// decodes: some of OpenImageIO's readers allocate or decode at a claimed size before they read a
// pixel, gigabytes for a damaged header of a few bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tool {

// The most channels a layer file may have. The tool reads a file's rows with all their channels,
// as floats: a row of the widest layer is then at most 64 MiB.
inline constexpr int MaxLayerChannels = 1024;

// Why tiles of this size are refused for an image of this size; empty when they are not. Readers
// allocate and decode whole tiles, so tiles far larger than the image cost memory that no pixel
// needs; writers use tiles of up to a few hundred pixels, larger than small images.
std::string TileFault(int64_t tile_width, int64_t tile_height, int64_t width, int64_t height);

// Why `file`, of `size` bytes and OpenImageIO's `type`, is no layer for its header's claims; empty
// when its header claims nothing beyond a layer (or is of another type, or unreadable, which the
// reader refuses itself). Reads JPEG 2000 (.jp2 boxes and raw codestreams: the image header and
// the image and tile sizes), GIF (the logical screen, and the first image's place and data),
// OpenEXR (every part's data window, tiles and attribute sizes), FITS (its axes) and JPEG (its
// frame header). Leaves the file at its start.
std::string SizeClaimFault(std::string_view type, std::FILE* file, uint64_t size);

}  // namespace tool
