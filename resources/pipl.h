// The plug-in property resource that the host reads before it loads the module,
// made at compile time from the effect's identity.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "effect/effect_identity.h"

namespace pipl {

inline constexpr int32_t ResourceId = 16000;
inline constexpr int32_t ResourceLanguage = 1033;
inline constexpr size_t ResourceSize = 282;
// The section of the module that carries the resource, found by the host stand-in
// without loading the module.
inline constexpr char SectionName[] = ".pipl";

class Writer {
  public:
    constexpr void Int16(int32_t v) {
        Byte(v);
        Byte(v >> 8);
    }
    constexpr void Int32(int64_t v) {
        for (int shift = 0; shift < 32; shift += 8) {
            Byte(static_cast<int32_t>(v >> shift));
        }
    }
    // A property: vendor '8BIM', key, id 0, the data length, the data, fill to 4 bytes.
    template <class Fill>
    constexpr void Property(const char (&key)[5], uint32_t length, Fill fill) {
        Int32(PF_FourCC("8BIM"));
        Int32(PF_FourCC(key));
        Int32(0);
        Int32(length);
        const size_t start = size_;
        fill(*this);
        while (size_ < start + length || (size_ - start) % 4 != 0) {
            Byte(0);
        }
    }
    // A length byte, the characters, zero bytes up to `length`.
    template <size_t N>
    constexpr void PascalString(const char (&text)[N]) {
        Byte(static_cast<int32_t>(N - 1));
        for (size_t i = 0; i + 1 < N; ++i) {
            Byte(text[i]);
        }
    }
    template <size_t N>
    constexpr void CString(const char (&text)[N]) {
        for (size_t i = 0; i < N; ++i) {
            Byte(text[i]);
        }
    }
    constexpr void Byte(int32_t v) { bytes_[size_++] = static_cast<uint8_t>(v & 0xFF); }
    constexpr size_t Size() const { return size_; }
    constexpr const std::array<uint8_t, ResourceSize>& Bytes() const { return bytes_; }

  private:
    std::array<uint8_t, ResourceSize> bytes_{};
    size_t size_ = 0;
};

// Length of a length-prefixed string padded to 4 bytes, as the resource counts it.
constexpr uint32_t PaddedLength(size_t characters) {
    return static_cast<uint32_t>((characters + 1 + 3) / 4 * 4);
}

constexpr std::array<uint8_t, ResourceSize> Build() {
    Writer w;
    w.Int16(1);   // reserved
    w.Int32(0);   // list version
    w.Int32(12);  // property count
    w.Property("kind", 4, [](Writer& p) { p.Int32(EffectKind); });
    w.Property("name", PaddedLength(sizeof EffectName - 1),
               [](Writer& p) { p.PascalString(EffectName); });
    w.Property("catg", PaddedLength(sizeof EffectCategory - 1),
               [](Writer& p) { p.PascalString(EffectCategory); });
    w.Property("8664", static_cast<uint32_t>((sizeof EffectEntryPointName + 3) / 4 * 4),
               [](Writer& p) { p.CString(EffectEntryPointName); });
    w.Property("ePVR", 4, [](Writer& p) {
        p.Int16(PropertyListVersionMajor);
        p.Int16(PropertyListVersionMinor);
    });
    w.Property("eSVR", 4, [](Writer& p) {
        p.Int16(EffectApiVersionMajor);
        p.Int16(EffectApiVersionMinor);
    });
    w.Property("eVER", 4, [](Writer& p) { p.Int32(EffectVersion); });
    w.Property("eINF", 2, [](Writer& p) { p.Int16(EffectInfoFlags); });
    w.Property("eGLO", 4, [](Writer& p) { p.Int32(EffectOutFlags); });
    w.Property("eGL2", 4, [](Writer& p) { p.Int32(EffectOutFlags2); });
    w.Property("eMNA", PaddedLength(sizeof EffectMatchName - 1),
               [](Writer& p) { p.PascalString(EffectMatchName); });
    w.Property("aeFL", 4, [](Writer& p) { p.Int32(EffectReservedInfo); });
    if (w.Size() != ResourceSize) {
        throw "the property resource must be exactly ResourceSize bytes";
    }
    return w.Bytes();
}

}  // namespace pipl
