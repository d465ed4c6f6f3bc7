#pragma once

#include <cstdint>

namespace Tovo {

// Fast approximate 1/sqrt(v). The approximation is relied on by gameplay
// (flight speeds and distances), so it must not be replaced by an exact one.
float InvSqrt(float v);

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float px, float py) : x(px), y(py) {}

    float Length() const;
    void SetLength(float length);

    constexpr Vec2 operator+(const Vec2& o) const { return Vec2(x + o.x, y + o.y); }
    constexpr Vec2 operator-(const Vec2& o) const { return Vec2(x - o.x, y - o.y); }
    constexpr Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
    friend constexpr bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float px, float py, float pz) : x(px), y(py), z(pz) {}

    void SetLength(float length);
    constexpr Vec3 Cross(const Vec3& o) const {
        return Vec3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
    }
    constexpr float Dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    constexpr Vec3 operator-(const Vec3& o) const { return Vec3(x - o.x, y - o.y, z - o.z); }
    friend constexpr bool operator==(const Vec3&, const Vec3&) = default;
};

// 4x4 matrix, row major, row vectors (a point is multiplied from the left;
// translation sits in the fourth row).
struct Matrix4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    void Zero();
    void Identity();
    // Left-handed look-at view matrix.
    void LookAt(const Vec3& eye, const Vec3& at, const Vec3& up);
    // Left-handed perspective projection for a view of w x h at the near plane.
    void Perspective(float w, float h, float nearZ, float farZ);
    // Left-handed orthographic projection.
    void Ortho(float w, float h, float nearZ, float farZ);

    Matrix4 operator*(const Matrix4& o) const;
    // (x, y, z, 1) times this matrix.
    void Transform(float x, float y, float z, float out[4]) const;
    friend bool operator==(const Matrix4&, const Matrix4&) = default;
};

// The three matrices a 3D scope is set up with, in the order Begin3D takes them.
struct Matrices3D {
    Matrix4 world;
    Matrix4 projection;
    Matrix4 view;

    // Orthographic set-up: one world unit per screen pixel, origin at the
    // screen centre, y up, depth 0..1.
    static Matrices3D Screen(int width, int height);
    // The shared perspective camera: near plane 1, far plane 10, eye at
    // (0, 0, -1) looking at the origin; depth 0 matches the screen set-up.
    static Matrices3D PerspectiveCamera(int width, int height);
};

// 3x3 row-major 2D transform with the translation in the third row.
struct Transform2D {
    float m00 = 0, m01 = 0, m02 = 0;
    float m10 = 0, m11 = 0, m12 = 0;
    float m20 = 0, m21 = 0, m22 = 0;

    void Zero();
    void Identity();
    void SetScale(float sx, float sy);
    void SetTranslation(float tx, float ty);
    void SetRotation(float angle);
    Vec2 Apply(const Vec2& p) const;
    // Transforms n points in place.
    void ApplyAll(Vec2* points, int n) const;
};

// 3x3 row-major matrix; identity by default. Applied to (x, y) it gives
// (m00 x + m01 y + m02, m10 x + m11 y + m12).
struct Matrix3x3 {
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    void SetIdentity();
    Matrix3x3 operator*(const Matrix3x3& o) const;
    void Apply(float x, float y, float& outX, float& outY) const;
    friend bool operator==(const Matrix3x3&, const Matrix3x3&) = default;
};

// 2D transform of an image drawn about its centre: either simple fields
// (moves, a scale or a rotation) or a general matrix.
struct ImageTransform {
    Matrix3x3 matrix;
    bool dirty = true;
    bool general = false;
    bool hasRotation = false;
    bool hasScale = false;
    float moveBeforeX = 0.0f;
    float moveBeforeY = 0.0f;
    float moveAfterX = 0.0f;
    float moveAfterY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float rotation = 0.0f;

    void Reset();
    void Rotate(float angle);
    void Scale(float sx, float sy);
    // Rebuilds the matrix from the simple fields when dirty.
    void BuildMatrix();
    const Matrix3x3& GetMatrix();

private:
    void MakeGeneral();
};

// A vertex of the 3D draws: position, first and second texture coordinates
// and a colour (0 means none).
struct Vertex3D {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    float su = 0.0f;
    float sv = 0.0f;
    uint32_t color = 0;
};

// A vertex of the software triangle blits: position, texture coordinates and
// a colour (0 means none).
struct TriVertex {
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    uint32_t color = 0;
};

struct QuadCorner {
    float x = 0.0f;
    float y = 0.0f;
};

// Four corners in screen coordinates: top-left, top-right, bottom-right,
// bottom-left.
struct Quad {
    QuadCorner corners[4];

    Quad() = default;
    Quad(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3)
        : corners{{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}} {}
    // Axis-aligned quad covering (x, y, w, h).
    static Quad FromRect(float x, float y, float w, float h) {
        return Quad(x, y, x + w, y, x + w, y + h, x, y + h);
    }
};

} // namespace Tovo
