#include "tools/image_files.h"

#include <OpenImageIO/imageio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/world_depth.h"
#include "tools/gif_parts.h"
#include "tools/held_messages.h"
#include "tools/image_bands.h"
#include "tools/image_output.h"
#include "tools/image_types.h"
#include "tools/jpeg2000_parts.h"
#include "tools/size_claims.h"
#include "tools/webp_parts.h"

namespace tool {
namespace {

// 16-bit host channels run from 0 to 32768; files use the whole 0 to 65535.
A_u_short HostToFile16(A_u_short v) {
    return static_cast<A_u_short>(std::min<std::uint32_t>((v * 65535u + 16384u) / 32768u, 65535u));
}

// Which channels of a layer image hold its red, green, blue and alpha; -1 where it has none, so
// that colour reads 0 and alpha 1 (opaque).
struct ChannelRoles {
    int red = -1;
    int green = -1;
    int blue = -1;
    int alpha = -1;
};

// OpenEXR files name their channels, and the names say what each holds. Other types store no
// names, or none that OpenImageIO passes on: it makes names up by the channels' count (the two of
// a grey and alpha Targa file are R and G), and those say nothing.
bool NamesItsChannels(const std::string& type) {
    return type == "openexr";
}

// Types whose files say whether they have an alpha channel, which OpenImageIO passes on: PNG's
// colour type, DPX's descriptor, an RLA file's matte channels. One that marks none is opaque.
// Other types may leave a channel unmarked that is alpha all the same (TIFF's unspecified extra
// samples, a grey and alpha Targa file, FITS).
bool MarksItsAlpha(const std::string& type) {
    return type == "png" || type == "dpx" || type == "rla";
}

// The first channels of `colour` as grey (one or two) or as red, green and blue (three or more).
void TakeColour(const std::vector<int>& colour, ChannelRoles& roles) {
    if (colour.size() >= 3) {
        roles.red = colour[0];
        roles.green = colour[1];
        roles.blue = colour[2];
    } else if (!colour.empty()) {
        roles.red = roles.green = roles.blue = colour[0];
    }
}

// Channels by their names: R, G, B; Y for grey where none of those is named. Only an image that
// names none of R, G, B and Y takes its other channels by position.
void TakeColourByName(const OIIO::ImageSpec& image, const std::vector<int>& colour,
                      ChannelRoles& roles) {
    const auto named = [&](const char* name) {
        for (const int i : colour) {
            if (static_cast<size_t>(i) < image.channelnames.size() &&
                image.channelnames[static_cast<size_t>(i)] == name) {
                return i;
            }
        }
        return -1;
    };
    roles.red = named("R");
    roles.green = named("G");
    roles.blue = named("B");
    if (roles.red >= 0 || roles.green >= 0 || roles.blue >= 0) {
        return;
    }
    if (const int grey = named("Y"); grey >= 0) {
        roles.red = roles.green = roles.blue = grey;
        return;
    }
    TakeColour(colour, roles);
}

// The alpha is the channel the file marks as alpha, and a channel marked as depth (Z) is neither
// colour nor alpha. Where a file of a type that may leave its alpha unmarked marks none, the
// other channels are taken by their count: one is grey, two are grey and alpha, three are red,
// green and blue, four red, green, blue and alpha; channels beyond the fourth are left out.
ChannelRoles RolesOf(const OIIO::ImageSpec& image, const std::string& type) {
    const int count = image.nchannels;
    const auto marked = [count](int channel) {
        return channel >= 0 && channel < count ? channel : -1;
    };
    ChannelRoles roles;
    roles.alpha = marked(image.alpha_channel);
    const int depth = marked(image.z_channel) == roles.alpha ? -1 : marked(image.z_channel);
    std::vector<int> colour;
    for (int i = 0; i < count; ++i) {
        if (i != roles.alpha && i != depth) {
            colour.push_back(i);
        }
    }
    if (NamesItsChannels(type)) {
        TakeColourByName(image, colour, roles);
        return roles;
    }
    if (roles.alpha < 0 && !MarksItsAlpha(type) && (colour.size() == 2 || colour.size() >= 4)) {
        const auto alpha = colour.begin() + (colour.size() == 2 ? 1 : 3);
        roles.alpha = *alpha;
        colour.erase(alpha);
    }
    TakeColour(colour, roles);
    return roles;
}

// The checks of what OpenImageIO reports after opening a file of a type whose reader reads only
// its header there: a size beyond a layer's is refused before any pixel is read.
std::string SpecFault(const OIIO::ImageSpec& image) {
    if (image.width < 1 || image.height < 1 || image.nchannels < 1) {
        return "it has no usable size";
    }
    if (image.width > host::MaxLayerSide || image.height > host::MaxLayerSide) {
        return "it is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
               " pixels; a layer is 1 to " + std::to_string(host::MaxLayerSide) +
               " pixels wide and high";
    }
    if (image.depth != 1) {
        return "it is a volume of " + std::to_string(image.depth) + " images; a layer is one";
    }
    if (image.nchannels > MaxLayerChannels) {
        return "it has " + std::to_string(image.nchannels) + " channels; a layer file has 1 to " +
               std::to_string(MaxLayerChannels);
    }
    if (const std::string fault =
            TileFault(image.tile_width, image.tile_height, image.width, image.height);
        !fault.empty()) {
        return "its " + fault;
    }
    return "";
}

// The pixels of `parts` (ImageBands or a type's own parts, the first part read) as a world of
// `format`: the world is made only once the first part is read, so that a damaged file fails
// before its memory is asked for, and its pages are taken only as its rows are stored.
template <class Parts>
std::unique_ptr<host::RenderWorld> StoreParts(Parts& parts, const OIIO::ImageSpec& image,
                                              const std::string& type, PF_PixelFormat format) {
    const ChannelRoles roles = RolesOf(image, type);
    const auto channel = [](const float* p, int index, float otherwise) {
        return index >= 0 ? p[index] : otherwise;
    };
    // Fresh pages: a large layer read from a file costs memory only as its rows are stored, and
    // a damaged one refused half-way little.
    auto world = std::make_unique<host::RenderWorld>(image.width, image.height, format, 0, 0, 0,
                                                     host::PixelSource::FreshPages);
    do {
        for (int y = parts.Top(); y < parts.Top() + parts.Height(); ++y) {
            const float* p = parts.Row(y);
            for (int x = parts.Left(); x < parts.Left() + parts.Width();
                 ++x, p += image.nchannels) {
                host::StorePixel(
                    *world, x, y,
                    PF_PixelFloat{channel(p, roles.alpha, 1.0f), channel(p, roles.red, 0),
                                  channel(p, roles.green, 0), channel(p, roles.blue, 0)});
            }
        }
    } while (parts.Next());
    return world;
}

// The pixels of a file read through a library of its type's own, a part at a time (Jpeg2000Parts,
// GifParts, WebpParts): its size is checked before the first part is decoded.
template <class Parts>
std::unique_ptr<host::RenderWorld> ReadParts(const std::string& path, const std::string& type,
                                             PF_PixelFormat format) {
    Parts parts(path);
    if (const std::string fault = SpecFault(parts.Spec()); !fault.empty()) {
        throw std::runtime_error(fault);
    }
    parts.Next();
    return StoreParts(parts, parts.Spec(), type, format);
}

// The file's pixels as a world of `format`. Throws std::runtime_error with the reason alone.
std::unique_ptr<host::RenderWorld> ReadLayerPixels(const std::string& path, const std::string& type,
                                                   PF_PixelFormat format) {
    const auto refuse = [](const std::string& reason) { throw std::runtime_error(reason); };
    if (type == "jpeg2000") {
        return ReadParts<Jpeg2000Parts>(path, type, format);
    }
    if (type == "gif") {
        return ReadParts<GifParts>(path, type, format);
    }
    if (type == "webp") {
        return ReadParts<WebpParts>(path, type, format);
    }
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto input = OIIO::ImageInput::create(type, false, &config);
    if (!input) {
        refuse(OneLineReason(OIIO::geterror(), "OpenImageIO has no " + type + " reader"));
    }
    // The whole description: the channels' names say what each holds.
    OIIO::ImageSpec image;
    // A reader may report success with errors pending (TIFF's on a cut file).
    if (!input->open(path, image, config) || input->has_error()) {
        refuse(OneLineReason(input->geterror(), "the " + type + " reader could not open it"));
    }
    if (const std::string fault = SpecFault(image); !fault.empty()) {
        refuse(fault);
    }
    ImageBands bands(*input, image);
    bands.Next();
    return StoreParts(bands, image, type, format);
}

}  // namespace

std::unique_ptr<host::RenderWorld> ReadLayerImage(const std::string& path, PF_PixelFormat format) {
    const auto refuse = [&](const std::string& reason) {
        throw std::runtime_error("cannot read the layer image " + path + ": " + reason);
    };
    // Only files: a device or a pipe may never end, and is no image.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        refuse(std::strerror(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        refuse("not a regular file");
    }
    const std::string type = ImageTypeOf(path);
    if (type.empty()) {
        refuse("its name has no image file extension (such as .png, .tif or .exr)");
    }
    if (type == NullType) {
        refuse("the null type makes up an image whatever the file holds: it is no image file");
    }
    if (!ReadsDamagedFilesSafely(type)) {
        refuse(UntestedReaderReason(type));
    }
    {
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                                   std::fclose);
        if (!file) {
            refuse(std::strerror(errno));
        }
        const auto size = static_cast<uint64_t>(status.st_size);
        for (const std::string& fault :
             {HeaderFault(type, file.get(), size), SizeClaimFault(type, file.get(), size)}) {
            if (!fault.empty()) {
                refuse(fault);
            }
        }
    }
    // What the libraries print is part of a refusal's one line; a file read prints it.
    std::string reason;
    std::unique_ptr<host::RenderWorld> world;
    {
        HeldMessages messages;
        try {
            world = ReadLayerPixels(path, type, format);
        } catch (const std::bad_alloc&) {
            reason = "out of memory";
        } catch (const std::length_error&) {
            // A reader's container asked for more than any memory holds.
            reason = "its reader was asked for a size beyond any memory: the file is damaged";
        } catch (const std::exception& e) {
            reason = OneLineReason(e.what(), "its reader failed");
        }
        if (!reason.empty()) {
            reason = WithHeldMessages(reason, messages.Take());
        }
    }
    if (!reason.empty()) {
        refuse(reason);
    }
    return world;
}

ImageLosses WriteFrameImage(const std::string& path, host::RenderWorld& frame) {
    const int width = frame.Width();
    const int height = frame.Height();
    const size_t values = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    ChannelDepth depth = ChannelDepth::Bits8;
    std::vector<unsigned char> bytes;
    std::vector<A_u_short> shorts;
    std::vector<float> floats;
    const void* data = nullptr;
    // Host pixels are alpha, red, green, blue; files take red, green, blue, alpha.
    switch (frame.Format()) {
        case PF_PixelFormat_ARGB32:
            bytes.reserve(values);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const PF_Pixel8& p = frame.At<PF_Pixel8>(x, y);
                    bytes.insert(bytes.end(), {p.red, p.green, p.blue, p.alpha});
                }
            }
            data = bytes.data();
            break;
        case PF_PixelFormat_ARGB64:
            depth = ChannelDepth::Bits16;
            shorts.reserve(values);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const PF_Pixel16& p = frame.At<PF_Pixel16>(x, y);
                    shorts.insert(shorts.end(), {HostToFile16(p.red), HostToFile16(p.green),
                                                 HostToFile16(p.blue), HostToFile16(p.alpha)});
                }
            }
            data = shorts.data();
            break;
        default:
            depth = ChannelDepth::Float;
            floats.reserve(values);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const PF_PixelFloat& p = frame.At<PF_PixelFloat>(x, y);
                    floats.insert(floats.end(), {p.red, p.green, p.blue, p.alpha});
                }
            }
            data = floats.data();
            break;
    }
    return WriteRgbaImage(path, width, height, depth, data);
}

}  // namespace tool
