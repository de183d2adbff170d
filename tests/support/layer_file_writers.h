// GIF and WebP files of chosen structure, which OpenImageIO's writers do not make: a first image
// at an offset on a larger screen, interlaced, with a local colour table or a transparent colour;
// WebP animations whose first frame lies at an offset on its canvas.
#pragma once

#include <webp/mux.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test_files {

// Where a GIF's first image lies on its screen, and how it is stored.
struct GifLayout {
    int screen_width = 0;
    int screen_height = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool interlaced = false;
    bool local_table = false;  // its own colour table, rather than the screen's
    int transparent = -1;      // the colour index a graphic control block makes transparent
};

// Colour index (x * 5 + y * 11) % 256 at pixel x,y of the first image; colour i of the table is
// (i * 7, i * 13, 255 - i) modulo 256. A second image of one pixel follows it. False, with the
// reason in `error`, where giflib refuses.
bool WriteGif(const std::string& path, const GifLayout& layout, std::string& error);

// A WebP bitstream of straight `rgba` pixels: lossless keeping the colours of transparent pixels,
// or lossy at quality 90. Empty where libwebp refuses.
std::vector<uint8_t> EncodedWebp(const std::vector<uint8_t>& rgba, int width, int height,
                                 bool lossless);

struct WebpFrame {
    std::vector<uint8_t> bitstream;  // of EncodedWebp
    int left = 0;                    // even, as WebP stores offsets
    int top = 0;
    WebPMuxAnimBlend blend = WEBP_MUX_NO_BLEND;
};

// An animation of `frames` on a canvas of `width` by `height`. False where libwebp's muxer
// refuses.
bool WriteAnimatedWebp(const std::string& path, int width, int height,
                       const std::vector<WebpFrame>& frames);

}  // namespace test_files
