/*
 * Makes damaged copies of a file by setting one header field at a time. BoundaryValues gathers a
 * field's candidate values from its kind, the values its format gives a meaning, and either the
 * signed and unsigned extremes of its stored width (binary fields) or 64-bit extremes and
 * non-numeric strings (text fields). WithValue writes the field's fixed places first, then merges
 * the value's bits into each binary place or replaces each text place with the value's text.
 * BoundaryValues runs WithValue on every candidate and keeps only those that yield a file not yet
 * made.
 */
#include "tests/damaged/header_fields.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <set>

namespace damaged {
namespace {

// Held as int64_t so that they sit in the same braced lists as the other values without narrowing.
constexpr int64_t Int32Min = INT32_MIN;
constexpr int64_t Int32Max = INT32_MAX;

// Per kind: 0 and 1, what the field means at its limits, and far beyond. Sizes claim the largest
// layer (16384), one pixel more, and what no layer reaches: 0xffff, 16.7 M, the extremes of 32
// bits.
std::vector<int64_t> KindValues(FieldKind kind, uint64_t file_size) {
    switch (kind) {
        case FieldKind::Size:
            return {0,         1,        2,        3,     255,   256,   16383,
                    16384,     16385,    32767,    32768, 65535, 65536, 0xffffff,
                    0x1000000, Int32Max, Int32Min, -1,    -16384};
        case FieldKind::Bits: {
            std::vector<int64_t> bits;
            // Every bit count from 0 to 64, then -1.
            for (int64_t n = 0; n <= 64; ++n) {
                bits.push_back(n);
            }
            bits.push_back(-1);
            return bits;
        }
        case FieldKind::Count: {
            std::vector<int64_t> counts;
            for (int64_t n = 0; n <= 16; ++n) {
                counts.push_back(n);
            }
            counts.insert(counts.end(), {31, 32, 33, 64, 255, 256, 1024, 65535, 65536, -1});
            return counts;
        }
        case FieldKind::Code: {
            std::vector<int64_t> codes;
            for (int64_t n = 0; n <= 20; ++n) {
                codes.push_back(n);
            }
            codes.insert(codes.end(),
                         {32, 64, 127, 128, 254, 255, 256, 0x7fff, 0x8000, 0xffff, -1});
            return codes;
        }
        case FieldKind::Offset: {
            const auto size = static_cast<int64_t>(file_size);
            // Offsets and lengths around the file's end: for a 1000-byte file, 500, 999 (its last
            // byte), 1000 and 1001 (past it).
            return {0,    1,        2,      4,       8,        16,       size / 2,   size - 1,
                    size, size + 1, 0xffff, 0x10000, Int32Max, Int32Min, 0xffffffff, -1};
        }
    }
    return {};
}

// What whole-number text fields may hold besides a number: nothing, signs, and numbers no
// integer type holds.
const std::vector<std::string>& NumberTexts() {
    // Built once; callers get a reference to the same vector.
    static const std::vector<std::string> texts{
        "", "-0", "+1", "1e9", "0x10", "18446744073709551616", "99999999999999999999999", "x"};
    return texts;
}

uint64_t Mask(unsigned bits) {
    // Mask(16) is 0xffff; a width of 64 or more is all ones, since shifting 1 by 64 is undefined.
    return bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
}

unsigned BitsOf(const FieldPlace& place) {
    // A bits of 0 means the whole integer: 2 bytes give 16 bits.
    return place.bits != 0 ? place.bits : static_cast<unsigned>(8 * place.bytes);
}

void WriteNumber(std::string& file, size_t at, size_t bytes, bool big_endian, uint64_t n) {
    for (size_t i = 0; i < bytes; ++i) {
        // Only the low `bytes` bytes of n are written: 0x1234 in 2 big-endian bytes is 0x12 then
        // 0x34.
        const size_t shift = 8 * (big_endian ? bytes - 1 - i : i);
        file[at + i] = static_cast<char>(n >> shift);
    }
}

std::string TextOf(const FieldPlace& place, const FieldValue& value) {
    std::string text =
        value.is_text ? value.text : std::to_string(value.number + (value.raw ? 0 : place.bias));
    // Text longer than the place is not cut, so the file grows.
    if (place.columns && text.size() < place.bytes) {
        text.insert(0, place.bytes - text.size(), ' ');
    }
    return text;
}

}  // namespace

uint64_t ReadNumber(const std::string& file, size_t at, size_t bytes, bool big_endian) {
    uint64_t n = 0;
    for (size_t i = 0; i < bytes; ++i) {
        const size_t shift = 8 * (big_endian ? bytes - 1 - i : i);
        // Through unsigned char, so that a byte of 0x80 or above does not sign-extend into the
        // higher bits.
        n |= uint64_t{static_cast<unsigned char>(file[at + i])} << shift;
    }
    return n;
}

std::string FieldValue::Describe() const {
    if (is_text) {
        return "\"" + text + "\"";
    }
    if (raw) {
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%llx stored", static_cast<unsigned long long>(number));
        return hex;
    }
    return std::to_string(number);
}

std::vector<FieldValue> BoundaryValues(const HeaderField& field, const std::string& file) {
    std::vector<FieldValue> candidates;
    for (const int64_t n : KindValues(field.kind, file.size())) {
        candidates.push_back({n, false, false, ""});
    }
    for (const int64_t n : field.meaningful) {
        candidates.push_back({n, false, false, ""});
    }
    // Whether a field is text is judged by its first place alone.
    const bool text = !field.places.empty() && field.places.front().text;
    if (text) {
        // A text field has no width to wrap a number, so it also gets the 32- and 64-bit extremes
        // as digits.
        for (const int64_t n :
             {int64_t{0xffffffff}, int64_t{0x100000000}, int64_t{INT64_MAX}, int64_t{INT64_MIN}}) {
            candidates.push_back({n, false, false, ""});
        }
        for (const std::string& t : NumberTexts()) {
            candidates.push_back({0, false, true, t});
        }
        for (const std::string& t : field.texts) {
            candidates.push_back({0, false, true, t});
        }
    } else {
        // The field's own extremes, signed and unsigned, as stored.
        for (const FieldPlace& place : field.places) {
            const unsigned bits = BitsOf(place);
            // For 16 bits: 0x7fff, 0x8000 and 0xffff, the largest signed, smallest signed and
            // largest unsigned.
            for (const uint64_t n : {Mask(bits - 1), Mask(bits - 1) + 1, Mask(bits)}) {
                candidates.push_back({static_cast<int64_t>(n), true, false, ""});
            }
        }
    }
    // Values the field's width makes the same (65536 in 16 bits is 0) are tried once.
    std::set<std::string> made;
    std::vector<FieldValue> values;
    for (const FieldValue& value : candidates) {
        // The first candidate to give each file is kept, so values in the kind list win over later
        // duplicates.
        if (made.insert(WithValue(file, field, value)).second) {
            values.push_back(value);
        }
    }
    return values;
}

std::string WithValue(std::string file, const HeaderField& field, const FieldValue& value) {
    const auto store = [&](const FieldPlace& place, uint64_t stored) {
        // A 4-bit place at shift 4 of one byte has mask 0xf0: old 0x3a with 0x1f stored gives
        // 0xfa.
        const uint64_t mask = Mask(BitsOf(place)) << place.shift;
        for (size_t i = 0; i < place.count; ++i) {
            const size_t at = place.at + i * place.stride;
            const uint64_t old = ReadNumber(file, at, place.bytes, place.big_endian);
            WriteNumber(file, at, place.bytes, place.big_endian,
                        (old & ~mask) | ((stored << place.shift) & mask));
        }
    };
    // Fixed places go in before the value, whatever it is.
    for (const auto& [place, stored] : field.fixed) {
        store(place, stored);
    }
    // Text fields from the last, so that a longer value leaves the earlier places where they are.
    std::vector<FieldPlace> places = field.places;
    std::sort(places.begin(), places.end(),
              [](const FieldPlace& a, const FieldPlace& b) { return a.at > b.at; });
    for (const FieldPlace& place : places) {
        if (place.text) {
            file.replace(place.at, place.bytes, TextOf(place, value));
        } else {
            // The sum wraps modulo 2^64, so -1 is stored as all ones, then cut to the field's
            // width by the mask.
            store(place, static_cast<uint64_t>(value.number) +
                             static_cast<uint64_t>(value.raw ? 0 : place.bias));
        }
    }
    return file;
}

}  // namespace damaged
