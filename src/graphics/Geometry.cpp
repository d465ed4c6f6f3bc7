/*
 * Vector length helpers built on an approximate inverse square root, 4x4 matrices for the 3D
 * camera and projection, and two 2D transform types. Matrix4 treats points as row vectors, with
 * translation in row 3, while Matrix3x3 treats them as columns, with translation in column 2.
 * ImageTransform gathers rotate and scale requests in separate fields and builds its 3x3 matrix
 * from them only when GetMatrix asks. Once a request cannot be kept in those fields it becomes
 * general, and later requests multiply the matrix directly.
 */
#include "graphics/Geometry.h"

#include <cmath>
#include <cstring>

namespace Tovo {

float InvSqrt(float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    uint32_t bits = (0xBE800000u - u) >> 1;
    float r;
    std::memcpy(&r, &bits, sizeof r);
    // One correction step on a bit-level first guess; the result is approximate, and Length and
    // SetLength share its error.
    return r * (1.47f - 0.47f * v * r * r);
}

float Vec2::Length() const {
    return 1.0f / InvSqrt(x * x + y * y);
}

void Vec2::SetLength(float length) {
    float k = InvSqrt(x * x + y * y) * length;
    x *= k;
    y *= k;
}

void Vec3::SetLength(float length) {
    float k = InvSqrt(x * x + y * y + z * z) * length;
    x *= k;
    y *= k;
    z *= k;
}

void Matrix4::Zero() {
    std::memset(m, 0, sizeof m);
}

void Matrix4::Identity() {
    Zero();
    m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1.0f;
}

// A zero vector is returned unchanged rather than divided by zero; unlike SetLength this uses the
// exact square root.
static Vec3 Unit(Vec3 v) {
    float len = std::sqrt(v.Dot(v));
    if (len > 0.0f) {
        v = Vec3(v.x / len, v.y / len, v.z / len);
    }
    return v;
}

// The camera axes x, y, z fill the first three columns, and row 3 holds the eye's negated
// projections on them, so the eye maps to the origin.
void Matrix4::LookAt(const Vec3& eye, const Vec3& at, const Vec3& up) {
    Vec3 z = Unit(at - eye);
    Vec3 x = Unit(up.Cross(z));
    Vec3 y = z.Cross(x);
    m[0][0] = x.x, m[0][1] = y.x, m[0][2] = z.x, m[0][3] = 0;
    m[1][0] = x.y, m[1][1] = y.y, m[1][2] = z.y, m[1][3] = 0;
    m[2][0] = x.z, m[2][1] = y.z, m[2][2] = z.z, m[2][3] = 0;
    m[3][0] = -x.Dot(eye), m[3][1] = -y.Dot(eye), m[3][2] = -z.Dot(eye), m[3][3] = 1;
}

// Row 2 copies z into w; after the divide z = near gives 0 and z = far gives 1.
// PerspectiveCamera's near 1, far 10 give m22 = 10/9 and m32 = -10/9.
void Matrix4::Perspective(float w, float h, float nearZ, float farZ) {
    Zero();
    m[0][0] = 2.0f * nearZ / w;
    m[1][1] = 2.0f * nearZ / h;
    m[2][2] = farZ / (farZ - nearZ);
    m[2][3] = 1.0f;
    m[3][2] = nearZ * farZ / (nearZ - farZ);
}

// Maps x from -w/2..w/2 to -1..1 and z from near..far to 0..1; Screen's 0 and 1 leave z unchanged.
void Matrix4::Ortho(float w, float h, float nearZ, float farZ) {
    Zero();
    m[0][0] = 2.0f / w;
    m[1][1] = 2.0f / h;
    m[2][2] = 1.0f / (farZ - nearZ);
    m[3][2] = nearZ / (nearZ - farZ);
    m[3][3] = 1.0f;
}

// With row vectors, this product applies this matrix first, then o.
Matrix4 Matrix4::operator*(const Matrix4& o) const {
    Matrix4 r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) {
                s += m[i][k] * o.m[k][j];
            }
            r.m[i][j] = s;
        }
    }
    return r;
}

// The point is the row (x, y, z, 1); out[3] is the w the caller divides by.
void Matrix4::Transform(float x, float y, float z, float out[4]) const {
    for (int j = 0; j < 4; ++j) {
        out[j] = x * m[0][j] + y * m[1][j] + z * m[2][j] + m[3][j];
    }
}

Matrices3D Matrices3D::Screen(int width, int height) {
    Matrices3D r;
    r.world.Identity();
    r.projection.Ortho(float(width), float(height), 0.0f, 1.0f);
    r.view.Identity();
    return r;
}

Matrices3D Matrices3D::PerspectiveCamera(int width, int height) {
    Matrices3D r;
    r.world.Identity();
    r.projection.Perspective(float(width), float(height), 1.0f, 10.0f);
    r.view.LookAt(Vec3(0, 0, -1), Vec3(0, 0, 0), Vec3(0, 1, 0));
    return r;
}

void Transform2D::Zero() {
    m00 = m01 = m02 = m10 = m11 = m12 = m20 = m21 = m22 = 0.0f;
}

void Transform2D::Identity() {
    Zero();
    m00 = m11 = m22 = 1.0f;
}

// Shares m00 and m11 with SetRotation, so whichever of the two is called last wins.
void Transform2D::SetScale(float sx, float sy) {
    m00 = sx;
    m11 = sy;
    m22 = 1.0f;
}

void Transform2D::SetTranslation(float tx, float ty) {
    m20 = tx;
    m21 = ty;
    m22 = 1.0f;
}

void Transform2D::SetRotation(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    m00 = c;
    m01 = s;
    m10 = -s;
    m11 = c;
}

// SetRotation's values give x' = c x + s y and y' = -s x + c y; m22 is not used here.
Vec2 Transform2D::Apply(const Vec2& p) const {
    return Vec2(m00 * p.x + m01 * p.y + m20, m10 * p.x + m11 * p.y + m21);
}

void Transform2D::ApplyAll(Vec2* points, int n) const {
    // Each point is transformed in place on its own; n <= 0 does nothing.
    for (int i = n - 1; i >= 0; --i) {
        points[i] = Apply(points[i]);
    }
}

void Matrix3x3::SetIdentity() {
    *this = Matrix3x3();
}

Matrix3x3 Matrix3x3::operator*(const Matrix3x3& o) const {
    Matrix3x3 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
        }
    }
    return r;
}

// Column form: m[i][2] is the translation, and in a * b, b acts first.
void Matrix3x3::Apply(float x, float y, float& outX, float& outY) const {
    outX = m[0][0] * x + m[0][1] * y + m[0][2];
    outY = m[1][0] * x + m[1][1] * y + m[1][2];
}

void ImageTransform::Reset() {
    *this = ImageTransform();
}

static Matrix3x3 RotationMatrix(float a) {
    Matrix3x3 r;
    float c = std::cos(a), s = std::sin(a);
    r.m[0][0] = c, r.m[0][1] = s;
    r.m[1][0] = -s, r.m[1][1] = c;
    return r;
}

void ImageTransform::MakeGeneral() {
    if (general) {
        return;
    }
    // dirty must be set and the matrix built before general is set, since BuildMatrix returns
    // early once general is true.
    dirty = true;
    BuildMatrix();
    general = true;
}

void ImageTransform::Rotate(float angle) {
    // The angle stays a plain field only while no scale is held; successive angles add.
    if (!general && !hasScale) {
        rotation += angle;
        hasRotation = true;
        dirty = true;
        return;
    }
    MakeGeneral();
    // The new rotation acts after everything already in the matrix.
    matrix = RotationMatrix(angle) * matrix;
}

void ImageTransform::Scale(float sx, float sy) {
    // Kept as fields only without rotation or move-before, and with non-negative factors or an x
    // flip that lands exactly on -1: scaleX 1 then Scale(-1, 1) stays, scaleX 2 then Scale(-1, 1)
    // turns general.
    if (!general && !hasRotation && moveBeforeX == 0.0f && moveBeforeY == 0.0f &&
        (sx >= 0.0f || sx * scaleX == -1.0f) && sy >= 0.0f) {
        scaleX *= sx;
        scaleY *= sy;
        hasScale = true;
        dirty = true;
        return;
    }
    MakeGeneral();
    Matrix3x3 s;
    s.m[0][0] = sx;
    s.m[1][1] = sy;
    matrix = s * matrix;
}

// Order is move-before, then scale or rotation (never both as fields), then move-after:
// move-before (10, 0) with scale 2 sends (1, 0) to (22, 0).
void ImageTransform::BuildMatrix() {
    if (general || !dirty) {
        return;
    }
    Matrix3x3 r;
    r.m[0][2] = moveBeforeX;
    r.m[1][2] = moveBeforeY;
    if (hasScale) {
        Matrix3x3 s;
        s.m[0][0] = scaleX;
        s.m[1][1] = scaleY;
        r = s * r;
    } else if (hasRotation) {
        r = RotationMatrix(rotation) * r;
    }
    if (moveAfterX != 0.0f || moveAfterY != 0.0f) {
        Matrix3x3 t;
        t.m[0][2] = moveAfterX;
        t.m[1][2] = moveAfterY;
        r = t * r;
    }
    matrix = r;
    // A general transform never reaches this line again, so its matrix is only changed by Rotate
    // and Scale.
    dirty = false;
}

const Matrix3x3& ImageTransform::GetMatrix() {
    BuildMatrix();
    return matrix;
}

} // namespace Tovo
