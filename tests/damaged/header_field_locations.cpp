// Where each type keeps its header fields, found by walking the file's own structure: PNG's IHDR,
// TIFF's directory entries by tag, the fixed headers of BMP, Targa, DPX and RLA, JPEG's frame
// headers, JPEG 2000's ihdr box and SIZ and COD segments, OpenEXR's attributes by name, GIF's
// screen and image descriptors, WebP's chunks, and the text headers of FITS, PNM and HDR.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <tuple>

#include "tests/damaged/header_fields.h"

namespace damaged {
namespace {

// The fields of the first two channels or components are set: the first is grey or colour (or
// luma), the second alpha, colour or chroma; more repeat the second's.
constexpr size_t ChannelsSet = 2;

// Collects the fields of one file; places that do not lie wholly within it are left out.
class Fields {
  public:
    Fields(const std::string& file, bool big_endian) : file_(file), big_endian_(big_endian) {}

    bool Inside(size_t at, size_t bytes) const {
        return at <= file_.size() && bytes <= file_.size() - at;
    }

    // 0 where the number does not lie within the file.
    uint64_t Read(size_t at, size_t bytes) const {
        return Inside(at, bytes) ? ReadNumber(file_, at, bytes, big_endian_) : 0;
    }

    FieldPlace At(size_t at, size_t bytes, int64_t bias = 0) const {
        FieldPlace place;
        place.at = at;
        place.bytes = bytes;
        place.big_endian = big_endian_;
        place.bias = bias;
        return place;
    }

    FieldPlace BitsAt(size_t at, size_t bytes, unsigned shift, unsigned bits,
                      int64_t bias = 0) const {
        FieldPlace place = At(at, bytes, bias);
        place.shift = shift;
        place.bits = bits;
        return place;
    }

    // Every one of `count` values, as TIFF keeps one per sample.
    FieldPlace Each(size_t at, size_t bytes, size_t count) const {
        FieldPlace place = At(at, bytes);
        place.count = count;
        place.stride = bytes;
        return place;
    }

    static FieldPlace Text(size_t at, size_t bytes, bool columns = false) {
        FieldPlace place;
        place.at = at;
        place.bytes = bytes;
        place.text = true;
        place.columns = columns;
        return place;
    }

    void Add(std::string name, FieldKind kind, std::vector<FieldPlace> places,
             std::vector<int64_t> meaningful = {}, std::vector<std::string> texts = {},
             std::vector<std::pair<FieldPlace, uint64_t>> fixed = {}) {
        for (const FieldPlace& place : places) {
            if (!Holds(place)) {
                return;
            }
        }
        for (const auto& [place, value] : fixed) {
            if (!Holds(place)) {
                return;
            }
        }
        fields_.push_back({std::move(name), kind, std::move(places), std::move(meaningful),
                           std::move(texts), std::move(fixed)});
    }

    void Add(std::string name, FieldKind kind, FieldPlace place,
             std::vector<int64_t> meaningful = {}) {
        Add(std::move(name), kind, std::vector<FieldPlace>{place}, std::move(meaningful));
    }

    // A width, a height, and both at once: a claim of the largest layer takes both.
    void AddSize(const std::string& what, FieldPlace width, FieldPlace height) {
        AddSize(what, std::vector<FieldPlace>{width}, std::vector<FieldPlace>{height});
    }

    // The same where a size is stored in several places that must agree.
    void AddSize(const std::string& what, const std::vector<FieldPlace>& widths,
                 const std::vector<FieldPlace>& heights) {
        std::vector<FieldPlace> both = widths;
        both.insert(both.end(), heights.begin(), heights.end());
        Add(what + " width", FieldKind::Size, widths);
        Add(what + " height", FieldKind::Size, heights);
        Add(what + " width and height", FieldKind::Size, both);
    }

    std::vector<HeaderField> Take() { return std::move(fields_); }

  private:
    bool Holds(const FieldPlace& place) const {
        return place.count != 0 &&
               Inside(place.at,
                      place.text ? place.bytes : (place.count - 1) * place.stride + place.bytes);
    }

    const std::string& file_;
    bool big_endian_;
    std::vector<HeaderField> fields_;
};

bool StartsWith(const std::string& file, std::string_view magic) {
    return file.compare(0, magic.size(), magic) == 0;
}

std::vector<HeaderField> PngFields(const std::string& file) {
    Fields f(file, true);
    if (!StartsWith(file, "\x89PNG\r\n\x1a\n")) {
        return {};
    }
    // IHDR comes first; the other chunks' lengths once each.
    f.AddSize("IHDR", f.At(16, 4), f.At(20, 4));
    f.Add("IHDR bit depth", FieldKind::Bits, f.At(24, 1));
    f.Add("IHDR colour type", FieldKind::Code, f.At(25, 1));
    f.Add("IHDR compression", FieldKind::Code, f.At(26, 1));
    f.Add("IHDR filter", FieldKind::Code, f.At(27, 1));
    f.Add("IHDR interlace", FieldKind::Code, f.At(28, 1));
    std::vector<std::string> seen;
    for (size_t at = 8; f.Inside(at, 12);) {
        const std::string name = file.substr(at + 4, 4);
        if (std::find(seen.begin(), seen.end(), name) == seen.end()) {
            seen.push_back(name);
            f.Add(name + " length", FieldKind::Offset, f.At(at, 4));
        }
        at += 12 + f.Read(at, 4);
    }
    return f.Take();
}

const char* TiffTagName(uint64_t tag, FieldKind& kind, std::vector<int64_t>& meaningful) {
    switch (tag) {
        case 256:
            kind = FieldKind::Size;
            return "ImageWidth";
        case 257:
            kind = FieldKind::Size;
            return "ImageLength";
        case 258:
            kind = FieldKind::Bits;
            return "BitsPerSample";
        case 259:
            kind = FieldKind::Code;
            // The compressions libtiff knows of, and ones it has no codec for here.
            meaningful = {32773, 32946, 34676, 34677, 34712, 34887, 34925, 50000, 50001};
            return "Compression";
        case 262:
            kind = FieldKind::Code;
            meaningful = {32844, 32845};
            return "PhotometricInterpretation";
        case 273:
            kind = FieldKind::Offset;
            return "StripOffsets";
        case 277:
            kind = FieldKind::Count;
            return "SamplesPerPixel";
        case 278:
            kind = FieldKind::Size;
            return "RowsPerStrip";
        case 279:
            kind = FieldKind::Offset;
            return "StripByteCounts";
        case 284:
            kind = FieldKind::Code;
            return "PlanarConfiguration";
        case 317:
            kind = FieldKind::Code;
            return "Predictor";
        case 322:
            kind = FieldKind::Size;
            return "TileWidth";
        case 323:
            kind = FieldKind::Size;
            return "TileLength";
        case 324:
            kind = FieldKind::Offset;
            return "TileOffsets";
        case 325:
            kind = FieldKind::Offset;
            return "TileByteCounts";
        case 338:
            kind = FieldKind::Code;
            return "ExtraSamples";
        case 339:
            kind = FieldKind::Code;
            return "SampleFormat";
        case 530:
            kind = FieldKind::Count;
            return "YCbCrSubSampling";
        default:
            return nullptr;
    }
}

// Entries hold their values in place when they fit in 4 bytes, else at an offset; each value is
// set, as libtiff reads all of a per-sample field.
std::vector<HeaderField> TiffFields(const std::string& file) {
    const bool big_endian = StartsWith(file, "MM\0*");
    if (!big_endian && !StartsWith(file, std::string_view("II*\0", 4))) {
        return {};
    }
    Fields f(file, big_endian);
    f.Add("first directory offset", FieldKind::Offset, f.At(4, 4));
    const size_t directory = f.Read(4, 4);
    if (!f.Inside(directory, 2)) {
        return f.Take();
    }
    const size_t entries = f.Read(directory, 2);
    f.Add("directory entries", FieldKind::Count, f.At(directory, 2));
    // The sizes as stored, and as LONG where they are SHORT; a width and a height make a pair.
    std::vector<FieldPlace> sizes[2][2];  // [tile][as stored, as LONG]
    std::vector<std::pair<FieldPlace, uint64_t>> made_long[2];
    for (size_t i = 0; i < entries; ++i) {
        const size_t entry = directory + 2 + 12 * i;
        const uint64_t tag = f.Read(entry, 2);
        const uint64_t type = f.Read(entry + 2, 2);
        const size_t count = f.Read(entry + 4, 4);
        const size_t bytes = type == 1 ? 1 : type == 3 ? 2 : type == 4 ? 4 : 0;
        FieldKind kind{};
        std::vector<int64_t> meaningful;
        const char* name = TiffTagName(tag, kind, meaningful);
        if (name == nullptr || bytes == 0 || count == 0) {
            continue;
        }
        const size_t at = bytes * count <= 4 ? entry + 8 : f.Read(entry + 8, 4);
        const std::string tag_name = std::string(name) + " (" + std::to_string(tag) + ")";
        const FieldPlace place = f.Each(at, bytes, std::min<size_t>(count, 64));
        f.Add(tag_name, kind, std::vector<FieldPlace>{place}, meaningful);
        if (count > 1 || tag == 258 || tag == 273 || tag == 279) {
            f.Add(tag_name + " count", FieldKind::Count, f.At(entry + 4, 4));
        }
        if (tag == 256 || tag == 257 || tag == 322 || tag == 323) {
            const bool tile = tag >= 322;
            sizes[tile][0].push_back(place);
            if (type == 3 && count == 1) {
                const std::pair<FieldPlace, uint64_t> to_long{f.At(entry + 2, 2), 4};
                f.Add(tag_name + " as LONG", FieldKind::Size, {f.At(entry + 8, 4)}, {}, {},
                      {to_long});
                sizes[tile][1].push_back(f.At(entry + 8, 4));
                made_long[tile].push_back(to_long);
            }
        }
    }
    for (const bool tile : {false, true}) {
        const std::string pair = tile ? "TileWidth and TileLength" : "ImageWidth and ImageLength";
        if (sizes[tile][0].size() == 2) {
            f.Add(pair, FieldKind::Size, sizes[tile][0]);
        }
        if (sizes[tile][1].size() == 2) {
            f.Add(pair + " as LONG", FieldKind::Size, sizes[tile][1], {}, {}, made_long[tile]);
        }
    }
    f.Add("next directory offset", FieldKind::Offset, f.At(directory + 2 + 12 * entries, 4));
    return f.Take();
}

std::vector<HeaderField> BmpFields(const std::string& file) {
    if (!StartsWith(file, "BM")) {
        return {};
    }
    Fields f(file, false);
    f.Add("file size", FieldKind::Offset, f.At(2, 4));
    f.Add("pixel data offset", FieldKind::Offset, f.At(10, 4));
    f.Add("info header size", FieldKind::Code, f.At(14, 4), {40, 52, 56, 64, 108, 124});
    if (f.Read(14, 4) == 12) {  // OS/2's
        f.AddSize("image", f.At(18, 2), f.At(20, 2));
        f.Add("planes", FieldKind::Count, f.At(22, 2));
        f.Add("bits per pixel", FieldKind::Bits, f.At(24, 2));
        return f.Take();
    }
    f.AddSize("image", f.At(18, 4), f.At(22, 4));
    f.Add("planes", FieldKind::Count, f.At(26, 2));
    f.Add("bits per pixel", FieldKind::Bits, f.At(28, 2));
    f.Add("compression", FieldKind::Code, f.At(30, 4));
    f.Add("image data size", FieldKind::Offset, f.At(34, 4));
    f.Add("palette colours", FieldKind::Count, f.At(46, 4));
    f.Add("important colours", FieldKind::Count, f.At(50, 4));
    return f.Take();
}

// An 18-byte header; a TGA 2.0 file ends in a footer that points to its extension area.
std::vector<HeaderField> TargaFields(const std::string& file) {
    Fields f(file, false);
    f.Add("ID length", FieldKind::Offset, f.At(0, 1));
    f.Add("colour map type", FieldKind::Code, f.At(1, 1));
    f.Add("image type", FieldKind::Code, f.At(2, 1), {32, 33});
    f.Add("colour map first entry", FieldKind::Size, f.At(3, 2));
    f.Add("colour map length", FieldKind::Count, f.At(5, 2));
    f.Add("colour map entry bits", FieldKind::Bits, f.At(7, 1));
    f.Add("x origin", FieldKind::Size, f.At(8, 2));
    f.Add("y origin", FieldKind::Size, f.At(10, 2));
    f.AddSize("image", f.At(12, 2), f.At(14, 2));
    f.Add("pixel depth", FieldKind::Bits, f.At(16, 1));
    f.Add("descriptor alpha bits", FieldKind::Bits, f.BitsAt(17, 1, 0, 4));
    f.Add("descriptor orientation", FieldKind::Code, f.BitsAt(17, 1, 4, 2));
    const std::string_view signature("TRUEVISION-XFILE.\0", 18);
    if (file.size() < 26 || file.compare(file.size() - 18, 18, signature) != 0) {
        return f.Take();
    }
    const size_t footer = file.size() - 26;
    f.Add("extension area offset", FieldKind::Offset, f.At(footer, 4));
    f.Add("developer area offset", FieldKind::Offset, f.At(footer + 4, 4));
    const size_t extension = f.Read(footer, 4);
    if (extension != 0) {
        f.Add("extension area size", FieldKind::Offset, f.At(extension, 2));
        f.Add("colour correction offset", FieldKind::Offset, f.At(extension + 482, 4));
        f.Add("postage stamp offset", FieldKind::Offset, f.At(extension + 486, 4));
        f.Add("scan line table offset", FieldKind::Offset, f.At(extension + 490, 4));
        f.Add("attributes type", FieldKind::Code, f.At(extension + 494, 1));
    }
    return f.Take();
}

// A big-endian header of 740 bytes, then a table of each row's offset. The image's size is its
// active window's: right - left + 1 (left is 0 in the files written here).
std::vector<HeaderField> RlaFields(const std::string& file) {
    Fields f(file, true);
    f.Add("window left", FieldKind::Size, f.At(0, 2));
    f.Add("window right", FieldKind::Size, f.At(2, 2));
    f.Add("window bottom", FieldKind::Size, f.At(4, 2));
    f.Add("window top", FieldKind::Size, f.At(6, 2));
    f.Add("active left", FieldKind::Size, f.At(8, 2));
    f.Add("active bottom", FieldKind::Size, f.At(12, 2));
    f.AddSize("active window", f.At(10, 2, -1), f.At(14, 2, -1));
    f.Add("colour channel type", FieldKind::Code, f.At(18, 2));
    f.Add("colour channels", FieldKind::Count, f.At(20, 2));
    f.Add("matte channels", FieldKind::Count, f.At(22, 2));
    f.Add("auxiliary channels", FieldKind::Count, f.At(24, 2));
    f.Add("revision", FieldKind::Code, f.At(26, 2), {0xfffe});
    f.Add("field rendered", FieldKind::Code, f.At(612, 2));
    f.Add("colour channel bits", FieldKind::Bits, f.At(658, 2));
    f.Add("matte channel type", FieldKind::Code, f.At(660, 2));
    f.Add("matte channel bits", FieldKind::Bits, f.At(662, 2));
    f.Add("auxiliary channel type", FieldKind::Code, f.At(664, 2));
    f.Add("auxiliary channel bits", FieldKind::Bits, f.At(666, 2));
    // The files written here have channels of type 0 (integers) or 4 (float); a decoder of each
    // type meets every bit count. (The auxiliary channels of these files are none.)
    for (const auto& [group, type, bits] : {std::tuple{"colour", 18, 658}, {"matte", 660, 662}}) {
        for (const uint64_t made : {1, 2}) {
            f.Add(std::string(group) + " channel bits, type " + std::to_string(made),
                  FieldKind::Bits, {f.At(bits, 2)}, {}, {}, {{f.At(type, 2), made}});
        }
    }
    f.Add("next offset", FieldKind::Offset, f.At(736, 4));
    f.Add("first row offset", FieldKind::Offset, f.At(740, 4));
    return f.Take();
}

// "SDPX" starts a big-endian file, "XPDS" a little-endian one. The file header, the image header
// at 768 and its first image element at 780.
std::vector<HeaderField> DpxFields(const std::string& file) {
    const bool big_endian = StartsWith(file, "SDPX");
    if (!big_endian && !StartsWith(file, "XPDS")) {
        return {};
    }
    Fields f(file, big_endian);
    f.Add("image data offset", FieldKind::Offset, f.At(4, 4));
    f.Add("file size", FieldKind::Offset, f.At(16, 4));
    f.Add("generic header size", FieldKind::Offset, f.At(24, 4));
    f.Add("industry header size", FieldKind::Offset, f.At(28, 4));
    f.Add("user data size", FieldKind::Offset, f.At(32, 4));
    f.Add("orientation", FieldKind::Code, f.At(768, 2));
    f.Add("image elements", FieldKind::Count, f.At(770, 2));
    f.AddSize("image", f.At(772, 4), f.At(776, 4));
    f.Add("element data sign", FieldKind::Code, f.At(780, 4));
    f.Add("element descriptor", FieldKind::Code, f.At(800, 1),
          {50, 51, 52, 100, 101, 102, 103, 150, 151, 152, 153, 154, 155, 156});
    f.Add("element transfer", FieldKind::Code, f.At(801, 1));
    f.Add("element colorimetric", FieldKind::Code, f.At(802, 1));
    f.Add("element bit size", FieldKind::Bits, f.At(803, 1));
    f.Add("element packing", FieldKind::Code, f.At(804, 2));
    f.Add("element encoding", FieldKind::Code, f.At(806, 2));
    f.Add("element data offset", FieldKind::Offset, f.At(808, 4));
    f.Add("element end-of-line padding", FieldKind::Offset, f.At(812, 4));
    f.Add("element end-of-image padding", FieldKind::Offset, f.At(816, 4));
    return f.Take();
}

// Markers up to the first scan; frame headers (SOF0 to SOF15) give the precision, the size and
// each component's sampling and quantisation table.
std::vector<HeaderField> JpegFields(const std::string& file) {
    Fields f(file, true);
    int quantisation_tables = 0;
    int huffman_tables = 0;
    for (size_t at = 2; f.Inside(at, 4) && static_cast<unsigned char>(file[at]) == 0xff;) {
        const unsigned marker = static_cast<unsigned char>(file[at + 1]);
        const size_t length = f.Read(at + 2, 2);
        const size_t data = at + 4;
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            const std::string name = "SOF" + std::to_string(marker - 0xc0);
            f.Add(name + " precision", FieldKind::Bits, f.At(data, 1));
            f.AddSize(name, f.At(data + 3, 2), f.At(data + 1, 2));
            f.Add(name + " components", FieldKind::Count, f.At(data + 5, 1));
            const size_t components = std::min<size_t>(f.Read(data + 5, 1), ChannelsSet);
            for (size_t i = 0; i < components; ++i) {
                const size_t c = data + 6 + 3 * i;
                const std::string component = name + " component " + std::to_string(i);
                f.Add(component + " horizontal sampling", FieldKind::Count,
                      f.BitsAt(c + 1, 1, 4, 4));
                f.Add(component + " vertical sampling", FieldKind::Count, f.BitsAt(c + 1, 1, 0, 4));
                f.Add(component + " quantisation table", FieldKind::Code, f.At(c + 2, 1));
            }
        } else if (marker == 0xdb) {
            f.Add("DQT " + std::to_string(quantisation_tables++) + " precision and table",
                  FieldKind::Code, f.At(data, 1));
        } else if (marker == 0xc4) {
            f.Add("DHT " + std::to_string(huffman_tables++) + " class and table", FieldKind::Code,
                  f.At(data, 1));
        } else if (marker == 0xdd) {
            f.Add("DRI restart interval", FieldKind::Size, f.At(data, 2));
        } else if (marker == 0xda) {
            f.Add("SOS components", FieldKind::Count, f.At(data, 1));
            break;
        }
        at += 2 + length;
    }
    return f.Take();
}

// A .jp2 file's ihdr box, and the codestream's SIZ and COD segments (a .j2k file is the bare
// codestream). Bit depths are stored less one, with the sign in the top bit.
std::vector<HeaderField> Jpeg2000Fields(const std::string& file) {
    Fields f(file, true);
    if (const size_t box = file.find("ihdr"); box != std::string::npos && box >= 4) {
        const size_t d = box + 4;
        f.AddSize("ihdr", f.At(d + 4, 4), f.At(d, 4));
        f.Add("ihdr components", FieldKind::Count, f.At(d + 8, 2));
        f.Add("ihdr bits per component", FieldKind::Bits, f.At(d + 10, 1, -1));
        f.Add("ihdr compression type", FieldKind::Code, f.At(d + 11, 1));
        f.Add("ihdr colourspace unknown", FieldKind::Code, f.At(d + 12, 1));
        f.Add("ihdr intellectual property", FieldKind::Code, f.At(d + 13, 1));
    }
    const size_t siz = file.find("\xff\x4f\xff\x51");
    if (siz == std::string::npos) {
        return f.Take();
    }
    const size_t s = siz + 4;  // at Lsiz
    f.Add("SIZ capabilities", FieldKind::Code, f.At(s + 2, 2));
    f.AddSize("SIZ image", f.At(s + 4, 4), f.At(s + 8, 4));
    f.Add("SIZ image x offset", FieldKind::Size, f.At(s + 12, 4));
    f.Add("SIZ image y offset", FieldKind::Size, f.At(s + 16, 4));
    f.AddSize("SIZ tile", f.At(s + 20, 4), f.At(s + 24, 4));
    // OpenJPEG refuses more than 65535 tiles: a claim of a large image in one tile gets further.
    f.AddSize("SIZ image and tile", {f.At(s + 4, 4), f.At(s + 20, 4)},
              {f.At(s + 8, 4), f.At(s + 24, 4)});
    f.Add("SIZ tile x offset", FieldKind::Size, f.At(s + 28, 4));
    f.Add("SIZ tile y offset", FieldKind::Size, f.At(s + 32, 4));
    f.Add("SIZ components", FieldKind::Count, f.At(s + 36, 2));
    const size_t components = std::min<size_t>(f.Read(s + 36, 2), ChannelsSet);
    for (size_t i = 0; i < components; ++i) {
        const size_t c = s + 38 + 3 * i;
        const std::string component = "SIZ component " + std::to_string(i);
        f.Add(component + " bits", FieldKind::Bits, f.At(c, 1, -1));
        f.Add(component + " x subsampling", FieldKind::Count, f.At(c + 1, 1));
        f.Add(component + " y subsampling", FieldKind::Count, f.At(c + 2, 1));
    }
    for (size_t at = s + f.Read(s, 2);
         f.Inside(at, 4) && static_cast<unsigned char>(file[at]) == 0xff;
         at += 2 + f.Read(at + 2, 2)) {
        const unsigned marker = static_cast<unsigned char>(file[at + 1]);
        if (marker == 0x90) {  // the first tile
            break;
        }
        if (marker == 0x52) {
            const size_t c = at + 4;
            f.Add("COD coding style", FieldKind::Code, f.At(c, 1));
            f.Add("COD progression order", FieldKind::Code, f.At(c + 1, 1));
            f.Add("COD layers", FieldKind::Count, f.At(c + 2, 2));
            f.Add("COD colour transform", FieldKind::Code, f.At(c + 4, 1));
            f.Add("COD decomposition levels", FieldKind::Count, f.At(c + 5, 1));
            f.Add("COD code-block width", FieldKind::Code, f.At(c + 6, 1));
            f.Add("COD code-block height", FieldKind::Code, f.At(c + 7, 1));
            f.Add("COD code-block style", FieldKind::Code, f.At(c + 8, 1));
            f.Add("COD wavelet", FieldKind::Code, f.At(c + 9, 1));
        }
    }
    return f.Take();
}

// Attributes by name: a name, a type name, a 4-byte size and the value, until an empty name.
// The windows' size is xMax - xMin + 1 (the minimums are 0 in the files written here).
std::vector<HeaderField> OpenExrFields(const std::string& file) {
    if (!StartsWith(file, "\x76\x2f\x31\x01")) {
        return {};
    }
    Fields f(file, false);
    f.Add("version and flags", FieldKind::Code, f.At(4, 4), {0x202, 0x402, 0x802, 0x1002});
    size_t at = 8;
    while (at < file.size() && file[at] != '\0') {
        const size_t name_end = file.find('\0', at);
        const size_t type_end =
            name_end == std::string::npos ? name_end : file.find('\0', name_end + 1);
        if (type_end == std::string::npos || !f.Inside(type_end + 1, 4)) {
            return f.Take();
        }
        const std::string name = file.substr(at, name_end - at);
        const size_t size = f.Read(type_end + 1, 4);
        const size_t v = type_end + 5;
        if (name == "dataWindow" || name == "displayWindow") {
            f.Add(name + " size", FieldKind::Offset, f.At(type_end + 1, 4));
            f.Add(name + " xMin", FieldKind::Size, f.At(v, 4));
            f.Add(name + " yMin", FieldKind::Size, f.At(v + 4, 4));
            f.AddSize(name, f.At(v + 8, 4, -1), f.At(v + 12, 4, -1));
        } else if (name == "tiles") {
            f.Add("tiles size", FieldKind::Offset, f.At(type_end + 1, 4));
            f.AddSize("tiles", f.At(v, 4), f.At(v + 4, 4));
            f.Add("tiles mode", FieldKind::Code, f.At(v + 8, 1));
        } else if (name == "channels") {
            f.Add("channels size", FieldKind::Offset, f.At(type_end + 1, 4));
            // Each channel: its name, its pixel type, pLinear, 3 reserved bytes, x and y sampling.
            size_t c = v;
            for (size_t i = 0; i < ChannelsSet && c < v + size && f.Inside(c, 1) && file[c] != '\0';
                 ++i) {
                const size_t d = file.find('\0', c);
                if (d == std::string::npos) {
                    break;
                }
                const std::string channel = "channel " + std::to_string(i);
                f.Add(channel + " type", FieldKind::Code, f.At(d + 1, 4));
                f.Add(channel + " pLinear", FieldKind::Code, f.At(d + 5, 1));
                f.Add(channel + " x sampling", FieldKind::Count, f.At(d + 9, 4));
                f.Add(channel + " y sampling", FieldKind::Count, f.At(d + 13, 4));
                c = d + 17;
            }
        } else if (name == "compression" || name == "lineOrder") {
            f.Add(name, FieldKind::Code, f.At(v, 1));
        } else if (name == "chunkCount") {
            f.Add(name, FieldKind::Count, f.At(v, 4));
        }
        at = v + size;
    }
    f.Add("first chunk offset", FieldKind::Offset, f.At(at + 1, 8));
    return f.Take();
}

// The logical screen, then extensions (the graphic control extension's fields) up to the first
// image descriptor and its LZW code size.
std::vector<HeaderField> GifFields(const std::string& file) {
    if (!StartsWith(file, "GIF8")) {
        return {};
    }
    Fields f(file, false);
    f.AddSize("screen", f.At(6, 2), f.At(8, 2));
    f.Add("screen flags", FieldKind::Code, f.At(10, 1));
    f.Add("global colour table size", FieldKind::Bits, f.BitsAt(10, 1, 0, 3));
    f.Add("background colour", FieldKind::Code, f.At(11, 1));
    const uint64_t screen_flags = f.Read(10, 1);
    size_t at = 13 + ((screen_flags & 0x80) != 0 ? 3 * (size_t{2} << (screen_flags & 7)) : 0);
    while (f.Inside(at, 2)) {
        const auto block = static_cast<unsigned char>(file[at]);
        if (block == 0x21) {
            if (static_cast<unsigned char>(file[at + 1]) == 0xf9) {
                f.Add("graphic control flags", FieldKind::Code, f.At(at + 3, 1));
                f.Add("transparent colour", FieldKind::Code, f.At(at + 6, 1));
            }
            at += 2;
            while (f.Inside(at, 1) && file[at] != '\0') {
                at += 1 + static_cast<unsigned char>(file[at]);
            }
            at += 1;
            continue;
        }
        if (block == 0x2c) {
            f.Add("image left", FieldKind::Size, f.At(at + 1, 2));
            f.Add("image top", FieldKind::Size, f.At(at + 3, 2));
            f.AddSize("image", f.At(at + 5, 2), f.At(at + 7, 2));
            f.Add("image flags", FieldKind::Code, f.At(at + 9, 1));
            f.Add("local colour table size", FieldKind::Bits, f.BitsAt(at + 9, 1, 0, 3));
            const uint64_t flags = f.Read(at + 9, 1);
            const size_t table = (flags & 0x80) != 0 ? 3 * (size_t{2} << (flags & 7)) : 0;
            f.Add("LZW minimum code size", FieldKind::Bits, f.At(at + 10 + table, 1));
        }
        break;
    }
    return f.Take();
}

// RIFF chunks: VP8 (lossy: 14-bit sizes beside 2-bit scales), VP8L (lossless: sizes less one in
// 14 bits each), VP8X (extended: a canvas of 24-bit sizes less one), ALPH, and an animation's
// ANMF frames with the chunks within them.
std::vector<HeaderField> WebpFields(const std::string& file) {
    if (!StartsWith(file, "RIFF") || file.compare(8, 4, "WEBP") != 0) {
        return {};
    }
    Fields f(file, false);
    f.Add("RIFF size", FieldKind::Offset, f.At(4, 4));
    for (size_t at = 12; f.Inside(at, 8);) {
        const std::string chunk = file.substr(at, 4);
        const size_t size = f.Read(at + 4, 4);
        const size_t d = at + 8;
        f.Add(chunk + " chunk size", FieldKind::Offset, f.At(at + 4, 4));
        if (chunk == "VP8 ") {
            f.Add("VP8 version", FieldKind::Code, f.BitsAt(d, 3, 1, 3));
            f.Add("VP8 first partition size", FieldKind::Offset, f.BitsAt(d, 3, 5, 19));
            f.AddSize("VP8", f.BitsAt(d + 6, 2, 0, 14), f.BitsAt(d + 8, 2, 0, 14));
            f.Add("VP8 horizontal scale", FieldKind::Code, f.BitsAt(d + 6, 2, 14, 2));
            f.Add("VP8 vertical scale", FieldKind::Code, f.BitsAt(d + 8, 2, 14, 2));
        } else if (chunk == "VP8L") {
            f.Add("VP8L signature", FieldKind::Code, f.At(d, 1));
            f.AddSize("VP8L", f.BitsAt(d + 1, 4, 0, 14, -1), f.BitsAt(d + 1, 4, 14, 14, -1));
            f.Add("VP8L alpha", FieldKind::Code, f.BitsAt(d + 1, 4, 28, 1));
            f.Add("VP8L version", FieldKind::Code, f.BitsAt(d + 1, 4, 29, 3));
        } else if (chunk == "VP8X") {
            f.Add("VP8X flags", FieldKind::Code, f.At(d, 1));
            f.AddSize("VP8X canvas", f.At(d + 4, 3, -1), f.At(d + 7, 3, -1));
        } else if (chunk == "ALPH") {
            f.Add("ALPH flags", FieldKind::Code, f.At(d, 1));
        } else if (chunk == "ANMF") {
            // An animation frame: where it lies (in steps of two pixels), its size less one,
            // its timing and flags; its image's own chunks follow within it.
            f.Add("ANMF x offset", FieldKind::Size, f.At(d, 3));
            f.Add("ANMF y offset", FieldKind::Size, f.At(d + 3, 3));
            f.AddSize("ANMF frame", f.At(d + 6, 3, -1), f.At(d + 9, 3, -1));
            f.Add("ANMF flags", FieldKind::Code, f.At(d + 15, 1));
            at = d + 16;
            continue;
        }
        at = d + size + (size & 1);
    }
    return f.Take();
}

// Text headers: tokens separated by white space, comments from '#' to the end of the line.
struct Token {
    size_t at;
    size_t length;
};

std::vector<Token> PnmTokens(const std::string& file, size_t count) {
    std::vector<Token> tokens;
    size_t at = 2;
    while (tokens.size() < count && at < file.size()) {
        const auto c = static_cast<unsigned char>(file[at]);
        if (c == '#') {
            at = file.find('\n', at);
            at = at == std::string::npos ? file.size() : at;
        } else if (std::isspace(c) != 0) {
            ++at;
        } else {
            const size_t start = at;
            while (at < file.size() && std::isspace(static_cast<unsigned char>(file[at])) == 0) {
                ++at;
            }
            tokens.push_back({start, at - start});
        }
    }
    return tokens;
}

// P1 to P6: width, height and (but for bitmaps) the largest value; PF and Pf (PFM): width,
// height and the scale, whose sign gives the byte order.
std::vector<HeaderField> PnmFields(const std::string& file) {
    if (file.size() < 3 || file[0] != 'P') {
        return {};
    }
    Fields f(file, false);
    const char kind = file[1];
    const bool pfm = kind == 'F' || kind == 'f';
    const bool bitmap = kind == '1' || kind == '4';
    const std::vector<Token> tokens = PnmTokens(file, bitmap ? 2 : 3);
    if (tokens.size() < 2) {
        return {};
    }
    f.AddSize("header", Fields::Text(tokens[0].at, tokens[0].length),
              Fields::Text(tokens[1].at, tokens[1].length));
    if (tokens.size() == 3) {
        const FieldPlace third = Fields::Text(tokens[2].at, tokens[2].length);
        if (pfm) {
            f.Add("scale", FieldKind::Code, {third}, {},
                  {"1.0", "-1.0", "1e38", "-1e-38", "nan", "-nan", "inf", "-inf", "0.0"});
        } else {
            f.Add("largest value", FieldKind::Size, third);
        }
    }
    return f.Take();
}

// "#?RADIANCE", header lines, an empty line, then the resolution: "-Y HEIGHT +X WIDTH".
std::vector<HeaderField> HdrFields(const std::string& file) {
    const size_t end = file.find("\n\n");
    if (end == std::string::npos) {
        return {};
    }
    const size_t line = end + 2;
    const size_t line_end = file.find('\n', line);
    if (line_end == std::string::npos) {
        return {};
    }
    std::vector<Token> tokens;
    for (size_t at = line; at < line_end;) {
        const size_t space = std::min(file.find(' ', at), line_end);
        tokens.push_back({at, space - at});
        at = space + 1;
    }
    Fields f(file, false);
    if (tokens.size() == 4) {
        f.AddSize("resolution", Fields::Text(tokens[3].at, tokens[3].length),
                  Fields::Text(tokens[1].at, tokens[1].length));
        f.Add("resolution axes", FieldKind::Code, {Fields::Text(tokens[0].at, tokens[0].length)},
              {}, {"+Y", "-X", "+X", "Y", "--Y", "-Z"});
    }
    return f.Take();
}

// 80-character cards, "KEYWORD = VALUE", the value right-justified in columns 11 to 30.
// OpenImageIO writes a grey image as NAXIS1 (width) by NAXIS2, more channels as NAXIS1 channels by
// NAXIS2 by NAXIS3: the last two axes are the width and the height.
std::vector<HeaderField> FitsFields(const std::string& file) {
    Fields f(file, false);
    std::vector<FieldPlace> axes;
    for (size_t card = 0; f.Inside(card, 80); card += 80) {
        const std::string keyword = file.substr(card, 8);
        const FieldPlace value = Fields::Text(card + 10, 20, true);
        if (keyword.compare(0, 3, "END") == 0 &&
            keyword.find_first_not_of(' ', 3) == std::string::npos) {
            break;
        }
        if (keyword == "BITPIX  ") {
            f.Add("BITPIX", FieldKind::Bits, value, {-8, -16, -32, -64});
        } else if (keyword == "NAXIS   ") {
            f.Add("NAXIS", FieldKind::Count, value);
        } else if (keyword.compare(0, 5, "NAXIS") == 0) {
            const std::string name = keyword.substr(0, keyword.find(' '));
            f.Add(name, FieldKind::Size, value);
            axes.push_back(value);
        }
    }
    if (axes.size() >= 2) {
        f.Add("width and height (the last two NAXISn)", FieldKind::Size,
              std::vector<FieldPlace>{axes[axes.size() - 2], axes.back()});
    }
    return f.Take();
}

}  // namespace

std::vector<HeaderField> HeaderFieldsOf(std::string_view type, const std::string& file) {
    if (type == "png") {
        return PngFields(file);
    }
    if (type == "tiff") {
        return TiffFields(file);
    }
    if (type == "bmp") {
        return BmpFields(file);
    }
    if (type == "targa") {
        return TargaFields(file);
    }
    if (type == "rla") {
        return RlaFields(file);
    }
    if (type == "dpx") {
        return DpxFields(file);
    }
    if (type == "jpeg") {
        return JpegFields(file);
    }
    if (type == "jpeg2000") {
        return Jpeg2000Fields(file);
    }
    if (type == "openexr") {
        return OpenExrFields(file);
    }
    if (type == "gif") {
        return GifFields(file);
    }
    if (type == "webp") {
        return WebpFields(file);
    }
    if (type == "pnm") {
        return PnmFields(file);
    }
    if (type == "hdr") {
        return HdrFields(file);
    }
    if (type == "fits") {
        return FitsFields(file);
    }
    return {};
}

}  // namespace damaged
