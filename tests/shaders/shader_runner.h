// Draws one fragment source over a float render target and reads the result back as floats,
// for checking GLSL functions and images on the GPU. Needs a current GL 3.3 context.
#pragma once

#include <glbinding/gl/types.h>

#include <array>
#include <string>
#include <vector>

namespace kavel_test {

using Rgba = std::array<float, 4>;

struct FloatImage {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;  // row 0 first

    const Rgba& At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// An RGBA32F texture, linear filtering, clamped to the edge. Texels are given as RGBA rows,
// row 0 first.
class FloatTexture {
  public:
    FloatTexture(int width, int height, const std::vector<Rgba>& texels);
    ~FloatTexture();
    FloatTexture(const FloatTexture&) = delete;
    FloatTexture& operator=(const FloatTexture&) = delete;

    gl::GLuint name() const { return name_; }

  private:
    gl::GLuint name_ = 0;
};

// The layer-normalised coordinates that the target spans: out_uvs runs from origin to
// origin + size across it, sampled at pixel centres.
struct UvRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 1.0f;
    float height = 1.0f;
};

class ShaderRunner {
  public:
    // Links the fragment source with the module's quad vertex stage, which the runner feeds a
    // quad covering the whole target.
    // Throws std::runtime_error with the driver's log when it does not compile or link.
    explicit ShaderRunner(const std::string& fragment_source);
    ~ShaderRunner();
    ShaderRunner(const ShaderRunner&) = delete;
    ShaderRunner& operator=(const ShaderRunner&) = delete;

    gl::GLuint program() const { return program_; }
    bool HasUniform(const char* name) const;

    // Setting a uniform the program does not have throws: a misspelt name must not pass
    // silently.
    void Set(const char* name, int value);
    void Set(const char* name, float value);
    void Set(const char* name, float x, float y);

    // Binds the texture (nullptr: texture 0) to the unit; the sampler uniform is set
    // separately.
    void BindTexture(int unit, const FloatTexture* texture);

    FloatImage Render(int width, int height, UvRect uvs = {});

  private:
    gl::GLint Location(const char* name) const;

    gl::GLuint program_ = 0;
    gl::GLuint vertex_array_ = 0;
    gl::GLuint vertex_buffer_ = 0;
    std::array<gl::GLuint, 8> bound_textures_{};
};

}  // namespace kavel_test
