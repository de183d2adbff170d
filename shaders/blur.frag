#version 330

// Five-tap reduction of the double-size noise image: the centre and the four diagonal taps,
// weighted equally. With px one source texel, every tap falls on a texel corner and is the
// mean of a 2 x 2 block of source texels.

uniform sampler2D inputTexture;
uniform vec2 px;

in vec2 out_uvs;
out vec4 colourOut;

void main() {
    vec2 p = out_uvs;
    colourOut = (texture(inputTexture, p) +
                 texture(inputTexture, vec2(p.x + px.x, p.y + px.y)) +
                 texture(inputTexture, vec2(p.x - px.x, p.y + px.y)) +
                 texture(inputTexture, vec2(p.x + px.x, p.y - px.y)) +
                 texture(inputTexture, vec2(p.x - px.x, p.y - px.y))) /
                5.0;
}
