// The flattened gradient as a test writes and reads it, byte by byte, independently of the
// effect's own code: int32 count, then float32 position, int32 mode, float32 r, g, b, a.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

struct FlatStop {
    float position = 0.0f;
    int32_t mode = 1;
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
    bool operator==(const FlatStop& other) const {
        // Bitwise, so that -0, NaN and the last bit of every float count.
        return std::bit_cast<uint32_t>(position) == std::bit_cast<uint32_t>(other.position) &&
               mode == other.mode &&
               std::bit_cast<uint32_t>(r) == std::bit_cast<uint32_t>(other.r) &&
               std::bit_cast<uint32_t>(g) == std::bit_cast<uint32_t>(other.g) &&
               std::bit_cast<uint32_t>(b) == std::bit_cast<uint32_t>(other.b) &&
               std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(other.a);
    }
};

inline void AppendU32(std::vector<uint8_t>& bytes, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<uint8_t>(v >> shift));
    }
}

// The flat form of `stops` in the order given; `count` overrides the stored count.
inline std::vector<uint8_t> EncodeFlat(const std::vector<FlatStop>& stops,
                                       std::optional<int32_t> count = std::nullopt) {
    std::vector<uint8_t> bytes;
    AppendU32(bytes, static_cast<uint32_t>(count.value_or(static_cast<int32_t>(stops.size()))));
    for (const FlatStop& s : stops) {
        AppendU32(bytes, std::bit_cast<uint32_t>(s.position));
        AppendU32(bytes, static_cast<uint32_t>(s.mode));
        for (const float channel : {s.r, s.g, s.b, s.a}) {
            AppendU32(bytes, std::bit_cast<uint32_t>(channel));
        }
    }
    return bytes;
}

inline uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint32_t>(bytes.at(at)) | static_cast<uint32_t>(bytes.at(at + 1)) << 8 |
           static_cast<uint32_t>(bytes.at(at + 2)) << 16 |
           static_cast<uint32_t>(bytes.at(at + 3)) << 24;
}

// The stops of a flat form that is exactly 4 + 24 * count bytes long.
inline std::vector<FlatStop> DecodeFlat(const std::vector<uint8_t>& bytes) {
    const auto count = static_cast<int32_t>(ReadU32(bytes, 0));
    std::vector<FlatStop> stops;
    for (int32_t i = 0; i < count; ++i) {
        const size_t at = 4 + 24 * static_cast<size_t>(i);
        auto f = [&](size_t offset) { return std::bit_cast<float>(ReadU32(bytes, at + offset)); };
        stops.push_back(FlatStop{f(0), static_cast<int32_t>(ReadU32(bytes, at + 4)), f(8), f(12),
                                 f(16), f(20)});
    }
    return stops;
}
