// The noise functions computed on the CPU, step by step as the shader's formulas state them,
// to check the GPU results against. Double precision except where the shader's 32-bit
// integer or float rounding is part of the result.
#pragma once

#include <array>
#include <functional>

namespace kavel_test::reference {

using Vec2 = std::array<double, 2>;
using Vec3 = std::array<double, 3>;

// Exact: the shader's hash is integer arithmetic modulo 2^32 on the truncated coordinates.
std::array<float, 3> Hash33(float x, float y, float z);

// The float dot product of the shader for inputs whose products are exact in float (zero or
// power-of-two scaled), then sin in double; fract of the product with the float multiplier.
double Rand(float x, float y);
Vec2 Hash2(float x, float y);

double Fluid(double x, double y, double evolution, double speed, Vec2 amplitude, int complexity);
double Simplex(Vec3 v);
double Fbm3(Vec3 v);
double Fbm5(Vec3 v);
// The Smoke kind; complexity is the program's uniform.
double Smoke(Vec2 uv, double evolution, int complexity);
double Perlin(Vec3 p);
double Worley(Vec3 uv, double freq);
// hash2 is passed in, so the arithmetic is checked apart from the sine-based hash.
double Voronoi(Vec2 x, double evolution, double w, const std::function<Vec2(Vec2)>& hash2);
double Isoline(double val, double lg, double ref, double pas, double thickness);

double Smoothstep(double edge0, double edge1, double x);

}  // namespace kavel_test::reference
