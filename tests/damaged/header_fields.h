// Header fields of valid image files, found by parsing each file's own structure, and the boundary
// values they are set to. Readers trust header fields, and random damage seldom makes the values
// that matter: a size that claims the largest layer, a bit count one past what a decoder takes, a
// channel type no format defines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace damaged {

// What a field holds decides the values it is set to.
enum class FieldKind {
    Size,    // image, tile or window sizes and positions
    Bits,    // bits per sample or per pixel
    Count,   // channels, components, subsampling factors
    Code,    // channel types, compressions, colour types, descriptors, flags
    Offset,  // where data lies in the file, or how long a part of it is
};

// Where a field lies. A binary field is `bits` bits from bit `shift` of the `bytes`-byte integer at
// `at`, in the file's byte order, `count` times `stride` bytes apart (TIFF's per-sample values). A
// text field is the `bytes` characters at `at`, replaced by the value's decimal digits (right
// justified in the same columns where the format keeps columns, as FITS cards do).
struct FieldPlace {
    size_t at = 0;
    size_t bytes = 0;
    bool big_endian = false;
    unsigned shift = 0;
    unsigned bits = 0;  // 0: all of `bytes`
    int64_t bias = 0;   // stored = value + bias: -1 for sizes stored less one
    size_t count = 1;
    size_t stride = 0;
    bool text = false;
    bool columns = false;
};

struct HeaderField {
    std::string name;
    FieldKind kind = FieldKind::Code;
    std::vector<FieldPlace> places;   // a width and a height set at once have two
    std::vector<int64_t> meaningful;  // values the format gives a meaning (TIFF's compressions)
    std::vector<std::string> texts;   // what a text field may hold besides whole numbers
    // Places set along with the field, whatever its value: a TIFF entry's type made LONG, so that
    // a size stored as SHORT can claim more than 65535.
    std::vector<std::pair<FieldPlace, uint64_t>> fixed;
};

// A value to set a field to: a number (stored with the field's bias), a raw stored number (the
// extremes of the field's width), or text.
struct FieldValue {
    int64_t number = 0;
    bool raw = false;
    bool is_text = false;
    std::string text;

    std::string Describe() const;
};

// The header fields of `file`, a valid file of OpenImageIO's `type`, that lie within it.
std::vector<HeaderField> HeaderFieldsOf(std::string_view type, const std::string& file);

// The values `field` of `file` is set to: 0, 1, the extremes of its width signed and unsigned, and
// those of its kind (sizes that claim the largest layer or far beyond, every bit count up to 64,
// ...); each makes another file.
std::vector<FieldValue> BoundaryValues(const HeaderField& field, const std::string& file);

// `file` with `field` set to `value`.
std::string WithValue(std::string file, const HeaderField& field, const FieldValue& value);

// The whole number of `bytes` bytes at `at`, which lie within `file`.
uint64_t ReadNumber(const std::string& file, size_t at, size_t bytes, bool big_endian);

}  // namespace damaged
