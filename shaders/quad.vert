#version 330

// Vertex stage of every pass: a quad in frame pixels, mapped to clip space by
// ModelviewProjection, with its texture coordinates passed on unchanged.

in vec4 Position;  // the buffer supplies x, y, z; w is 1
in vec2 UVs;

uniform mat4 ModelviewProjection;

out vec4 out_pos;
out vec2 out_uvs;

void main() {
    out_pos = ModelviewProjection * Position;
    out_uvs = UVs;
    gl_Position = out_pos;
}
