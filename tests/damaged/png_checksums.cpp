/*
 * Walks the chunks after PNG's 8-byte signature, each a big-endian length, type, data and CRC,
 * rewriting each CRC over type and data until a length runs past the end.
 */
#include "tests/damaged/png_checksums.h"

#include <zlib.h>

#include <cstdint>

namespace damaged {

void RepairPngChecksums(std::string& bytes) {
    const auto number = [&](size_t at) {
        uint32_t n = 0;
        for (size_t i = 0; i < 4; ++i) {
            n = n << 8 | static_cast<unsigned char>(bytes[at + i]);
        }
        return n;
    };
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const uint64_t length = number(at);
        // The subtraction cannot wrap, because the loop keeps at + 12 within the size.
        if (length > bytes.size() - at - 12) {
            return;
        }
        const auto* chunk = reinterpret_cast<const Bytef*>(bytes.data() + at + 4);
        const uint32_t crc = static_cast<uint32_t>(crc32(0, chunk, static_cast<uInt>(length + 4)));
        for (size_t i = 0; i < 4; ++i) {
            bytes[at + 8 + length + i] = static_cast<char>(crc >> (24 - 8 * i));
        }
        at += 12 + length;
    }
}

}  // namespace damaged
