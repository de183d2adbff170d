// Image files for kavel render: layer images read into host worlds at a frame's depth, and
// rendered frames written out, both with straight (unassociated) alpha: through OpenImageIO, but
// for JPEG 2000, GIF and WebP layers, read through OpenJPEG, giflib and libwebp a part at a time.
#pragma once

#include <memory>
#include <string>

#include "host/render_world.h"
#include "tools/image_output.h"

namespace tool {

// The image's pixels as a world of the given format (8-bit, 16-bit or float). Channels are
// taken by their meaning, OpenEXR's by their names and other types' by their count: grey images
// give equal red, green and blue, and images without an alpha channel are opaque, whatever else
// they carry (depth, say). Only regular files whose
// extension names an image type are read. Sizes that headers claim are checked before any pixel
// is decoded, pixels are read in bands, and the world takes memory only as rows are stored.
// Throws std::runtime_error with a one-line message for the user ("cannot read the layer image
// PATH: reason") when the file cannot be read or is longer than host::MaxLayerSide on a side.
std::unique_ptr<host::RenderWorld> ReadLayerImage(const std::string& path, PF_PixelFormat format);

// Writes the world as an RGBA image by WriteRgbaImage (the host's 16-bit 0..32768 stretched
// to 0..65535) and answers what the file could not hold.
ImageLosses WriteFrameImage(const std::string& path, host::RenderWorld& frame);

}  // namespace tool
