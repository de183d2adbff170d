/*
 * CPU versions of the noise shader's functions, for tests to compare GPU output against. Small
 * helpers mirror GLSL's fract, mix and dot. The hashes reproduce the shader's integer and float
 * rounding. Simplex feeds Fbm3 and Fbm5, which in turn drive Smoke. Hash33 supplies the gradients
 * of Perlin and the feature points of Worley. Voronoi takes its hash as a parameter, and Isoline
 * and Smoothstep stand alone.
 */
#include "tests/shaders/reference_noise.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kavel_test::reference {
namespace {

// Floors rather than truncates, as GLSL fract does: Fract(-0.25) is 0.75.
double Fract(double x) {
    return x - std::floor(x);
}
double Mix(double a, double b, double t) {
    return a * (1.0 - t) + b * t;
}
double Dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace

// Matches GLSL smoothstep: the position is clamped to 0..1, then eased with 3t² − 2t³.
// Smoothstep(0.2, 0.8, 0.5) gives t = 0.5 and a result of 0.5.
double Smoothstep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

std::array<float, 3> Hash33(float x, float y, float z) {
    constexpr uint32_t kUi0 = 1597334673u;
    constexpr uint32_t kUi1 = 3812015801u;
    constexpr uint32_t kUi2 = 2798796415u;
    // Truncates toward zero as an int32, then reinterprets the bits as uint32, so -1.7 becomes -1
    // and then 0xffffffff.
    const auto bits = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(v)); };
    // Unsigned products wrap modulo 2^32, as the shader's uint arithmetic does.
    const uint32_t k = (bits(x) * kUi0) ^ (bits(y) * kUi1) ^ (bits(z) * kUi2);
    const uint32_t q[3] = {k * kUi0, k * kUi1, k * kUi2};
    const float uif = 1.0f / static_cast<float>(0xffffffffu);  // 2^-32
    std::array<float, 3> result{};
    for (int i = 0; i < 3; ++i) {
        // Maps each 32-bit value from 0..2^32−1 to about −1..1. At the origin k is 0, so the
        // result is (−1, −1, −1).
        result[static_cast<size_t>(i)] = -1.0f + 2.0f * static_cast<float>(q[i]) * uif;
    }
    return result;
}

double Rand(float x, float y) {
    const float dot = x * 12.9898f + y * 4.1414f;
    // sin is taken in double and rounded back to float before the float multiply, so only the
    // final fract is done in double; Rand(0, 0) is 0.
    return Fract(static_cast<double>(static_cast<float>(std::sin(dot)) * 43758.5453f));
}

Vec2 Hash2(float x, float y) {
    const float d0 = x * 127.1f + y * 311.7f;
    const float d1 = x * 269.5f + y * 183.3f;
    return {Fract(static_cast<double>(static_cast<float>(std::sin(d0)) * 43758.5453f)),
            Fract(static_cast<double>(static_cast<float>(std::sin(d1)) * 43758.5453f))};
}

double Fluid(double x, double y, double evolution, double speed, Vec2 amplitude, int complexity) {
    // Runs complexity − 1 rounds, so a complexity of 1 or below skips the loop and returns the
    // plain product of sines.
    for (int i = 1; i < complexity; ++i) {
        const double fi = i;
        const double nx = x + evolution * 0.001 +
                          (amplitude[0] / fi) * std::sin(fi * y + evolution * speed + 0.3 * fi) +
                          0.5;
        const double ny =
            y + evolution * 0.001 +
            (amplitude[1] / fi) * std::sin(fi * x + evolution * speed + 0.3 * (fi + 10.0)) - 0.5;
        // Both new coordinates are computed from the old x and y; assigning x before computing ny
        // would feed the new x into it.
        x = nx;
        y = ny;
    }
    // The product of two sines lies in −1..1, so the result lies in 0..1.
    return std::sin(1.6 * x) * std::sin(1.6 * y) / 2.0 + 0.5;
}

// In float throughout: the permutation and gradient steps floor products of whole numbers with
// 1/289 and 1/7 approximations, and which side of a whole number they land on depends on the
// float rounding (in double, 49 k times the rounded 1/7 squared falls just below k).
double Simplex(Vec3 vd) {
    using V3 = std::array<float, 3>;
    const V3 v{static_cast<float>(vd[0]), static_cast<float>(vd[1]), static_cast<float>(vd[2])};
    const auto mod289 = [](float x) { return x - std::floor(x * (1.0f / 289.0f)) * 289.0f; };
    const auto permute = [&](float x) { return mod289((x * 34.0f + 1.0f) * x); };
    const auto dot = [](const V3& a, const V3& b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    const float c6 = 1.0f / 6.0f;
    const float c3 = 1.0f / 3.0f;

    // Skews the point by a third of its component sum so that floor finds its cell. t unskews the
    // cell origin back, which gives x0 as the offset from the first corner.
    const float s = dot(v, V3{c3, c3, c3});
    V3 i{std::floor(v[0] + s), std::floor(v[1] + s), std::floor(v[2] + s)};
    const float t = dot(i, V3{c6, c6, c6});
    const V3 x0{v[0] - i[0] + t, v[1] - i[1] + t, v[2] - i[2] + t};

    const auto step = [](float edge, float x) { return x < edge ? 0.0f : 1.0f; };
    // g compares the components pairwise, and lzxy is its complement rotated; their min and max
    // give i1 and i2, the steps to the second and third corners. For x0 = (0.5, 0.2, 0.1), g is
    // (1, 1, 0) and lzxy is (1, 0, 0), so i1 = (1, 0, 0) and i2 = (1, 1, 0).
    const V3 g{step(x0[1], x0[0]), step(x0[2], x0[1]), step(x0[0], x0[2])};
    const V3 lzxy{1.0f - g[2], 1.0f - g[0], 1.0f - g[1]};
    V3 i1{};
    V3 i2{};
    for (size_t k = 0; k < 3; ++k) {
        i1[k] = std::min(g[k], lzxy[k]);
        i2[k] = std::max(g[k], lzxy[k]);
    }
    std::array<V3, 4> x{};
    x[0] = x0;
    for (size_t k = 0; k < 3; ++k) {
        // Offsets from the other three corners: each further corner adds one more c6 of unskew, so
        // c3 is two of them and 0.5 is three.
        x[1][k] = x0[k] - i1[k] + c6;
        x[2][k] = x0[k] - i2[k] + c3;
        x[3][k] = x0[k] - 0.5f;
    }

    // The cell is wrapped only after the offsets are taken, because the offsets need the unwrapped
    // cell.
    for (float& component : i) {
        component = mod289(component);
    }
    const std::array<V3, 4> corner{V3{0, 0, 0}, i1, i2, V3{1, 1, 1}};
    const float n = 0.142857142857f;
    const V3 ns{2.0f * n, 0.5f * n - 1.0f, n};
    double result = 0.0;
    for (size_t k = 0; k < 4; ++k) {
        // Hashes z, then y, then x, each through permute, with the corner's step added to the cell
        // coordinate.
        float p = permute(i[2] + corner[k][2]);
        p = permute(p + i[1] + corner[k][1]);
        p = permute(p + i[0] + corner[k][0]);

        // ns[2] squared is about 1/49, so j is p modulo 49. xs and ys split j into a 7 by 7 grid,
        // and gx and gy spread that grid over about −1..1.
        const float j = p - 49.0f * std::floor(p * ns[2] * ns[2]);
        const float xs = std::floor(j * ns[2]);
        const float ys = std::floor(j - 7.0f * xs);
        const float gx = xs * ns[0] + ns[1];
        const float gy = ys * ns[0] + ns[1];
        const float h = 1.0f - std::abs(gx) - std::abs(gy);
        // Where h <= 0 the gradient folds onto the octahedron's lower half.
        const float sh = h <= 0.0f ? -1.0f : 0.0f;
        V3 grad{gx + (std::floor(gx) * 2.0f + 1.0f) * sh, gy + (std::floor(gy) * 2.0f + 1.0f) * sh,
                h};
        // The rescale stays in float, so the gradient carries the same rounding as in the shader.
        const float norm = 1.79284291400159f - 0.85373472095314f * dot(grad, grad);
        for (float& component : grad) {
            component *= norm;
        }
        // Corners at a squared distance of 0.6 or more add nothing. m is widened to double, so the
        // fourth power and the sum are done in double.
        const double m = std::max(0.6f - dot(x[k], x[k]), 0.0f);
        result += m * m * m * m * dot(grad, x[k]);
    }
    return 42.0 * result;
}

namespace {
Vec3 Scaled(const Vec3& v, double factor) {
    return {v[0] * factor, v[1] * factor, v[2] * factor};
}
}  // namespace

double Fbm3(Vec3 v) {
    // Octaves at frequencies 1, 2 and 4 with halving weights, divided by their sum of 1.75, so the
    // result is a weighted average of the three samples.
    return (Simplex(v) + Simplex(Scaled(v, 2)) / 2 + Simplex(Scaled(v, 4)) / 4) /
           (1.0 + 0.5 + 0.25);
}

// The same scheme with five octaves; the weights sum to 1.9375.
double Fbm5(Vec3 v) {
    return (Simplex(v) + Simplex(Scaled(v, 2)) / 2 + Simplex(Scaled(v, 4)) / 4 +
            Simplex(Scaled(v, 8)) / 8 + Simplex(Scaled(v, 16)) / 16) /
           (1.0 + 0.5 + 0.25 + 0.125 + 0.0625);
}

double Smoke(Vec2 uv, double evolution, int complexity) {
    // s is computed in float, as in the shader. Complexity 4 gives s of about 1.4, one step, and a
    // step weight of about 0.714.
    const float s = 1.0f + static_cast<float>(complexity) * 0.1f;
    const int steps = static_cast<int>(std::floor(s));
    const double step_value = 1.0 / s;
    Vec3 v{uv[0], uv[1], evolution};
    for (int k = 0; k < steps; ++k) {
        const double dx = Fbm3(v);
        // The second displacement samples the same noise at z + 1000, rounded to float as the
        // shader's vec3 holds it. Both displacements are taken before v moves.
        const double dy = Fbm3({v[0], v[1], static_cast<float>(v[2] + 1000.0)});
        v[0] += dx * step_value;
        v[1] += dy * step_value;
    }
    // A noise value of 0 gives t = 0.5 and a result of 0.0625 · 2 = 0.125.
    const double t = Fbm5(v) / 2.0 + 0.5;
    return t * t * t * t * 2.0;
}

double Perlin(Vec3 p) {
    const Vec3 pi{std::floor(p[0]), std::floor(p[1]), std::floor(p[2])};
    const Vec3 pf{p[0] - pi[0], p[1] - pi[1], p[2] - pi[2]};
    Vec3 w{};
    for (size_t k = 0; k < 3; ++k) {
        // Fade weights per axis are 3t² − 2t³; pf = 0.5 gives 0.5.
        w[k] = pf[k] * pf[k] * (3.0 - 2.0 * pf[k]);
    }
    // Each corner's gradient is Hash33 of its whole-number cell coordinates, dotted with the
    // offset from that corner.
    const auto corner = [&](double cx, double cy, double cz) {
        const auto g = Hash33(static_cast<float>(pi[0] + cx), static_cast<float>(pi[1] + cy),
                              static_cast<float>(pi[2] + cz));
        return Dot(Vec3{pf[0] - cx, pf[1] - cy, pf[2] - cz}, Vec3{g[0], g[1], g[2]});
    };
    // Blends along x, then along z within each y layer, then across y.
    const double y0 = Mix(Mix(corner(0, 0, 0), corner(1, 0, 0), w[0]),
                          Mix(corner(0, 0, 1), corner(1, 0, 1), w[0]), w[2]);
    const double y1 = Mix(Mix(corner(0, 1, 0), corner(1, 1, 0), w[0]),
                          Mix(corner(0, 1, 1), corner(1, 1, 1), w[0]), w[2]);
    return Mix(y0, y1, w[1]);
}

double Worley(Vec3 uv, double freq) {
    const Vec3 id{std::floor(uv[0]), std::floor(uv[1]), std::floor(uv[2])};
    const Vec3 p{uv[0] - id[0], uv[1] - id[1], uv[2] - id[2]};
    // Cell ids are taken modulo freq. With freq 4, cells 0 and 4 share a feature point, so the
    // pattern repeats every 4 units.
    const auto wrap = [freq](double v) { return v - freq * std::floor(v / freq); };
    // This starting value is larger than any squared distance in the 3×3×3 neighbourhood (at most
    // 12), so the first cell always replaces it.
    double min_dist = 10000.0;
    for (int ox = -1; ox <= 1; ++ox) {
        for (int oy = -1; oy <= 1; ++oy) {
            for (int oz = -1; oz <= 1; ++oz) {
                const auto hash = Hash33(static_cast<float>(wrap(id[0] + ox)),
                                         static_cast<float>(wrap(id[1] + oy)),
                                         static_cast<float>(wrap(id[2] + oz)));
                // The feature point lies in the cell's unit cube: hash components in −1..1 map to
                // 0..1.
                const Vec3 d{p[0] - (hash[0] * 0.5 + 0.5 + ox), p[1] - (hash[1] * 0.5 + 0.5 + oy),
                             p[2] - (hash[2] * 0.5 + 0.5 + oz)};
                // Works with squared distances, so the result is 1 minus the nearest squared
                // distance, not the distance itself.
                min_dist = std::min(min_dist, Dot(d, d));
            }
        }
    }
    return 1.0 - min_dist;
}

double Voronoi(Vec2 x, double evolution, double w, const std::function<Vec2(Vec2)>& hash2) {
    const Vec2 n{std::floor(x[0]), std::floor(x[1])};
    const Vec2 f{x[0] - n[0], x[1] - n[1]};
    double md = 8.0;
    double mc = 0.0;
    // Visits the 5 by 5 cells around x.
    for (int j = -2; j <= 2; ++j) {
        for (int i = -2; i <= 2; ++i) {
            Vec2 o = hash2({n[0] + i, n[1] + j});
            for (double& component : o) {
                // Each hash component becomes a phase (6.2831 is about 2π), so evolution moves the
                // point around its cell within 0..1.
                component = 0.5 + 0.5 * std::sin(evolution + 6.2831 * component);
            }
            const double d = std::hypot(i - f[0] + o[0], j - f[1] + o[1]);
            // A smooth minimum of width w: h is 1 when d is well below the current md and 0 when
            // well above, and k deepens the blend in between.
            const double h = Smoothstep(0.0, 1.0, 0.5 + 0.5 * (md - d) / w);
            const double k = h * (1.0 - h) * w / (1.0 + 3.0 * w);
            md = Mix(md, d, h) - k;
            // mc follows the same blend toward 1, with the same correction k.
            mc = Mix(mc, 1.0, h) - k;
        }
    }
    return mc * (1.0 - 0.8 * md);
}

double Isoline(double val, double lg, double ref, double pas, double thickness) {
    // Shifts by half a period so that lines sit at ref + n·pas. m is x modulo pas, which is
    // non-negative for a positive pas, so |m − pas/2| is the distance to the nearest line. At val
    // = ref, m is pas/2 and v is −thickness/2, so the result is 0 for any thickness ≥ 0.
    const double x = val - ref + pas * 0.5;
    const double m = x - pas * std::floor(x / pas);
    const double v = std::abs(m - pas * 0.5) / lg - 0.5 * thickness;
    return Smoothstep(0.2, 0.8, v);
}

}  // namespace kavel_test::reference
