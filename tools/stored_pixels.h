// Pixels as an image file stores them: straight red, green, blue, alpha converted once to the
// file's channel type, as its writer would convert them, so that what the file reads back can be
// compared with them byte for byte.
#pragma once

#include <OpenImageIO/typedesc.h>

#include <cstddef>
#include <vector>

namespace tool {

class StoredPixels {
  public:
    // `values` channel values of type `given`, which must outlive this when `given` is `stored`,
    // as then they are used as they are. Throws std::runtime_error when OpenImageIO cannot
    // convert between the two types.
    StoredPixels(const void* pixels, size_t values, OIIO::TypeDesc given, OIIO::TypeDesc stored);
    StoredPixels(const StoredPixels&) = delete;
    StoredPixels& operator=(const StoredPixels&) = delete;

    OIIO::TypeDesc Type() const { return type_; }
    const std::byte* Data() const { return data_; }

    // Whether `count` pixels read back, of `channels` channels in Type() (4, or 3 from a file
    // that dropped the alpha), hold the values of these pixels from pixel `first` on.
    bool Holds(const std::byte* read, size_t first, size_t count, int channels) const;

  private:
    OIIO::TypeDesc type_;
    std::vector<std::byte> converted_;
    const std::byte* data_;
};

}  // namespace tool
