#include "tools/size_claims.h"

#include <sys/types.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/render_world.h"

namespace tool {
namespace {

// The file's bytes at any place, read as each header walk needs them.
class FileBytes {
  public:
    FileBytes(std::FILE* file, uint64_t size) : file_(file), size_(size) {}
    uint64_t Size() const { return size_; }
    // False where the file ends first.
    bool Read(uint64_t at, void* out, size_t length) {
        return at <= size_ && length <= size_ - at &&
               ::fseeko(file_, static_cast<off_t>(at), SEEK_SET) == 0 &&
               std::fread(out, 1, length, file_) == length;
    }

  private:
    std::FILE* file_;
    uint64_t size_;
};

uint32_t BigEndian(const unsigned char* p, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = value << 8 | p[i];
    }
    return value;
}

uint32_t LittleEndian(const unsigned char* p, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = value << 8 | p[i];
    }
    return value;
}

bool BeyondLayer(int64_t side) {
    return side > host::MaxLayerSide;
}

std::string Pixels(int64_t width, int64_t height) {
    return std::to_string(width) + "x" + std::to_string(height) + " pixels";
}

std::string LayerLimit() {
    return "a layer is 1 to " + std::to_string(host::MaxLayerSide) + " pixels wide and high";
}

// The largest tile side taken for an image narrower or lower than it.
constexpr int64_t SmallImageTile = 1024;

std::string ChannelLimit() {
    return "a layer file has 1 to " + std::to_string(MaxLayerChannels) + " channels";
}

// A JPEG 2000 codestream starts with its SIZ marker segment: the image's corners on the reference
// grid, the tiles' size and origin, and the number of components. OpenJPEG clips tiles to the
// image, so only the image's size and components cost memory.
std::string CodestreamFault(FileBytes& bytes, uint64_t at) {
    std::array<unsigned char, 42> siz{};
    if (!bytes.Read(at, siz.data(), siz.size()) || BigEndian(&siz[0], 2) != 0xff4f ||
        BigEndian(&siz[2], 2) != 0xff51) {
        return "";  // the reader refuses it
    }
    const int64_t width = int64_t{BigEndian(&siz[8], 4)} - BigEndian(&siz[16], 4);
    const int64_t height = int64_t{BigEndian(&siz[12], 4)} - BigEndian(&siz[20], 4);
    const uint32_t components = BigEndian(&siz[40], 2);
    if (BeyondLayer(width) || BeyondLayer(height)) {
        return "its JPEG 2000 codestream claims an image of " + Pixels(width, height) + "; " +
               LayerLimit();
    }
    if (components > MaxLayerChannels) {
        return "its JPEG 2000 codestream claims " + std::to_string(components) + " components; " +
               ChannelLimit();
    }
    return "";
}

// A .jp2 file is a run of boxes (length, type, contents); its image header box lies in the
// header box, its codestream in a box of its own.
std::string Jp2Fault(FileBytes& bytes) {
    std::array<unsigned char, 12> start{};
    if (!bytes.Read(0, start.data(), start.size())) {
        return "";
    }
    if (BigEndian(&start[0], 4) == 0xff4fff51) {
        return CodestreamFault(bytes, 0);
    }
    // Boxes from `at` to `end`; a box with length 0 runs to the end.
    uint64_t at = 0;
    uint64_t end = bytes.Size();
    while (at + 8 <= end) {
        std::array<unsigned char, 16> box{};
        if (!bytes.Read(at, box.data(), 8)) {
            return "";
        }
        uint64_t length = BigEndian(&box[0], 4);
        uint64_t header = 8;
        if (length == 1) {
            if (!bytes.Read(at + 8, &box[8], 8)) {
                return "";
            }
            length = uint64_t{BigEndian(&box[8], 4)} << 32 | BigEndian(&box[12], 4);
            header = 16;
        } else if (length == 0) {
            length = end - at;
        }
        if (length < header || length > end - at) {
            return "";  // the reader refuses it
        }
        const std::string type(reinterpret_cast<const char*>(&box[4]), 4);
        if (type == "jp2h") {
            end = at + length;  // its boxes
            at += header;
            continue;
        }
        if (type == "ihdr") {
            std::array<unsigned char, 10> image{};
            if (length >= header + image.size() && bytes.Read(at + header, image.data(), 10)) {
                const uint32_t height = BigEndian(&image[0], 4);
                const uint32_t width = BigEndian(&image[4], 4);
                const uint32_t components = BigEndian(&image[8], 2);
                if (BeyondLayer(width) || BeyondLayer(height)) {
                    return "its JPEG 2000 image header claims " + Pixels(width, height) + "; " +
                           LayerLimit();
                }
                if (components > MaxLayerChannels) {
                    return "its JPEG 2000 image header claims " + std::to_string(components) +
                           " components; " + ChannelLimit();
                }
            }
        }
        if (type == "jp2c") {
            return CodestreamFault(bytes, at + header);
        }
        at += length;
        if (at == end && end != bytes.Size()) {
            end = bytes.Size();  // past the header box: the boxes after it
        }
    }
    return "";
}

// GIF data and extensions are chains of sub-blocks, each a length byte and that many bytes, ended
// by an empty one. The offset after the chain, or 0 where the file ends first.
uint64_t AfterSubBlocks(FileBytes& bytes, uint64_t at) {
    for (unsigned char length = 1; length != 0; at += length) {
        if (!bytes.Read(at++, &length, 1)) {
            return 0;
        }
    }
    return at;
}

// A GIF file has a logical screen, which OpenImageIO's reader allocates as its canvas before it
// decodes a frame, then extensions and images. The first image must lie on the screen and its
// data be whole.
std::string GifFault(FileBytes& bytes) {
    std::array<unsigned char, 13> screen{};
    if (!bytes.Read(0, screen.data(), screen.size()) || std::memcmp(screen.data(), "GIF8", 4)) {
        return "";
    }
    const uint32_t width = LittleEndian(&screen[6], 2);
    const uint32_t height = LittleEndian(&screen[8], 2);
    if (BeyondLayer(width) || BeyondLayer(height)) {
        return "its GIF screen is " + Pixels(width, height) + "; " + LayerLimit();
    }
    const auto colour_table = [](unsigned char flags) {
        return flags & 0x80 ? uint64_t{3} << ((flags & 7) + 1) : 0;
    };
    // The reader makes its canvas before it finds the file cut short.
    const std::string cut = "its GIF data is cut short before its first image";
    for (uint64_t at = screen.size() + colour_table(screen[10]);;) {
        unsigned char block[10] = {};
        if (!bytes.Read(at, block, 1)) {
            return cut;
        }
        if (block[0] == 0x3b) {
            return "";  // no image: the reader refuses it
        }
        if (block[0] == 0x21) {  // an extension: its label, then sub-blocks
            at = AfterSubBlocks(bytes, at + 2);
            if (at == 0) {
                return cut;
            }
        } else if (block[0] == 0x2c) {
            if (!bytes.Read(at, block, sizeof block)) {
                return cut;
            }
            const uint32_t left = LittleEndian(&block[1], 2);
            const uint32_t top = LittleEndian(&block[3], 2);
            const uint32_t image_width = LittleEndian(&block[5], 2);
            const uint32_t image_height = LittleEndian(&block[7], 2);
            if (left + image_width > width || top + image_height > height) {
                return "its first GIF image, " + Pixels(image_width, image_height) + " at " +
                       std::to_string(left) + "," + std::to_string(top) +
                       ", does not lie on its screen of " + Pixels(width, height);
            }
            // The local colour table and the code size, then the data.
            if (AfterSubBlocks(bytes, at + sizeof block + colour_table(block[9]) + 1) == 0) {
                return "its first GIF image's data is cut short";
            }
            return "";
        } else {
            return "";  // the reader refuses it
        }
    }
}

// The 8x8 blocks of a JPEG frame header's components, each component's samples rounded up to
// whole blocks; 0 where the header is cut short or a sampling factor is 0 (libjpeg refuses it).
uint64_t JpegBlocks(FileBytes& bytes, uint64_t at, uint32_t width, uint32_t height) {
    unsigned char count = 0;
    std::array<unsigned char, 3 * 255> components{};
    if (!bytes.Read(at + 9, &count, 1) || !bytes.Read(at + 10, components.data(), 3u * count)) {
        return 0;
    }
    unsigned most_across = 1;
    unsigned most_down = 1;
    for (int i = 0; i < count; ++i) {
        most_across = std::max(most_across, unsigned{components[3 * i + 1]} >> 4u);
        most_down = std::max(most_down, components[3 * i + 1] & 15u);
    }
    const auto blocks = [](uint64_t side, unsigned factor, unsigned most) {
        return ((side * factor + most - 1) / most + 7) / 8;
    };
    uint64_t sum = 0;
    for (int i = 0; i < count; ++i) {
        const unsigned across = unsigned{components[3 * i + 1]} >> 4u;
        const unsigned down = components[3 * i + 1] & 15u;
        if (across == 0 || down == 0) {
            return 0;
        }
        sum += blocks(width, across, most_across) * blocks(height, down, most_down);
    }
    return sum;
}

// A JPEG file is a run of marker segments (0xff, the marker, a 16-bit length), the frame header
// (SOF0 to SOF15 but DHT, JPG and DAC) giving the image's height and width, then scans, each a
// scan header (SOS) and its coded data. libjpeg decodes a sequential image a row of blocks at a
// time, but allocates a progressive image's coefficients whole, zero-filled (2 bytes a sample), as
// OpenImageIO's reader opens the file. A progressive file's scans prove its size: every component
// is coded first in a scan of its DC coefficients, whose Huffman codes take at least one bit a
// block. (Arithmetic coding, SOF10, can take less, and is left to the reader.)
std::string JpegFault(FileBytes& bytes) {
    std::array<unsigned char, 9> segment{};
    if (!bytes.Read(0, segment.data(), 2) || segment[0] != 0xff || segment[1] != 0xd8) {
        return "";
    }
    uint64_t progressive_blocks = 0;
    std::string claim;
    for (uint64_t at = 2; bytes.Read(at, segment.data(), 4) && segment[0] == 0xff;
         at += 2 + BigEndian(&segment[2], 2)) {
        const unsigned char marker = segment[1];
        if (marker == 0xda) {
            if (progressive_blocks == 0) {
                return "";
            }
            const uint64_t coded =
                bytes.Size() - std::min(bytes.Size(), at + 2 + BigEndian(&segment[2], 2));
            if (coded < (progressive_blocks + 7) / 8) {
                return "its progressive JPEG frame header claims " + claim + ", " +
                       std::to_string(progressive_blocks) +
                       " blocks of 8x8 samples, which take at least one bit each in its scans (" +
                       std::to_string((progressive_blocks + 7) / 8) + " bytes), but only " +
                       std::to_string(coded) + " bytes follow its first scan header";
            }
            return "";
        }
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 &&
            marker != 0xcc) {
            if (!bytes.Read(at, segment.data(), segment.size())) {
                return "";  // the reader refuses it
            }
            const uint32_t height = BigEndian(&segment[5], 2);
            const uint32_t width = BigEndian(&segment[7], 2);
            if (BeyondLayer(width) || BeyondLayer(height)) {
                return "its JPEG frame header claims " + Pixels(width, height) + "; " +
                       LayerLimit();
            }
            if (marker != 0xc2) {
                return "";
            }
            progressive_blocks = JpegBlocks(bytes, at, width, height);
            claim = Pixels(width, height);
        }
    }
    return "";  // the reader refuses it
}

// A null-ended name of at most `longest` characters at `at`; empty where there is none.
std::string NameAt(FileBytes& bytes, uint64_t at, size_t longest) {
    std::array<char, 257> name{};
    const size_t length =
        std::min<uint64_t>(longest + 1, bytes.Size() - std::min(at, bytes.Size()));
    if (!bytes.Read(at, name.data(), length)) {
        return "";
    }
    const auto end =
        std::find(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length), '\0');
    return end == name.begin() + static_cast<std::ptrdiff_t>(length)
               ? ""
               : std::string(name.data(), end);
}

// An OpenEXR file has a header of attributes (name, type name, size, value), several in a
// multi-part file, each ended by an empty name; the list of headers ends with another. OpenEXR
// allocates an attribute's value at its size, and a tile's or a part's buffers at its tile size
// and data window.
std::string ExrFault(FileBytes& bytes) {
    std::array<unsigned char, 8> start{};
    if (!bytes.Read(0, start.data(), start.size()) || LittleEndian(&start[0], 4) != 20000630) {
        return "";
    }
    const uint32_t flags = LittleEndian(&start[4], 4);
    const size_t longest = flags & 0x400 ? 255 : 31;
    const bool multipart = flags & 0x1000;
    uint64_t at = start.size();
    for (;;) {  // each part's header
        int64_t width = 0;
        int64_t height = 0;
        int64_t tile_width = 0;
        int64_t tile_height = 0;
        for (;;) {
            const std::string name = NameAt(bytes, at, longest);
            if (name.empty()) {
                break;
            }
            const std::string type = NameAt(bytes, at + name.size() + 1, longest);
            at += name.size() + type.size() + 2;
            unsigned char size_bytes[4];
            if (type.empty() || !bytes.Read(at, size_bytes, 4)) {
                return "";  // the reader refuses it
            }
            const auto size = static_cast<int32_t>(LittleEndian(size_bytes, 4));
            at += 4;
            if (size < 0 || static_cast<uint64_t>(size) > bytes.Size() - at) {
                return "its OpenEXR header's attribute " + name + " claims " +
                       std::to_string(size) + " bytes, beyond the file's end";
            }
            unsigned char value[16];
            if (name == "dataWindow" && type == "box2i" && size == 16 &&
                bytes.Read(at, value, 16)) {
                const auto field = [&](int i) {
                    return int64_t{static_cast<int32_t>(LittleEndian(&value[4 * i], 4))};
                };
                width = field(2) - field(0) + 1;
                height = field(3) - field(1) + 1;
                if (BeyondLayer(width) || BeyondLayer(height)) {
                    return "its OpenEXR data window is " + Pixels(width, height) + "; " +
                           LayerLimit();
                }
            }
            if (name == "tiles" && type == "tiledesc" && size == 9 && bytes.Read(at, value, 9)) {
                tile_width = LittleEndian(&value[0], 4);
                tile_height = LittleEndian(&value[4], 4);
                if (BeyondLayer(tile_width) || BeyondLayer(tile_height)) {
                    return "its OpenEXR tiles are " + Pixels(tile_width, tile_height) + "; " +
                           LayerLimit();
                }
            }
            at += static_cast<uint64_t>(size);
        }
        // OpenEXR allocates its tile buffers as it opens the file.
        if (tile_width > 0 && tile_height > 0 && width > 0 && height > 0) {
            if (std::string fault = TileFault(tile_width, tile_height, width, height);
                !fault.empty()) {
                return "its OpenEXR " + fault;
            }
        }
        ++at;  // the header's end
        if (!multipart || NameAt(bytes, at, longest).empty()) {
            return "";
        }
    }
}

// Samples a pixel of a DPX image element holds, by its descriptor: red, green, blue, alpha, luma,
// colour difference and depth hold one; RGB 3, RGBA and ABGR 4; CbYCrY 2; CbYACrYA and CbYCr 3;
// CbYCrA 4; user-defined 2 to 8. Others hold at least one.
uint64_t DpxSamples(unsigned descriptor) {
    switch (descriptor) {
        case 50:
        case 101:
        case 102:
            return 3;
        case 51:
        case 52:
        case 103:
            return 4;
        case 100:
            return 2;
        default:
            return descriptor >= 150 && descriptor <= 156 ? descriptor - 148 : 1;
    }
}

// A DPX file's header, in the byte order of its magic number, gives the offset of its image data
// (byte 4), the image's size (772, 776) and, for its first image element (780), the descriptor,
// the bits of a sample, the encoding and the element's data offset. OpenImageIO's reader reads
// that element at the claimed size, filling what the file lacks: a damaged header of a few KB
// became a layer of 10240x8448 pixels, at 1.9 GB. Uncompressed data must be in the file; its
// samples are packed at their bits or more.
std::string DpxFault(FileBytes& bytes) {
    std::array<unsigned char, 812> header{};
    if (!bytes.Read(0, header.data(), header.size())) {
        return "";  // the reader refuses it
    }
    const bool big_endian = std::memcmp(header.data(), "SDPX", 4) == 0;
    if (!big_endian && std::memcmp(header.data(), "XPDS", 4) != 0) {
        return "";
    }
    const auto field = [&](size_t at, int length) {
        return big_endian ? BigEndian(&header[at], length) : LittleEndian(&header[at], length);
    };
    const uint32_t width = field(772, 4);
    const uint32_t height = field(776, 4);
    if (BeyondLayer(width) || BeyondLayer(height)) {
        return "its DPX header claims " + Pixels(width, height) + "; " + LayerLimit();
    }
    const unsigned bits = header[803];
    if (bits != 1 && bits != 8 && bits != 10 && bits != 12 && bits != 16 && bits != 32 &&
        bits != 64) {
        return "its DPX image element gives " + std::to_string(bits) +
               " bits a sample; DPX samples have 1, 8, 10, 12, 16, 32 or 64";
    }
    if (field(806, 2) != 0) {
        return "";  // run-length encoded: its size is the reader's to find
    }
    const uint32_t element_offset = field(808, 4);
    const uint64_t offset = element_offset == UINT32_MAX ? field(4, 4) : element_offset;
    const uint64_t samples = uint64_t{width} * height * DpxSamples(header[800]);
    const uint64_t needed = (samples * bits + 7) / 8;
    const uint64_t held = bytes.Size() - std::min(bytes.Size(), offset);
    if (held < needed) {
        const uint64_t per_pixel = DpxSamples(header[800]);
        return "its DPX image element claims " + Pixels(width, height) + " of " +
               std::to_string(per_pixel) + (per_pixel == 1 ? " sample" : " samples") + " of " +
               std::to_string(bits) + " bits: at least " + std::to_string(needed) +
               " bytes from byte " + std::to_string(offset) + ", but the file holds " +
               std::to_string(held) + " there";
    }
    return "";
}

// A FITS header is a run of 80-character cards in blocks of 2880 bytes, up to the card END:
// keyword, "= ", then the value. Its image has NAXIS axes of NAXISn elements each, which
// OpenImageIO takes as the channels, width and height.
std::string FitsFault(FileBytes& bytes) {
    constexpr size_t Card = 80;
    constexpr size_t Block = 2880;
    // More header blocks than any image needs: the axes come first.
    constexpr uint64_t MostBlocks = 64;
    std::array<char, Block> block{};
    for (uint64_t at = 0; at < MostBlocks * Block && bytes.Read(at, block.data(), Block);
         at += Block) {
        for (size_t card = 0; card < Block; card += Card) {
            const std::string keyword(block.data() + card, 8);
            if (at == 0 && card == 0 && keyword != "SIMPLE  ") {
                return "";  // no FITS file: the reader refuses it
            }
            if (keyword.rfind("END ", 0) == 0) {
                return "";
            }
            if (keyword.rfind("NAXIS", 0) != 0 || block[card + 8] != '=') {
                continue;
            }
            const std::string name = keyword.substr(0, keyword.find(' '));
            const std::string text(block.data() + card + 10, 20);
            errno = 0;
            char* end = nullptr;
            const long long value = std::strtoll(text.c_str(), &end, 10);
            if (end == text.c_str()) {
                return "its FITS header gives " + name + " no whole number";
            }
            if (name == "NAXIS") {
                if (value < 0 || value > 999 || errno == ERANGE) {
                    return "its FITS header gives NAXIS " + std::to_string(value) +
                           "; FITS images have 0 to 999 axes";
                }
            } else if (value < 1 || BeyondLayer(value) || errno == ERANGE) {
                return "its FITS header gives " + name + " " + std::to_string(value) +
                       "; an axis of a layer has 1 to " + std::to_string(host::MaxLayerSide) +
                       " elements";
            }
        }
    }
    return "";
}

}  // namespace

std::string TileFault(int64_t tile_width, int64_t tile_height, int64_t width, int64_t height) {
    const auto fits = [](int64_t tile, int64_t side) {
        return tile >= 0 && tile <= std::max(side, SmallImageTile);
    };
    if (fits(tile_width, width) && fits(tile_height, height) &&
        (tile_width > 0) == (tile_height > 0)) {
        return "";
    }
    return "tiles are " + Pixels(tile_width, tile_height) + ", for an image of " +
           Pixels(width, height) + "; a tile is at most as large as its image, or " +
           std::to_string(SmallImageTile) + " pixels on a side";
}

std::string SizeClaimFault(std::string_view type, std::FILE* file, uint64_t size) {
    FileBytes bytes(file, size);
    std::string fault;
    if (type == "jpeg2000") {
        fault = Jp2Fault(bytes);
    } else if (type == "gif") {
        fault = GifFault(bytes);
    } else if (type == "openexr") {
        fault = ExrFault(bytes);
    } else if (type == "fits") {
        fault = FitsFault(bytes);
    } else if (type == "jpeg") {
        fault = JpegFault(bytes);
    } else if (type == "dpx") {
        fault = DpxFault(bytes);
    }
    std::rewind(file);
    return fault;
}

}  // namespace tool
