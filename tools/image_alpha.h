// Transparency judged at the depth an image is written in: an alpha that the conversion to the
// file's channel type rounds to opaque (0.999 in 8 bits) is opaque in every file of that type,
// so no file type can be said to lose it.
#pragma once

#include <OpenImageIO/typedesc.h>

#include <cstddef>

#include "tools/image_output.h"

namespace tool {

// Whether one of `count` straight red, green, blue, alpha pixels of `depth` has an alpha that
// stays below opaque once converted to the channel type `written` as OpenImageIO's writers
// convert it. Cheap: one pass over the alpha, ending at the first such pixel.
bool HasTransparency(const void* pixels, size_t count, ChannelDepth depth, OIIO::TypeDesc written);

}  // namespace tool
