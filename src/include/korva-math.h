// Small value types and numeric helpers shared by every layer: vectors, matrices,
// colours, tolerant comparisons, random numbers, powers of two, byte order, easing.
// Everything is inline, allocates nothing and keeps no state; any thread may call it
// (the random helpers share the C library's rand state).
#pragma once

#include <float.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// ---------------------------------------------------------------------------
// Turns, in radians: pi is written here once for every layer.
// ---------------------------------------------------------------------------

constexpr double kPiDouble = 3.14159265358979323846;
constexpr float kPi = (float)kPiDouble;
constexpr float kHalfPi = 0.5f * kPi;
constexpr float kTwoPi = 2.0f * kPi;

// ---------------------------------------------------------------------------
// Scalar helpers
// ---------------------------------------------------------------------------

inline float KV_Abs(float x) { return x < 0.0f ? -x : x; }

inline int KV_Min(int a, int b) { return a < b ? a : b; }
inline float KV_Min(float a, float b) { return a < b ? a : b; }
inline int KV_Max(int a, int b) { return a > b ? a : b; }
inline float KV_Max(float a, float b) { return a > b ? a : b; }
inline int Max(int a, int b) { return a > b ? a : b; }
inline float Max(float a, float b) { return a > b ? a : b; }

// Raised to low first, then lowered to high: with low > high the result is high.
inline int KV_Clamp(int v, int low, int high) {
    if (v < low)
        v = low;
    if (v > high)
        v = high;
    return v;
}

// The same for floats and any other ordered type whose three values agree in type (mixed
// arguments take the int version, as they always have). NaN passes through unchanged.
template <class T> inline T KV_Clamp(T v, T low, T high) {
    if (v < low)
        v = low;
    if (v > high)
        v = high;
    return v;
}

inline float KV_Clamp01(float x) {
    if (x < 0.0f)
        return 0.0f;
    if (x > 1.0f)
        return 1.0f;
    return x;
}

// The scale, at most 1, at which a picture of width x height fits a box of max_width x
// max_height: pictures are made smaller to fit, never larger. 1 for a picture without size.
inline float KV_FitScale(float width, float height, float max_width, float max_height) {
    float scale = 1.0f;
    if (width > 0.0f && max_width / width < scale)
        scale = max_width / width;
    if (height > 0.0f && max_height / height < scale)
        scale = max_height / height;
    return scale > 0.0f ? scale : 0.0f;
}

// Narrowing to 32 bits that keeps the sign: a value beyond the range stops at its end instead of
// wrapping to the other side (numbers from scripts and files, sizes pushed by a tiny scale).
inline int32_t KV_ClampToInt32(int64_t value) {
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return (int32_t)value;
}

// Truncates toward zero as a cast does, but stops at the ends of the range; NaN gives 0.
inline int32_t KV_DoubleToInt32(double value) {
    if (!(value < 2147483648.0))
        return value != value ? 0 : INT32_MAX;
    if (!(value > -2147483649.0))
        return INT32_MIN;
    return (int32_t)value;
}

inline int32_t KV_FloatToInt32(float value) { return KV_DoubleToInt32(value); }

// A double as a float that stays a number: NaN as 0 and a value beyond float's range as the
// nearest finite end, so that what a script or a file sets can be written out and read back.
inline float KV_DoubleToFiniteFloat(double value) {
    if (value != value)
        return 0.0f;
    if (value > FLT_MAX)
        return FLT_MAX;
    if (value < -FLT_MAX)
        return -FLT_MAX;
    return (float)value;
}

// The low byte of (int)(255 c), truncated toward zero and not clamped, as colour packing has
// always worked; values the conversion cannot hold (and NaN) give 0, as the hardware
// conversion's 0x80000000 would in its low byte.
inline uint32_t KV_PackColorByte(float c) {
    float scaled = c * 255.0f;
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f))
        return 0;
    return (uint32_t)(int32_t)scaled & 0xffu;
}

inline bool KV_NearlyEqual(float a, float b) {
    float diff = a - b;
    return (double)KV_Abs(diff) < 1e-6;
}

inline bool KV_NearlyZero(float x) { return (double)KV_Abs(x) < 1e-6; }

template <typename T> inline void KV_Swap(T &a, T &b) {
    T tmp = a;
    a = b;
    b = tmp;
}

inline float KV_Square(float x) { return x * x; }

inline float KV_Sign(float x) { return x >= 0.0f ? 1.0f : -1.0f; }

// One Newton step over the classic bit-level estimate; about 0.2 % relative error.
inline float KV_InvSqrt(float x) {
    int32_t i;
    memcpy(&i, &x, sizeof(i));
    // Unsigned arithmetic: the same bits as the signed form without overflow on
    // negative inputs.
    uint32_t bits = 0x5f3759dfu - (uint32_t)(i >> 1);
    float y;
    memcpy(&y, &bits, sizeof(y));
    return y * (1.5f - 0.5f * x * y * y);
}

inline float KV_Determinant2(float a, float b, float c, float d) { return a * d - c * b; }

// Row-major 3x3 (a b c / d e f / g h i), expanded along the first column.
inline float KV_Determinant3(float a, float b, float c, float d, float e, float f, float g, float h,
                             float i) {
    return a * KV_Determinant2(e, f, h, i) - d * KV_Determinant2(b, c, h, i) +
           g * KV_Determinant2(b, c, e, f);
}

inline float KV_EaseInOut(float t) {
    const double half_pi = kPiDouble / 2.0;
    float s = (float)sin(half_pi * t);
    return (float)(1.0 - cos(half_pi * s));
}

inline float KV_EaseOutQuad(float t) { return -t * (t - 2.0f); }

// Both ends can come out. Seeding rand is the program's business.
inline float KV_RandomFloat(float a, float b) {
    float range = b - a;
    return (float)(a + range * (rand() / 2147483647.0));
}

// A number in a..b; the arithmetic is widened so that wide ranges do not overflow. A range given
// the wrong way round (b < a) answers a rather than dividing by nothing.
inline int RandomInt(int a, int b) {
    long long span = (long long)b - (long long)a + 1;
    if (span <= 0)
        return a;
    return (int)((long long)a + (long long)rand() % span);
}

// 0 counts as a power of two.
inline bool IsPowerOfTwo(int n) { return (((unsigned)n) & ((unsigned)n - 1u)) == 0; }

// Meant for sizes; a negative one answers 0 (the walk below would never end on it).
inline int NextPowerOfTwo(int n) {
    if (n < 0)
        return 0;
    if (IsPowerOfTwo(n))
        return n;
    int k = 0;
    while ((n >> k) != 0)
        k++;
    return (int)(1u << k);
}

// 1234 for little endian, 4321 for big endian.
inline int KV_GetByteOrder() {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return 4321;
#else
    return 1234;
#endif
}

inline uint16_t KV_Swap16(uint16_t v) { return (uint16_t)((v >> 8) | (v << 8)); }

inline uint32_t KV_Swap32(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0x0000ff00u) | ((v << 8) & 0x00ff0000u) | (v << 24);
}

inline float KV_SwapFloat(float v) {
    uint32_t bits;
    memcpy(&bits, &v, sizeof(bits));
    bits = KV_Swap32(bits);
    float out;
    memcpy(&out, &bits, sizeof(out));
    return out;
}

// ---------------------------------------------------------------------------
// Vectors
// ---------------------------------------------------------------------------

struct Vector2 {
    float x, y;

    Vector2() {}
    Vector2(float x_, float y_) : x(x_), y(y_) {}

    Vector2 &operator+=(const Vector2 &v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vector2 &operator-=(const Vector2 &v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    Vector2 &operator*=(float f) {
        x *= f;
        y *= f;
        return *this;
    }
    Vector2 &operator*=(int n) {
        x *= (float)n;
        y *= (float)n;
        return *this;
    }

    Vector2 operator+(const Vector2 &v) const { return Vector2(x + v.x, y + v.y); }
    Vector2 operator-(const Vector2 &v) const { return Vector2(x - v.x, y - v.y); }
    Vector2 operator-() const { return Vector2(-x, -y); }
    Vector2 operator*(float f) const { return Vector2(f * x, f * y); }
    Vector2 operator/(float f) const { return Vector2(x / f, y / f); }

    float Dot(const Vector2 &v) const { return x * v.x + y * v.y; }
    float Length() const { return (float)sqrt((double)Dot(*this)); }

    // Fast rather than exact: (0, 0) stays (0, 0) since 1/sqrt(0) comes out large but finite.
    Vector2 &Normalize() {
        float s = KV_InvSqrt(Dot(*this));
        x *= s;
        y *= s;
        return *this;
    }

    Vector2 Perpendicular() const { return Vector2(-y, x); }
    static Vector2 FromAngle(float a) { return Vector2(cosf(a), sinf(a)); }
    bool IsZero() const { return KV_NearlyZero(x) && KV_NearlyZero(y); }
};

inline Vector2 operator*(float f, const Vector2 &v) { return Vector2(f * v.x, f * v.y); }
inline Vector2 operator*(int n, const Vector2 &v) {
    return Vector2((float)n * v.x, (float)n * v.y);
}

struct Vector3 {
    float x, y, z;

    Vector3() {}
    Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    Vector3 &operator+=(const Vector3 &v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vector3 operator+(const Vector3 &v) const { return Vector3(x + v.x, y + v.y, z + v.z); }
    Vector3 operator-(const Vector3 &v) const { return Vector3(x - v.x, y - v.y, z - v.z); }
    Vector3 operator*(float f) const { return Vector3(f * x, f * y, f * z); }

    float Dot(const Vector3 &v) const { return x * v.x + y * v.y + z * v.z; }
    float Length() const { return (float)sqrt((double)Dot(*this)); }

    Vector3 &Normalize() {
        float s = KV_InvSqrt(Dot(*this));
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }

    Vector3 Cross(const Vector3 &v) const {
        return Vector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
    }
};

inline Vector3 operator*(float f, const Vector3 &v) { return Vector3(f * v.x, f * v.y, f * v.z); }

// Axis-aligned box; the model code keeps its extents in one.
struct Box3 {
    Vector3 min;
    Vector3 max;
};

// ---------------------------------------------------------------------------
// Matrices (row-major, acting on column vectors)
// ---------------------------------------------------------------------------

struct Matrix2 {
    float m0, m1, m2, m3;

    void SetRotation(float a) {
        float c = cosf(a), s = sinf(a);
        m0 = c;
        m1 = -s;
        m2 = s;
        m3 = c;
    }

    static void Transform(Vector2 &out, const Vector2 &v, const Matrix2 &m) {
        float ox = v.x * m.m0 + v.y * m.m1;
        float oy = v.x * m.m2 + v.y * m.m3;
        out.x = ox;
        out.y = oy;
    }
};

// Sixteen floats, row r in m[4r] .. m[4r+3]; translation in m[3], m[7], m[11].
// In a product A * B the matrix B acts first. Every consumer (the transform and
// projection stacks, the renderers) receives the elements in this order.
struct Matrix4 {
    float m[16];

    Matrix4() { SetIdentity(); }

    void SetIdentity() {
        Zero();
        m[0] = m[5] = m[10] = m[15] = 1.0f;
    }

    void SetTranslation(float x, float y) {
        SetIdentity();
        m[3] = x;
        m[7] = y;
    }
    static Matrix4 Translation(float x, float y) {
        Matrix4 r;
        r.SetTranslation(x, y);
        return r;
    }

    void SetTranslation3(float x, float y, float z) {
        SetIdentity();
        m[3] = x;
        m[7] = y;
        m[11] = z;
    }
    static Matrix4 Translation3(float x, float y, float z) {
        Matrix4 r;
        r.SetTranslation3(x, y, z);
        return r;
    }

    void SetScale(float sx, float sy) { SetScale3(sx, sy, 1.0f); }
    static Matrix4 Scale(float sx, float sy) {
        Matrix4 r;
        r.SetScale(sx, sy);
        return r;
    }

    void SetScale3(float sx, float sy, float sz) {
        Zero();
        m[0] = sx;
        m[5] = sy;
        m[10] = sz;
        m[15] = 1.0f;
    }

    void SetUniformScale(float s) { SetScale3(s, s, 1.0f); }
    static Matrix4 UniformScale(float s) {
        Matrix4 r;
        r.SetUniformScale(s);
        return r;
    }

    // Turns x towards y; the one the 2-D drawing code uses.
    void SetRotationZ(float a) {
        float c = cosf(a), s = sinf(a);
        Zero();
        m[0] = c;
        m[1] = -s;
        m[4] = s;
        m[5] = c;
        m[10] = 1.0f;
        m[15] = 1.0f;
    }
    static Matrix4 RotationZ(float a) {
        Matrix4 r;
        r.SetRotationZ(a);
        return r;
    }

    // The axis rotations are the transposes of the usual right-handed ones (each
    // turns by -a); SetAxisRotationZ is therefore the transpose of SetRotationZ.
    void SetAxisRotationX(float a) {
        float c = cosf(a), s = sinf(a);
        Zero();
        m[0] = 1.0f;
        m[5] = c;
        m[6] = s;
        m[9] = -s;
        m[10] = c;
        m[15] = 1.0f;
    }
    void SetAxisRotationY(float a) {
        float c = cosf(a), s = sinf(a);
        Zero();
        m[0] = c;
        m[2] = -s;
        m[5] = 1.0f;
        m[8] = s;
        m[10] = c;
        m[15] = 1.0f;
    }
    void SetAxisRotationZ(float a) {
        float c = cosf(a), s = sinf(a);
        Zero();
        m[0] = c;
        m[1] = s;
        m[4] = -s;
        m[5] = c;
        m[10] = 1.0f;
        m[15] = 1.0f;
    }

    // X * Y * Z: a point is turned about Z first.
    static Matrix4 RotationXYZ(float ax, float ay, float az) {
        Matrix4 x, y, z;
        x.SetAxisRotationX(ax);
        y.SetAxisRotationY(ay);
        z.SetAxisRotationZ(az);
        return x * y * z;
    }
    void SetRotationXYZ(float ax, float ay, float az) { *this = RotationXYZ(ax, ay, az); }

    // d is the depth at which the projection scale is one, n and f the near and far values.
    void SetPerspective(float d, float n, float f) {
        Zero();
        m[0] = 9.0f * d;
        m[5] = 9.0f * d;
        m[10] = f / (f - n);
        m[11] = 0.99f * 8.0f * d - n * f / (f - n);
        m[14] = 1.0f;
        m[15] = 8.0f * d;
    }

    // Maps the w x h rectangle with top-left (x, y) onto -1..1, y pointing down on screen.
    void SetOrtho(float w, float h, float x, float y) {
        Zero();
        m[0] = 2.0f / w;
        m[3] = -(1.0f + 2.0f * x / w);
        m[5] = -2.0f / h;
        m[7] = 1.0f + 2.0f * y / h;
        m[10] = 1.0f;
        m[15] = 1.0f;
    }

    // this = a * b. Computed into a temporary, so this may also be a or b.
    void Multiply(const Matrix4 &a, const Matrix4 &b) {
        float r[16];
        for (int i = 0; i < 4; i++) {
            for (int j = 0; j < 4; j++) {
                float sum = 0.0f;
                for (int k = 0; k < 4; k++)
                    sum += a.m[i * 4 + k] * b.m[k * 4 + j];
                r[i * 4 + j] = sum;
            }
        }
        memcpy(m, r, sizeof(m));
    }

    Matrix4 operator*(const Matrix4 &b) const {
        Matrix4 r;
        r.Multiply(*this, b);
        return r;
    }

    Matrix4 &operator*=(const Matrix4 &b) {
        Matrix4 copy = *this;
        Multiply(copy, b);
        return *this;
    }

    // Cofactor inverse. A singular matrix is not tested for and yields non-finite elements.
    void Invert() {
        float adj[16];
        for (int i = 0; i < 4; i++) {
            for (int j = 0; j < 4; j++) {
                float minor[9];
                int n = 0;
                for (int r = 0; r < 4; r++) {
                    if (r == i)
                        continue;
                    for (int c = 0; c < 4; c++) {
                        if (c == j)
                            continue;
                        minor[n++] = m[r * 4 + c];
                    }
                }
                float cof = KV_Determinant3(minor[0], minor[1], minor[2], minor[3], minor[4],
                                            minor[5], minor[6], minor[7], minor[8]);
                if ((i + j) & 1)
                    cof = -cof;
                adj[j * 4 + i] = cof; // stored transposed
            }
        }
        float det = m[0] * adj[0] + m[1] * adj[4] + m[2] * adj[8] + m[3] * adj[12];
        float inv = 1.0f / det;
        for (int k = 0; k < 16; k++)
            m[k] = adj[k] * inv;
    }

    // Treats p as (x, y, 0, 1) and drops z and w: exact for affine matrices only.
    Vector2 TransformPoint(const Vector2 &p) const {
        return Vector2(m[0] * p.x + m[1] * p.y + m[3], m[4] * p.x + m[5] * p.y + m[7]);
    }

    // out = Scale(s, s) * Translation(position): moved first, then scaled. The third
    // value takes no part; callers pass 0.
    static void SetTransform2D(Matrix4 &out, const Vector2 &position, float unused, float s) {
        (void)unused;
        out.Multiply(Scale(s, s), Translation(position.x, position.y));
    }

  private:
    void Zero() {
        for (int k = 0; k < 16; k++)
            m[k] = 0.0f;
    }
};

// ---------------------------------------------------------------------------
// Colour
// ---------------------------------------------------------------------------

struct ColorRGBA {
    float r, g, b, a;

    ColorRGBA() {}
    ColorRGBA(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

    ColorRGBA &Clamp() {
        r = KV_Clamp01(r);
        g = KV_Clamp01(g);
        b = KV_Clamp01(b);
        a = KV_Clamp01(a);
        return *this;
    }

    // 0xAARRGGBB. Truncated, not rounded, and not clamped: a component outside 0..1
    // wraps within its byte, so callers clamp first where that can happen.
    uint32_t ToARGB() const {
        return (KV_PackColorByte(a) << 24) | (KV_PackColorByte(r) << 16) |
               (KV_PackColorByte(g) << 8) | KV_PackColorByte(b);
    }
};
