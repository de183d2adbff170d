// What a render does with the GL layer, reduced to a test: take the thread's render data, open
// it on the thread's first render, make it current, and draw a flat colour into a frame buffer
// object that is read back.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "gl/gl_base.h"

namespace kavel_gl_test {

using Colour = std::array<float, 4>;

struct RenderOutcome {
    std::shared_ptr<AESDK_OpenGL::AESDK_OpenGL_EffectRenderData> data;
    std::int32_t threadIndex = -1;
    bool opened = false;   // this render opened the data
    bool frameOk = false;  // every pixel read back had the colour
};

// One frame on the calling thread, inside a SavedWglContext; the data's objects are made on its
// first frame. Throws what opening throws.
RenderOutcome RenderFrame(const Colour& colour);

// Draws the colour into the data's target (made on first use) in its current context and
// answers whether every pixel read back has it.
bool DrawAndCheck(AESDK_OpenGL::AESDK_OpenGL_EffectRenderData& data, const Colour& colour);

// A distinct colour for a number, exactly representable in every channel.
Colour ColourFor(int number);

}  // namespace kavel_gl_test
