#include "tools/gif_parts.h"

#include <gif_lib.h>

#include <algorithm>
#include <stdexcept>

namespace tool {
namespace {

[[noreturn]] void Fail(const std::string& what, int error) {
    const char* reason = GifErrorString(error);
    throw std::runtime_error(what + (reason != nullptr ? std::string(": ") + reason : ""));
}

// The image row that the n-th row of an image `height` rows high holds, in the order GIF stores
// them: interlaced, every eighth row from 0, every eighth from 4, every fourth from 2, then every
// second from 1.
int StoredRow(int n, int height, bool interlaced) {
    if (!interlaced) {
        return n;
    }
    constexpr int first[] = {0, 4, 2, 1};
    constexpr int step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        const int rows =
            height > first[pass] ? (height - first[pass] + step[pass] - 1) / step[pass] : 0;
        if (n < rows) {
            return first[pass] + n * step[pass];
        }
        n -= rows;
    }
    return height;  // past the image: not reached for n below its height
}

}  // namespace

void GifParts::FileCloser::operator()(GifFileType* file) const {
    int error = 0;
    DGifCloseFile(file, &error);
}

GifParts::GifParts(const std::string& path) {
    int error = 0;
    file_.reset(DGifOpenFileName(path.c_str(), &error));
    if (!file_) {
        Fail("giflib could not read its screen", error);
    }
    spec_ = OIIO::ImageSpec(file_->SWidth, file_->SHeight, 4, OIIO::TypeDesc::UINT8);
}

GifParts::~GifParts() = default;

// The extensions before the first image are passed over, but for the graphic control block that
// may name a transparent colour; the image's descriptor, and its colour table, are read.
void GifParts::FindFirstImage() {
    GifFileType* file = file_.get();
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(file, &record) == GIF_ERROR) {
            Fail("its GIF data is damaged before its first image", file->Error);
        }
        if (record == IMAGE_DESC_RECORD_TYPE) {
            break;
        }
        if (record != EXTENSION_RECORD_TYPE) {
            throw std::runtime_error("its GIF data holds no image");
        }
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(file, &code, &block) == GIF_ERROR) {
            Fail("its GIF extension is damaged", file->Error);
        }
        while (block != nullptr) {
            GraphicsControlBlock control{};
            if (code == GRAPHICS_EXT_FUNC_CODE &&
                DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
                transparent_ = control.TransparentColor;
            }
            code = 0;  // only the first sub-block holds the control block
            if (DGifGetExtensionNext(file, &block) == GIF_ERROR) {
                Fail("its GIF extension is damaged", file->Error);
            }
        }
    }
    if (DGifGetImageDesc(file) == GIF_ERROR) {
        Fail("its first GIF image's descriptor is damaged", file->Error);
    }
    if (file->Image.ColorMap == nullptr && file->SColorMap == nullptr) {
        throw std::runtime_error("its first GIF image has no colour table");
    }
    const GifImageDesc& image = file->Image;
    // Only what lies on the screen is kept.
    left_ = std::min(image.Left, file->SWidth);
    width_ = std::max(0, std::min(image.Left + image.Width, file->SWidth) - left_);
    indexes_.resize(static_cast<size_t>(std::max(0, image.Width)));
    row_.resize(static_cast<size_t>(width_) * 4);
}

bool GifParts::Next() {
    if (!found_) {
        FindFirstImage();
        found_ = true;
    }
    GifFileType* file = file_.get();
    const GifImageDesc& image = file->Image;
    height_ = 0;
    if (rows_decoded_ >= image.Height) {
        return false;
    }
    if (image.Width > 0 && DGifGetLine(file, indexes_.data(), image.Width) == GIF_ERROR) {
        Fail("its first GIF image's data ends or is damaged at its row " +
                 std::to_string(rows_decoded_ + 1) + " of " + std::to_string(image.Height),
             file->Error);
    }
    top_ = image.Top + StoredRow(rows_decoded_++, image.Height, image.Interlace);
    height_ = top_ < file->SHeight ? 1 : 0;
    // Indexes beyond a short colour table read as black; the transparent one leaves the
    // screen's transparent black.
    const ColorMapObject& colours = image.ColorMap != nullptr ? *image.ColorMap : *file->SColorMap;
    const int skipped = left_ - image.Left;
    for (int x = 0; x < width_; ++x) {
        const int index = indexes_[static_cast<size_t>(skipped + x)];
        float* p = &row_[static_cast<size_t>(x) * 4];
        if (index == transparent_) {
            std::fill(p, p + 4, 0.0f);
        } else if (index < colours.ColorCount) {
            const GifColorType& c = colours.Colors[index];
            p[0] = c.Red / 255.0f;
            p[1] = c.Green / 255.0f;
            p[2] = c.Blue / 255.0f;
            p[3] = 1.0f;
        } else {
            p[0] = p[1] = p[2] = 0.0f;
            p[3] = 1.0f;
        }
    }
    return true;
}

const float* GifParts::Row(int) {
    return row_.data();
}

}  // namespace tool
