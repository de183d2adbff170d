#version 330

// Output conversion: premultiplied colour back to straight colour, channels in the host's
// order (alpha, red, green, blue), scaled so that 1.0 reads back as the host's full scale.

uniform sampler2D inputTexture;
uniform float multiplier16bit;

in vec2 out_uvs;
out vec4 colourOut;

void main() {
    vec4 t = texture(inputTexture, out_uvs);
    if (t.a < 0.01) {
        t = vec4(0.0);
    } else {
        t.rgb = t.rgb / t.a;
    }
    colourOut = vec4(t.a, t.r, t.g, t.b) / multiplier16bit;
}
