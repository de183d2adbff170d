#version 330

// Noise fragment stage of the noise pass: a height field from one of four noise kinds,
// optionally shaped by two layers, coloured and overdrawn with contour lines. Straight
// (not premultiplied) colour leaves through colourOut; the pass's blending premultiplies.
//
// A program may be built for fixed values of the switches that choose code paths: defines
// inserted after the #version line make them constants, and the compiler keeps only the code
// those values reach (llvmpipe runs every side of a branch on a uniform, masked). Without
// defines this is the general program, every switch a uniform. The arithmetic is the same, and
// so is every value drawn; only a NaN's sign may differ from one program to another.
//   NOISE_TYPE k, LINES_ALPHA_NOISE_TYPE k   a noise kind, 1 to 4
//   LINES_VISIBLE 0 or 1                     whether the contour lines are drawn
//   LOOP_EVOLUTION 0                         the main noise's evolution loop is off
//   LINES_ALPHA_NOISE_LOOP_EVOLUTION 0       the alpha noise's evolution loop is off
//   ONE_ALPHA_NOISE                          alphaRandomize is 0: every line's alpha-noise
//                                            shift is +-0, so all lines share one alpha noise
//   COLORIZE_MODE m, LINES_BLEND_MODE m      the colouring and the lines' blend mode
//   NOISE_VISIBLE v, USE_LAYER1 0, USE_LAYER2 0, USE_LAYER3 0, NOISE_BOTTOM_CROPPING 0,
//   NOISE_TOP_CROPPING 0, LINES_BOTTOM_CROPPING 0, LINES_TOP_CROPPING 0
//                                            the value of that int uniform

in vec2 out_uvs;
out vec4 colourOut;

// Height
uniform int noiseType;
uniform float evolution;
uniform int loopEvolution;
uniform int complexity;
uniform float fluidSpeed;
uniform vec2 scale;
uniform float offsetX;
uniform float offsetY;
uniform float noiseContrast;
uniform float noiseBrightness;

// Layers: 1 multiplies the height, 2 adds to it, 3 is a colour source. Layer textures keep
// the host's channel order (alpha, red, green, blue) and are read through .gbar.
uniform int useLayer1;
uniform int useLayer2;
uniform int useLayer3;
uniform sampler2D inputTexture1;
uniform sampler2D inputTexture2;
uniform sampler2D inputTexture3;
uniform float multiplier16bit;
uniform float layer1Mult;
uniform float layer2Mult;
uniform int layer1LightnessInvert;
uniform int layer1AlphaInvert;
uniform int layer2LightnessInvert;
uniform int layer2AlphaInvert;
uniform float alphaThreshold;

// Cuts of the noise
uniform int noiseBottomCroppingEnabled;
uniform float noiseBottomCroppingThreshold;
uniform float noiseBottomCroppingFeather;
uniform int noiseTopCroppingEnabled;
uniform float noiseTopCroppingThreshold;
uniform float noiseTopCroppingFeather;

// Colouring
uniform int noiseVisible;
uniform int colorizeMode;
uniform float noiseGradientOffset;
uniform float noiseGradientScale;
uniform float noiseGradientScaleBase;
uniform int noiseGradientLoop;
uniform float gradientRandomizeAmplitude;
uniform float gradientRandomizeFrequency;
uniform float randomSeed;
uniform float reflectionScale;
uniform sampler2D noiseGradientTexture;

// Contour lines
uniform float linesVisible;
uniform int linesBottomCroppingEnabled;
uniform float linesBottomCroppingThreshold;
uniform float linesBottomCroppingFeather;
uniform int linesTopCroppingEnabled;
uniform float linesTopCroppingThreshold;
uniform float linesTopCroppingFeather;
uniform float linesOffset;
uniform int linesLoop;
uniform int linesCount;
uniform float linesWidth;
uniform float linesAlpha;
uniform float linesGradientOffset;
uniform float linesGradientScale;
uniform float linesGradientScaleBase;
uniform int linesGradientLoop;
uniform float linesRandomize;
uniform float widthRandomize;
uniform float gradientRandomize;
uniform float alphaRandomize;
uniform int linesAlphaNoiseType;
uniform float linesAlphaNoiseEvolution;
uniform int linesAlphaNoiseLoopEvolution;
uniform vec2 linesAlphaNoiseScale;
uniform vec2 linesAlphaNoiseOffset;
uniform float linesAlphaNoiseSpeed;
uniform int linesAlphaNoiseComplexity;
uniform float linesAlphaThreshold;
uniform sampler2D linesGradientTexture;
uniform int linesBlendMode;

#ifndef NOISE_TYPE
#define NOISE_TYPE noiseType
#endif
#ifndef LOOP_EVOLUTION
#define LOOP_EVOLUTION loopEvolution
#endif
#ifdef LINES_VISIBLE
#define DRAW_LINES (LINES_VISIBLE == 1)
#else
#define DRAW_LINES (linesVisible == 1.0)
#endif
#ifndef LINES_ALPHA_NOISE_TYPE
#define LINES_ALPHA_NOISE_TYPE linesAlphaNoiseType
#endif
#ifndef LINES_ALPHA_NOISE_LOOP_EVOLUTION
#define LINES_ALPHA_NOISE_LOOP_EVOLUTION linesAlphaNoiseLoopEvolution
#endif
#ifndef NOISE_VISIBLE
#define NOISE_VISIBLE noiseVisible
#endif
#ifndef COLORIZE_MODE
#define COLORIZE_MODE colorizeMode
#endif
#ifndef LINES_BLEND_MODE
#define LINES_BLEND_MODE linesBlendMode
#endif
#ifndef USE_LAYER1
#define USE_LAYER1 useLayer1
#endif
#ifndef USE_LAYER2
#define USE_LAYER2 useLayer2
#endif
#ifndef USE_LAYER3
#define USE_LAYER3 useLayer3
#endif
#ifndef NOISE_BOTTOM_CROPPING
#define NOISE_BOTTOM_CROPPING noiseBottomCroppingEnabled
#endif
#ifndef NOISE_TOP_CROPPING
#define NOISE_TOP_CROPPING noiseTopCroppingEnabled
#endif
#ifndef LINES_BOTTOM_CROPPING
#define LINES_BOTTOM_CROPPING linesBottomCroppingEnabled
#endif
#ifndef LINES_TOP_CROPPING
#define LINES_TOP_CROPPING linesTopCroppingEnabled
#endif

const int colorizeModeGradient = 1;
const int colorizeModeGradientFromLayer = 2;
const int colorizeModeReflectionFromLayer = 3;

// ---------------------------------------------------------------------------------------
// Random and hash functions

float rand(vec2 n) {
    return fract(sin(dot(n, vec2(12.9898, 4.1414))) * 43758.5453);
}

vec2 hash2(vec2 p) {
    vec2 q = vec2(dot(p, vec2(127.1, 311.7)), dot(p, vec2(269.5, 183.3)));
    return fract(sin(q) * 43758.5453);
}

const uint UI0 = 1597334673U;
const uint UI1 = 3812015801U;
const uvec3 UI3 = uvec3(UI0, UI1, 2798796415U);
const float UIF = (1.0 / float(0xffffffffU));

// Integer hash: exact 32-bit arithmetic on the truncated coordinates, result in [-1, 1].
vec3 hash33(vec3 p) {
    uvec3 q = uvec3(ivec3(p)) * UI3;
    q = (q.x ^ q.y ^ q.z) * UI3;
    return -1.0 + 2.0 * vec3(q) * UIF;
}

// smoothstep, also defined when the edges meet (a cut's feather of 0): then a hard step that is
// 1 only above the edge. GLSL leaves smoothstep undefined for edge0 >= edge1; this is the value
// llvmpipe gives there (0 / 0 clamped to 0 at the edge itself), now on every driver.
float softStep(float edge0, float edge1, float x) {
    return edge1 > edge0 ? smoothstep(edge0, edge1, x) : (x > edge0 ? 1.0 : 0.0);
}

// ---------------------------------------------------------------------------------------
// Noise kind 1: Fluid, an iterated sine warp of the point

float fliud_noise(vec2 p, float evolution, float fluidSpeed, vec2 scale, int complexity) {
    for (int i = 1; i < complexity; i++) {
        float fi = float(i);
        vec2 np;
        np.x = p.x + evolution * 0.001 +
               (scale.x / fi) * sin(fi * p.y + evolution * fluidSpeed + 0.3 * fi) + 0.5;
        np.y = p.y + evolution * 0.001 +
               (scale.y / fi) * sin(fi * p.x + evolution * fluidSpeed + 0.3 * (fi + 10.0)) - 0.5;
        p = np;
    }
    return sin(1.6 * p.x) * sin(1.6 * p.y) / 2.0 + 0.5;
}

// ---------------------------------------------------------------------------------------
// Noise kind 2: smooth Voronoi, polynomial smooth minimum of width w

float voronoi(vec2 x, float evolution, float w) {
    vec2 n = floor(x);
    vec2 f = fract(x);
    float md = 8.0;
    float mc = 0.0;
    for (int j = -2; j <= 2; j++) {
        for (int i = -2; i <= 2; i++) {
            vec2 g = vec2(float(i), float(j));
            vec2 o = hash2(n + g);
            o = 0.5 + 0.5 * sin(evolution + 6.2831 * o);
            float d = length(g - f + o);
            float h = smoothstep(0.0, 1.0, 0.5 + 0.5 * (md - d) / w);
            float k = h * (1.0 - h) * w / (1.0 + 3.0 * w);
            md = mix(md, d, h) - k;
            mc = mix(mc, 1.0, h) - k;
        }
    }
    return mc * (1.0 - 0.8 * md);
}

// ---------------------------------------------------------------------------------------
// 3D simplex noise, permutation-polynomial formulation

vec3 mod289(vec3 x) {
    return x - floor(x * (1.0 / 289.0)) * 289.0;
}

vec4 mod289(vec4 x) {
    return x - floor(x * (1.0 / 289.0)) * 289.0;
}

vec4 permute(vec4 x) {
    return mod289((x * 34.0 + 1.0) * x);
}

vec4 taylorInvSqrt(vec4 r) {
    return 1.79284291400159 - 0.85373472095314 * r;
}

float simplex(vec3 v) {
    const vec2 C = vec2(1.0 / 6.0, 1.0 / 3.0);

    // First corner
    vec3 i = floor(v + dot(v, C.yyy));
    vec3 x0 = v - i + dot(i, C.xxx);

    // Other corners
    vec3 g = step(x0.yzx, x0.xyz);
    vec3 l = 1.0 - g;
    vec3 i1 = min(g, l.zxy);
    vec3 i2 = max(g, l.zxy);
    vec3 x1 = x0 - i1 + C.xxx;
    vec3 x2 = x0 - i2 + C.yyy;
    vec3 x3 = x0 - 0.5;

    // Permutations
    i = mod289(i);
    vec4 p = permute(permute(permute(i.z + vec4(0.0, i1.z, i2.z, 1.0)) + i.y +
                             vec4(0.0, i1.y, i2.y, 1.0)) +
                     i.x + vec4(0.0, i1.x, i2.x, 1.0));

    // Gradients: 7 x 7 points over a square, mapped onto an octahedron
    float n_ = 0.142857142857;
    vec3 ns = vec3(2.0 * n_, 0.5 * n_ - 1.0, n_);
    vec4 j = p - 49.0 * floor(p * ns.z * ns.z);
    vec4 x_ = floor(j * ns.z);
    vec4 y_ = floor(j - 7.0 * x_);
    vec4 gx = x_ * ns.x + ns.yyyy;
    vec4 gy = y_ * ns.x + ns.yyyy;
    vec4 h = 1.0 - abs(gx) - abs(gy);

    vec4 b0 = vec4(gx.xy, gy.xy);
    vec4 b1 = vec4(gx.zw, gy.zw);
    vec4 s0 = floor(b0) * 2.0 + 1.0;
    vec4 s1 = floor(b1) * 2.0 + 1.0;
    vec4 sh = -step(h, vec4(0.0));
    vec4 a0 = b0.xzyw + s0.xzyw * sh.xxyy;
    vec4 a1 = b1.xzyw + s1.xzyw * sh.zzww;

    vec3 g0 = vec3(a0.xy, h.x);
    vec3 g1 = vec3(a0.zw, h.y);
    vec3 g2 = vec3(a1.xy, h.z);
    vec3 g3 = vec3(a1.zw, h.w);
    vec4 norm = taylorInvSqrt(vec4(dot(g0, g0), dot(g1, g1), dot(g2, g2), dot(g3, g3)));
    g0 *= norm.x;
    g1 *= norm.y;
    g2 *= norm.z;
    g3 *= norm.w;

    // Radial falloff and mix of the four corners
    vec4 m = max(0.6 - vec4(dot(x0, x0), dot(x1, x1), dot(x2, x2), dot(x3, x3)), 0.0);
    m = m * m;
    return 42.0 * dot(m * m, vec4(dot(g0, x0), dot(g1, x1), dot(g2, x2), dot(g3, x3)));
}

float fbm3(vec3 v) {
    return (simplex(v) + simplex(2.0 * v) / 2.0 + simplex(4.0 * v) / 4.0) /
           (1.0 + 1.0 / 2.0 + 1.0 / 4.0);
}

float fbm5(vec3 v) {
    return (simplex(v) + simplex(2.0 * v) / 2.0 + simplex(4.0 * v) / 4.0 +
            simplex(8.0 * v) / 8.0 + simplex(16.0 * v) / 16.0) /
           (1.0 + 1.0 / 2.0 + 1.0 / 4.0 + 1.0 / 8.0 + 1.0 / 16.0);
}

// ---------------------------------------------------------------------------------------
// Noise kind 3: Smoke, a swirl of simplex fractal noise; detail from the uniform complexity

float getSmokeNoise(vec2 uv, float evolution) {
    float s = 1.0 + float(complexity) * 0.1;
    int steps = int(floor(s));
    float stepValue = 1.0 / s;
    vec3 v = vec3(uv, evolution);
    // A do-while: a for loop costs llvmpipe one more, fully masked, pass of its body.
    if (steps > 0) {
        int k = 0;
        do {
            vec2 warp = vec2(fbm3(v), fbm3(vec3(v.xy, v.z + 1000.0)));
            v.xy = v.xy + warp * stepValue;
            k++;
        } while (k < steps);
    }
    float t = fbm5(v) / 2.0 + 0.5;
    return t * t * t * t * 2.0;
}

// ---------------------------------------------------------------------------------------
// Noise kind 4: Worley, inverted tileable cellular noise; detail from the uniform complexity

float worleyNoise(vec3 uv, float freq) {
    vec3 id = floor(uv);
    vec3 p = fract(uv);
    float minDist = 10000.0;
    for (int x = -1; x <= 1; x++) {
        for (int y = -1; y <= 1; y++) {
            for (int z = -1; z <= 1; z++) {
                vec3 offset = vec3(float(x), float(y), float(z));
                vec3 h = hash33(mod(id + offset, vec3(freq))) * 0.5 + 0.5 + offset;
                vec3 d = p - h;
                minDist = min(minDist, dot(d, d));
            }
        }
    }
    return 1.0 - minDist;
}

float worleyFbm(vec2 uv, float evolution) {
    float f = float(complexity);
    vec3 p = vec3(uv, evolution);
    return worleyNoise(p * f, f) * 0.625 + worleyNoise(p * f * 2.0, f * 2.0) * 0.25 +
           worleyNoise(p * f * 4.0, f * 4.0) * 0.125;
}

// ---------------------------------------------------------------------------------------
// Kind dispatch and evolution loop

float noiseByType(vec2 p, int noiseType, float evolution, vec2 scale, vec2 offset, float speed,
                  int complexity) {
    vec2 q = p * scale + offset;
    if (noiseType == 1) {
        return fliud_noise(q, evolution, speed, vec2(1.0), complexity);
    }
    if (noiseType == 2) {
        return voronoi(6.0 * q, evolution * speed, float(complexity) / 100.0);
    }
    if (noiseType == 3) {
        return getSmokeNoise(q, evolution * speed * 0.1);
    }
    if (noiseType == 4) {
        return worleyFbm(q, evolution * speed * 0.1);
    }
    return 0.0;
}

// With the loop on, the value at phase t of a 360-degree period blends the kind at t and at
// t - 1 periods, so the ends of a period meet without a jump.
// The kinds are evaluated in a loop rather than at two call sites: every call site inlines all
// four kinds, and a few copies already take the shader compiler minutes (llvmpipe).
float noiseWithLoop(vec2 p, int noiseType, float evolution, int loopEvolution, vec2 scale,
                    vec2 offset, float speed, int complexity) {
    bool looping = loopEvolution == 1;
    float phase = 0.0;
    if (looping) {
        float e = evolution / 360.0;
        phase = e - floor(e);
    }
    float values[2] = float[2](0.0, 0.0);
    int count = looping ? 2 : 1;
    // A do-while, as count is at least 1: a for loop costs llvmpipe one more, fully masked,
    // pass of its body.
    int n = 0;
    do {
        float e = looping ? (phase - float(n)) * 360.0 : evolution;
        values[n] = noiseByType(p, noiseType, e, scale, offset, speed, complexity);
        n++;
    } while (n < count);
    return looping ? mix(values[0], values[1], phase) : values[0];
}

// ---------------------------------------------------------------------------------------
// Height and noise alpha

vec4 layerSample(sampler2D layer, vec2 uv, int lightnessInvert, int alphaInvert) {
    vec4 t = texture(layer, uv).gbar * multiplier16bit;
    if (lightnessInvert == 1) {
        t.rgb = 1.0 - t.rgb;
    }
    if (alphaInvert == 1) {
        t.a = 1.0 - t.a;
    }
    return t;
}

vec2 getHeight(vec2 uv) {
    float a = 1.0;
    float height = (noiseContrast / 100.0) *
                   noiseWithLoop(uv, NOISE_TYPE, evolution, LOOP_EVOLUTION, scale,
                                 vec2(offsetX, offsetY), fluidSpeed, complexity);
    if (USE_LAYER1 == 1) {
        vec4 t = layerSample(inputTexture1, out_uvs, layer1LightnessInvert, layer1AlphaInvert);
        height = height * (layer1Mult * ((t.r + t.g + t.b) / 3.0) * t.a);
        if (t.a < alphaThreshold) {
            a = 0.0;
        }
    }
    if (USE_LAYER2 == 1) {
        vec4 t = layerSample(inputTexture2, out_uvs, layer2LightnessInvert, layer2AlphaInvert);
        height = height + layer2Mult * ((t.r + t.g + t.b) / 3.0) * t.a;
    }
    height = height + noiseBrightness / 100.0;
    if (NOISE_BOTTOM_CROPPING == 1) {
        a = a * softStep(noiseBottomCroppingThreshold,
                         noiseBottomCroppingThreshold + noiseBottomCroppingFeather, height);
    }
    if (NOISE_TOP_CROPPING == 1) {
        a = a * (1.0 - softStep(noiseTopCroppingThreshold - noiseTopCroppingFeather,
                                noiseTopCroppingThreshold, height));
    }
    return vec2(height, a);
}

// ---------------------------------------------------------------------------------------
// Contour lines and colouring

// 0 on the contour through ref + k * pas, 1 away from it. lg converts the distance in val into
// pixels; where val is flat (lg 0) only a value exactly on a level counts as on the line (the
// plain quotient would be 0 / 0 there, which GLSL leaves undefined).
float isoline(float val, float lg, float ref, float pas, float thickness) {
    float d = abs(mod(val - ref + pas * 0.5, pas) - pas * 0.5);
    float dist = d == 0.0 ? 0.0 : (lg > 0.0 ? d / lg : 1e30);
    float v = dist - 0.5 * thickness;
    return smoothstep(0.2, 0.8, v);
}

float perlinNoise(vec3 p) {
    vec3 pi = floor(p);
    vec3 pf = p - pi;
    vec3 w = pf * pf * (3.0 - 2.0 * pf);
    float v000 = dot(pf - vec3(0.0, 0.0, 0.0), hash33(pi + vec3(0.0, 0.0, 0.0)));
    float v100 = dot(pf - vec3(1.0, 0.0, 0.0), hash33(pi + vec3(1.0, 0.0, 0.0)));
    float v001 = dot(pf - vec3(0.0, 0.0, 1.0), hash33(pi + vec3(0.0, 0.0, 1.0)));
    float v101 = dot(pf - vec3(1.0, 0.0, 1.0), hash33(pi + vec3(1.0, 0.0, 1.0)));
    float v010 = dot(pf - vec3(0.0, 1.0, 0.0), hash33(pi + vec3(0.0, 1.0, 0.0)));
    float v110 = dot(pf - vec3(1.0, 1.0, 0.0), hash33(pi + vec3(1.0, 1.0, 0.0)));
    float v011 = dot(pf - vec3(0.0, 1.0, 1.0), hash33(pi + vec3(0.0, 1.0, 1.0)));
    float v111 = dot(pf - vec3(1.0, 1.0, 1.0), hash33(pi + vec3(1.0, 1.0, 1.0)));
    return mix(mix(mix(v000, v100, w.x), mix(v001, v101, w.x), w.z),
               mix(mix(v010, v110, w.x), mix(v011, v111, w.x), w.z), w.y);
}

void main() {
    vec3 col = vec3(0.0);
    float a = 0.0;
    vec2 p = out_uvs;

    vec2 heightAndAlpha = getHeight(p);
    float height = heightAndAlpha.x;

    if (NOISE_VISIBLE == 1) {
        a = heightAndAlpha.y;
        float g = height + noiseGradientOffset;
        g = (g - noiseGradientScaleBase) * noiseGradientScale + noiseGradientScaleBase;
        if (noiseGradientLoop == 1) {
            g = fract(fract(g) + 1.0);
        }
        g = g + perlinNoise(vec3(g * gradientRandomizeFrequency * 10.0, randomSeed + 5.0, 0.0)) *
                    2.0 * gradientRandomizeAmplitude;

        if (COLORIZE_MODE == colorizeModeGradient) {
            col = texture(noiseGradientTexture, vec2(g, 0.5)).rgb;
        } else if (COLORIZE_MODE == colorizeModeGradientFromLayer) {
            vec4 t = texture(inputTexture3, vec2(g, 0.5)).gbar * multiplier16bit;
            col = t.rgb;
            a = a * t.a;
        } else if (COLORIZE_MODE == colorizeModeReflectionFromLayer) {
            vec3 n = 0.5 - 0.5 * normalize(vec3(dFdx(height) * reflectionScale,
                                                dFdy(height) * reflectionScale, 0.01));
            if (USE_LAYER3 == 0) {
                col = n;
            } else {
                vec4 t = texture(inputTexture3, n.xy).gbar * multiplier16bit;
                col = t.rgb;
                a = a * t.a;
            }
        }
    }

    if (DRAW_LINES) {
        float cut = 1.0;
        if (LINES_BOTTOM_CROPPING == 1) {
            cut = cut * softStep(linesBottomCroppingThreshold,
                                 linesBottomCroppingThreshold + linesBottomCroppingFeather, height);
        }
        if (LINES_TOP_CROPPING == 1) {
            cut = cut * (1.0 - softStep(linesTopCroppingThreshold - linesTopCroppingFeather,
                                        linesTopCroppingThreshold, height));
        }

        float lineHeight = height + linesOffset;
        if (linesLoop == 0) {
            lineHeight = clamp(lineHeight, 0.0, 1.0);
        }
        float lg = 2.0 * length(vec2(dFdx(lineHeight), dFdy(lineHeight)));
        float div = float(linesCount + 1);

#ifdef ONE_ALPHA_NOISE
        // A shift of +-0 leaves the evolution and the offset as they are.
        float sharedAlphaNoise =
            noiseWithLoop(p, LINES_ALPHA_NOISE_TYPE, linesAlphaNoiseEvolution,
                          LINES_ALPHA_NOISE_LOOP_EVOLUTION, linesAlphaNoiseScale,
                          linesAlphaNoiseOffset, linesAlphaNoiseSpeed, linesAlphaNoiseComplexity);
#endif

        // A do-while with the for loop's guard: a for loop costs llvmpipe one more, fully
        // masked, pass of its body.
        if (1 <= linesCount) {
            int i = 1;
            do {
                float k = float(i);
                float level = k / div;
                float gp = level + linesGradientOffset;
                gp = (gp - linesGradientScaleBase) * linesGradientScale + linesGradientScaleBase;
                level = level + (rand(vec2(k, randomSeed)) - 0.5) * linesRandomize / div;
                gp = gp + (rand(vec2(k, randomSeed + 1.0)) - 0.5) * gradientRandomize / div;
                if (linesGradientLoop == 1) {
                    gp = fract(fract(gp) + 1.0);
                }
                float width =
                    linesWidth + rand(vec2(k, randomSeed + 2.0)) * widthRandomize * linesWidth;
                float onLine = 1.0 - isoline(lineHeight, lg, level, 1.0, width);
                float lineAlpha = linesAlpha * cut * clamp(onLine, 0.0, 1.0);

#ifdef ONE_ALPHA_NOISE
                float an = sharedAlphaNoise;
#else
                // Each line's alpha noise runs at its own evolution and is shifted diagonally,
                // the direction turning a quarter with every line.
                float r = 360.0 * (rand(vec2(k, randomSeed * 3.0)) - 0.5) * alphaRandomize / div;
                float sx = 1.0 - 2.0 * floor(mod(k * 0.5, 2.0));
                float sy = 1.0 - 2.0 * floor(mod(k * 0.5 + 0.5, 2.0));
                float an = noiseWithLoop(p, LINES_ALPHA_NOISE_TYPE, linesAlphaNoiseEvolution + r,
                                         LINES_ALPHA_NOISE_LOOP_EVOLUTION, linesAlphaNoiseScale,
                                         linesAlphaNoiseOffset + vec2(sx * r, sy * r),
                                         linesAlphaNoiseSpeed, linesAlphaNoiseComplexity);
#endif
                lineAlpha = lineAlpha * step(linesAlphaThreshold, an);

                vec3 lc = texture(linesGradientTexture, vec2(gp, 0.5)).rgb;
                if (LINES_BLEND_MODE == 1) {
                    float ra = lineAlpha + a * (1.0 - lineAlpha);
                    vec3 mixed = lc * lineAlpha + col * a * (1.0 - lineAlpha);
                    col = ra != 0.0 ? clamp(mixed / ra, 0.0, 1.0) : vec3(0.0);
                    a = ra;
                } else if (LINES_BLEND_MODE == 2) {
                    col = clamp(col + lineAlpha * lc, 0.0, 1.0);
                    a = clamp(a + lineAlpha, 0.0, 1.0);
                } else if (LINES_BLEND_MODE == 3) {
                    col = (1.0 - lineAlpha) * col + lineAlpha * col * lc;
                    a = (1.0 - lineAlpha) * a + lineAlpha;
                }
                i++;
            } while (i <= linesCount);
        }
    }

    colourOut = vec4(col, a);
}
