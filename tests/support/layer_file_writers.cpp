/*
 * Writes GIF and WebP test files through giflib and libwebp directly. WriteGif opens the file and
 * writes the screen description, with the generated 256-colour table held either by the screen or
 * by the first image. It then writes an optional graphic control extension, the first image row by
 * row in storage order, and a one-pixel second image, then closes the file. EncodedWebp encodes
 * straight RGBA into memory, and WriteAnimatedWebp pushes those bitstreams as frames into a muxer,
 * assembles it and writes the bytes out.
 */
#include "tests/support/layer_file_writers.h"

#include <gif_lib.h>
#include <webp/encode.h>

#include <fstream>
#include <memory>
#include <utility>

namespace test_files {

bool WriteGif(const std::string& path, const GifLayout& layout, std::string& error) {
    int code = 0;
    // With false, giflib replaces an existing file instead of refusing it; on failure `code` holds
    // the reason.
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &code);
    if (gif == nullptr) {
        error = GifErrorString(code);
        return false;
    }
    std::vector<GifColorType> colours(256);
    // Each byte cast keeps the value modulo 256: colour 40 is (280 % 256, 520 % 256, 215) = (24,
    // 8, 215).
    for (int i = 0; i < 256; ++i) {
        colours[static_cast<size_t>(i)] = {static_cast<GifByteType>(i * 7),
                                           static_cast<GifByteType>(i * 13),
                                           static_cast<GifByteType>(255 - i)};
    }
    // The table lives until the function returns, so it outlasts every Put call and the close
    // below.
    const std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> table(
        GifMakeMapObject(256, colours.data()), GifFreeMapObject);
    // Marks the file GIF89a, the version that graphic control extensions belong to.
    EGifSetGifVersion(gif, true);
    // Colour resolution 8 and background index 0; the screen holds the table only when the image
    // does not carry its own.
    bool written = EGifPutScreenDesc(gif, layout.screen_width, layout.screen_height, 8, 0,
                                     layout.local_table ? nullptr : table.get()) == GIF_OK;
    if (written && layout.transparent >= 0) {
        // The fields are disposal, user input, a delay of 0 and the transparent index; a
        // transparent of -1 leaves the block out.
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, layout.transparent};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        written = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK;
    }
    // The && chain stops at the first failure, so gif->Error still holds that failure's code when
    // it is read at the end.
    written = written && EGifPutImageDesc(gif, layout.left, layout.top, layout.width, layout.height,
                                          layout.interlaced,
                                          layout.local_table ? table.get() : nullptr) == GIF_OK;
    // Interlaced rows are stored every eighth from 0, every eighth from 4, every fourth from 2,
    // every second from 1.
    const std::vector<std::pair<int, int>> passes =
        layout.interlaced ? std::vector<std::pair<int, int>>{{0, 8}, {4, 8}, {2, 4}, {1, 2}}
                          : std::vector<std::pair<int, int>>{{0, 1}};
    // With a height of 10 and interlacing, rows are written in the order 0, 8, 4, 2, 6, 1, 3, 5,
    // 7, 9. Each row is computed from its true y, so interlacing changes only the order in the
    // file.
    std::vector<GifPixelType> row(static_cast<size_t>(layout.width));
    for (const auto& [first, step] : passes) {
        for (int y = first; written && y < layout.height; y += step) {
            for (int x = 0; x < layout.width; ++x) {
                // Pixel (2, 3) gets (10 + 33) % 256 = 43.
                row[static_cast<size_t>(x)] = static_cast<GifPixelType>((x * 5 + y * 11) % 256);
            }
            written = EGifPutLine(gif, row.data(), layout.width) == GIF_OK;
        }
    }
    // The second image, one pixel at the screen's corner, carries the table as its own and uses
    // index 200.
    GifPixelType last = 200;
    written = written && EGifPutImageDesc(gif, 0, 0, 1, 1, false, table.get()) == GIF_OK &&
              EGifPutLine(gif, &last, 1) == GIF_OK;
    if (!written) {
        error = GifErrorString(gif->Error);
    }
    // A close failure is reported only when every earlier step succeeded, so the first reason is
    // the one kept.
    if (EGifCloseFile(gif, &code) != GIF_OK && written) {
        error = GifErrorString(code);
        written = false;
    }
    return written;
}

std::vector<uint8_t> EncodedWebp(const std::vector<uint8_t>& rgba, int width, int height,
                                 bool lossless) {
    WebPConfig config;
    WebPPicture picture;
    WebPMemoryWriter writer;
    // Any refusal, here or in encoding, yields an empty vector, which is how callers detect it.
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) {
        return {};
    }
    config.lossless = lossless ? 1 : 0;
    // In lossless mode libwebp reads quality as compression effort, not fidelity.
    config.quality = lossless ? 75 : 90;
    config.exact = 1;  // colours under alpha 0 kept
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    // The stride is width * 4, so `rgba` must hold tightly packed rows of width * height * 4
    // bytes.
    const bool encoded =
        WebPPictureImportRGBA(&picture, rgba.data(), width * 4) && WebPEncode(&config, &picture);
    // The picture is freed whether or not encoding worked, and the writer's buffer is copied
    // before it is cleared.
    WebPPictureFree(&picture);
    std::vector<uint8_t> bytes;
    if (encoded) {
        bytes.assign(writer.mem, writer.mem + writer.size);
    }
    WebPMemoryWriterClear(&writer);
    return bytes;
}

bool WriteAnimatedWebp(const std::string& path, int width, int height,
                       const std::vector<WebpFrame>& frames) {
    const std::unique_ptr<WebPMux, void (*)(WebPMux*)> mux(WebPMuxNew(), WebPMuxDelete);
    for (const WebpFrame& f : frames) {
        WebPMuxFrameInfo frame{};
        // The frame points into f's bitstream; copy_data 1 in the push makes the muxer keep its
        // own copy.
        frame.bitstream = {f.bitstream.data(), f.bitstream.size()};
        frame.x_offset = f.left;
        frame.y_offset = f.top;
        // Each frame is shown for 100 ms.
        frame.duration = 100;
        frame.id = WEBP_CHUNK_ANMF;
        frame.dispose_method = WEBP_MUX_DISPOSE_NONE;
        frame.blend_method = f.blend;
        if (WebPMuxPushFrame(mux.get(), &frame, 1) != WEBP_MUX_OK) {
            return false;
        }
    }
    // Background colour, then loop count.
    const WebPMuxAnimParams animation{0xff102030u, 0};
    WebPData assembled{};
    if (WebPMuxSetAnimationParams(mux.get(), &animation) != WEBP_MUX_OK ||
        WebPMuxSetCanvasSize(mux.get(), width, height) != WEBP_MUX_OK ||
        WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK) {
        return false;
    }
    // The file is opened only after assembly succeeds, so a muxer refusal leaves no file behind.
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(assembled.bytes),
               static_cast<std::streamsize>(assembled.size));
    WebPDataClear(&assembled);
    return static_cast<bool>(file.flush());
}

}  // namespace test_files
