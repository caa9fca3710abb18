/*
 * Plain value types for the scene's geometry: vectors, quaternions for rotation and 4×4 matrices,
 * computed inline with no shared state. Rotations are built from degrees by AngleAxis or Euler,
 * composed with * and applied to a vector with * as well; TRS packs a translation, a rotation and
 * a scale into one matrix. In a product of quaternions or matrices the right-hand factor applies
 * first. Normalizing a near-zero length or inverting a singular matrix gives zero or the identity
 * instead of dividing by almost nothing.
 */
#pragma once
// Vectors, rotations and matrices of the scene: x right, y up, z away from
// the camera (depth). Angles are in degrees where the API says so.

#include <algorithm>
#include <cmath>

namespace engine {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

struct Vector2 {
  float x = 0, y = 0;

  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

  static constexpr Vector2 zero() { return {0, 0}; }
  static constexpr Vector2 one() { return {1, 1}; }
  static constexpr Vector2 up() { return {0, 1}; }
  static constexpr Vector2 right() { return {1, 0}; }

  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) { return *this = *this + o; }
  Vector2& operator-=(Vector2 o) { return *this = *this - o; }
  Vector2& operator*=(float s) { return *this = *this * s; }
  // Exact comparison of each component: -0 equals 0, a NaN equals nothing, and values that differ
  // by rounding are unequal.
  constexpr bool operator==(const Vector2&) const = default;

  float magnitude() const { return std::sqrt(x * x + y * y); }
  constexpr float sqrMagnitude() const { return x * x + y * y; }
  Vector2 normalized() const {
    const float m = magnitude();
    // A length of 1e-5 or less counts as zero, so the result is either a unit vector or {0, 0}:
    // {3, 4} becomes {0.6, 0.8}, {0, 1e-6} becomes {0, 0}.
    return m > 1e-5f ? *this / m : zero();
  }
  static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
  static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
  static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) {
    // Clamped, so there is no extrapolation: from {0, 0} to {10, 20}, t = 0.25 gives {2.5, 5} and
    // t = 3 gives {10, 20}.
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return a + (b - a) * t;
  }
};

constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector3 {
  float x = 0, y = 0, z = 0;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}  // NOLINT: as the engine does
  constexpr explicit operator Vector2() const { return {x, y}; }

  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }

  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) { return *this = *this + o; }
  Vector3& operator-=(Vector3 o) { return *this = *this - o; }
  Vector3& operator*=(float s) { return *this = *this * s; }
  constexpr bool operator==(const Vector3&) const = default;

  float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
  Vector3 normalized() const {
    const float m = magnitude();
    return m > 1e-5f ? *this / m : zero();
  }
  static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) {
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return a + (b - a) * t;
  }
};

constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

// Unit quaternion. Euler angles apply z first, then x, then y.
struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;

  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }

  static Quaternion AngleAxis(float degrees, Vector3 axis) {
    const Vector3 n = axis.normalized();
    // Half the angle, because rotating a vector applies the quaternion from both sides. 90 degrees
    // about z gives h = 45 degrees and {0, 0, 0.707, 0.707}, which turns right into up.
    const float h = degrees * kDeg2Rad * 0.5f;
    const float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
  }
  static Quaternion Euler(float xDeg, float yDeg, float zDeg) {
    // The rightmost factor acts first. Euler(0, 90, 90) takes right to up by z, and y then leaves
    // it there; with y first it would have ended at {0, 0, -1}.
    return AngleAxis(yDeg, Vector3::up()) * AngleAxis(xDeg, Vector3::right()) *
           AngleAxis(zDeg, Vector3::forward());
  }
  static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }

  // Turns by q first, then by this one; swapping the factors generally gives another rotation.
  // Rounding over many products moves the length away from 1, which normalized() corrects.
  constexpr Quaternion operator*(const Quaternion& q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
            w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
  }
  // Holds only for a unit quaternion; another length would distort the vector as well as turn it.
  constexpr Vector3 operator*(Vector3 v) const {
    // v + 2w(u × v) + 2u × (u × v), u = (x, y, z)
    const Vector3 u{x, y, z};
    const Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * w + Vector3::Cross(u, t);
  }
  constexpr bool operator==(const Quaternion&) const = default;

  // The conjugate, which is the inverse only at unit length; no division is done.
  static constexpr Quaternion Inverse(const Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }
  Quaternion normalized() const {
    const float m = std::sqrt(x * x + y * y + z * z + w * w);
    return m > 1e-8f ? Quaternion{x / m, y / m, z / m, w / m} : identity();
  }
  static float Angle(const Quaternion& a, const Quaternion& b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped; the cap at 1
    // keeps rounding from pushing acos into NaN. A quarter turn against the identity has d =
    // 0.707, acos gives 45 degrees, and the result is 90.
    const float d = std::min(std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w), 1.0f);
    return 2.0f * std::acos(d) * kRad2Deg;
  }

  // Euler angles in degrees, each in [0, 360).
  Vector3 eulerAngles() const {
    // mRC is row R, column C of the rotation matrix, the same terms as in TRS. Here m12 is
    // -sin(x), while the pairs m02, m22 and m10, m11 are the sine and cosine of y and of z, each
    // times cos(x).
    const float m12 = 2 * (y * z - w * x);
    const float m02 = 2 * (x * z + w * y);
    const float m22 = 1 - 2 * (x * x + y * y);
    const float m10 = 2 * (x * y + w * z);
    const float m11 = 1 - 2 * (x * x + z * z);
    const float m00 = 1 - 2 * (y * y + z * z);
    const float m20 = 2 * (x * z - w * y);
    float ex, ey, ez;
    // Within about 0.26 degrees of x = ±90, cos(x) is too near zero to tell y from z. The other
    // branch puts the whole turn into y and sets z to 0: Euler(90, 30, 10) reads back as about
    // {90, 20, 0}.
    if (std::fabs(m12) < 0.99999f) {
      ex = std::asin(-m12);
      ey = std::atan2(m02, m22);
      ez = std::atan2(m10, m11);
    } else {
      ex = m12 < 0 ? kPi / 2 : -kPi / 2;
      ey = std::atan2(-m20, m00);
      ez = 0;
    }
    auto wrap = [](float rad) {
      // fmod keeps the sign, so -30 becomes 330. A tiny negative such as -1e-6 rounds to exactly
      // 360 when 360 is added, hence the last test, which brings it to 0.
      float d = std::fmod(rad * kRad2Deg, 360.0f);
      if (d < 0) d += 360.0f;
      if (d >= 360.0f) d -= 360.0f;
      return d;
    };
    return {wrap(ex), wrap(ey), wrap(ez)};
  }
};

// Column-major 4×4 matrix: m[column][row]; points are columns.
struct Matrix4x4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static constexpr Matrix4x4 identity() { return {}; }
  // Takes the row first, while m takes the column first: at(0, 3) is m[3][0], the x translation.
  float& at(int row, int col) { return m[col][row]; }
  float at(int row, int col) const { return m[col][row]; }

  // Scales, then rotates, then translates: with t = {5, 0, 0}, no rotation and s = {2, 2, 2}, {1,
  // 0, 0} maps to {7, 0, 0}. r must be of unit length.
  static Matrix4x4 TRS(Vector3 t, const Quaternion& r, Vector3 s) {
    const float xx = r.x * r.x, yy = r.y * r.y, zz = r.z * r.z;
    const float xy = r.x * r.y, xz = r.x * r.z, yz = r.y * r.z;
    const float wx = r.w * r.x, wy = r.w * r.y, wz = r.w * r.z;
    Matrix4x4 o;
    o.m[0][0] = (1 - 2 * (yy + zz)) * s.x;
    o.m[0][1] = 2 * (xy + wz) * s.x;
    o.m[0][2] = 2 * (xz - wy) * s.x;
    o.m[0][3] = 0;
    o.m[1][0] = 2 * (xy - wz) * s.y;
    o.m[1][1] = (1 - 2 * (xx + zz)) * s.y;
    o.m[1][2] = 2 * (yz + wx) * s.y;
    o.m[1][3] = 0;
    o.m[2][0] = 2 * (xz + wy) * s.z;
    o.m[2][1] = 2 * (yz - wx) * s.z;
    o.m[2][2] = (1 - 2 * (xx + yy)) * s.z;
    o.m[2][3] = 0;
    o.m[3][0] = t.x;
    o.m[3][1] = t.y;
    o.m[3][2] = t.z;
    o.m[3][3] = 1;
    return o;
  }

  Matrix4x4 operator*(const Matrix4x4& b) const {
    Matrix4x4 o;
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += m[k][r] * b.m[c][k];
        o.m[c][r] = s;
      }
    return o;
  }

  Vector3 MultiplyPoint(Vector3 p) const {
    const float px = m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0];
    const float py = m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1];
    const float pz = m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2];
    const float pw = m[0][3] * p.x + m[1][3] * p.y + m[2][3] * p.z + m[3][3];
    // Divides only when w calls for it: 1 is the affine case, and 0 has no finite point, so the
    // undivided values are returned.
    return (pw != 0 && pw != 1) ? Vector3{px / pw, py / pw, pz / pw} : Vector3{px, py, pz};
  }
  // Ignores the bottom row, so it agrees with MultiplyPoint when that row is 0, 0, 0, 1, as TRS
  // makes it.
  Vector3 MultiplyPoint3x4(Vector3 p) const {
    return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
            m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
            m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
  }
  // Leaves out column 3, so translation has no effect on a direction; rotation and scale do.
  Vector3 MultiplyVector(Vector3 v) const {
    return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
            m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
  }

  // General inverse; the identity when the matrix is singular.
  Matrix4x4 inverse() const {
    // Views the matrix as 16 floats, a[4 * column + row]. inv is filled with the adjugate, in the
    // same layout, before the division by the determinant.
    const float* a = &m[0][0];
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // For a pure scale the determinant is the product of its factors: a uniform 1e-6 gives 1e-18
    // and still inverts, 1e-7 gives 1e-21 and yields the identity.
    if (std::fabs(det) < 1e-20f) return identity();
    Matrix4x4 o;
    float* d = &o.m[0][0];
    for (int i = 0; i < 16; ++i) d[i] = inv[i] / det;
    return o;
  }
};

}  // namespace engine
