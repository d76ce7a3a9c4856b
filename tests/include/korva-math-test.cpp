/*
 * Checks the math header's matrices, vectors, colors and numeric helpers against values worked out
 * by hand. The tests share no mutable state and can run in any order; the random one seeds its own
 * sequence. Matrix tests either compare all sixteen elements through ExpectMatrixNear or push a
 * point through Apply or TransformPoint to see which operation comes first. Several expectations
 * fix conventions that callers depend on, such as rotation direction, truncation and what happens
 * to NaN, so a failure may mean a changed rule and not just lost precision.
 */
#include "korva-math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

namespace {

// A bare triple for Apply's input and output, so the matrix checks do not lean on the header's own
// Vector3.
struct Vec3 {
    float x, y, z;
};

// The matrix applied to the point (x, y, z, 1), as the renderers apply it.
Vec3 Apply(const Matrix4 &m, Vec3 p) {
    // Elements are stored row by row, with the translation in 3, 7 and 11. The bottom row is
    // ignored and nothing is divided by w, so the result is a true position only for matrices
    // whose bottom row is 0 0 0 1.
    return Vec3{m.m[0] * p.x + m.m[1] * p.y + m.m[2] * p.z + m.m[3],
                m.m[4] * p.x + m.m[5] * p.y + m.m[6] * p.z + m.m[7],
                m.m[8] * p.x + m.m[9] * p.y + m.m[10] * p.z + m.m[11]};
}

// Taking the array by reference makes the compiler insist on exactly 16 elements. A tolerance of 0
// demands equal values, a NaN element fails at any tolerance, and EXPECT lets one run report every
// wrong element.
void ExpectMatrixNear(const Matrix4 &actual, const float (&expected)[16], float tolerance) {
    for (int i = 0; i < 16; i++) {
        EXPECT_NEAR(actual.m[i], expected[i], tolerance) << "element m" << i;
    }
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

} // namespace

TEST(Matrix4Test, OrthoMapsTheViewRectangleOntoClipSpaceWithYDown) {
    struct Case {
        float w, h, x, y;
        float m0, m3, m5, m7;
    } cases[] = {
        {800, 600, 0, 0, 0.0025f, -1.0f, -1.0f / 300.0f, 1.0f},
        {800, 600, 100, 50, 0.0025f, -1.25f, -1.0f / 300.0f, 7.0f / 6.0f},
    };
    // In the second case the scales are 2/800 = 0.0025 and -2/600 = -1/300. The origin (100, 50)
    // then shifts the offsets to -1 - 100 * 0.0025 = -1.25 and 1 + 50/300 = 7/6, which keeps the
    // view's corner at (-1, +1).
    for (const Case &c : cases) {
        Matrix4 m;
        m.SetOrtho(c.w, c.h, c.x, c.y);
        float expected[16] = {c.m0, 0, 0, c.m3, 0, c.m5, 0, c.m7, 0, 0, 1, 0, 0, 0, 0, 1};
        ExpectMatrixNear(m, expected, 1e-6f);

        // The view's top-left corner lands on (-1, +1), its bottom-right on (+1, -1).
        Vec3 top_left = Apply(m, Vec3{c.x, c.y, 0});
        Vec3 bottom_right = Apply(m, Vec3{c.x + c.w, c.y + c.h, 0});
        EXPECT_NEAR(top_left.x, -1.0f, 1e-5f);
        EXPECT_NEAR(top_left.y, 1.0f, 1e-5f);
        EXPECT_NEAR(bottom_right.x, 1.0f, 1e-5f);
        EXPECT_NEAR(bottom_right.y, -1.0f, 1e-5f);
    }
}

TEST(Matrix4Test, PerspectiveUsesTheEngineConstants) {
    Matrix4 m;
    m.SetTranslation(5, 5); // every element must be overwritten
    m.SetPerspective(500, 1, 1000);
    float expected[16] = {
        4500, 0, 0, 0,   0, 4500, 0, 0, 0, 0, 1000.0f / 999.0f, 3960.0f - 1000.0f / 999.0f,
        0,    0, 1, 4000};
    // The elements reach 4500, where neighbouring floats are about 0.0005 apart, so the tolerance
    // leaves room for only about two such steps.
    ExpectMatrixNear(m, expected, 1e-3f);
}

TEST(Matrix4Test, ProductAppliesTheRightHandMatrixFirst) {
    // Scale first, then translate: (1, 1) -> (2, 2) -> (12, 22).
    Matrix4 m = Matrix4::Translation(10, 20) * Matrix4::Scale(2, 2);
    Vector2 p = m.TransformPoint(Vector2(1, 1));
    EXPECT_FLOAT_EQ(p.x, 12.0f);
    EXPECT_FLOAT_EQ(p.y, 22.0f);

    // The compound operator must keep the operand order of a * b, with the left side staying on
    // the left. The swapped order would scale the translation as well and give 20 and 40 in
    // elements 3 and 7.
    Matrix4 in_place = Matrix4::Translation(10, 20);
    in_place *= Matrix4::Scale(2, 2);
    ExpectMatrixNear(in_place, m.m, 0.0f);

    // Multiplying into one of the operands gives the same product.
    Matrix4 a = Matrix4::Translation(10, 20);
    a.Multiply(a, Matrix4::Scale(2, 2));
    ExpectMatrixNear(a, m.m, 0.0f);
}

TEST(Matrix4Test, TransformTwoDMovesThenScales) {
    Matrix4 m;
    // The order is the reverse of the product in the test above: the offset is added before
    // scaling, so x is (1 + 10) * 2 = 22 and y is (1 + 20) * 2 = 42. Scaling first would give 12
    // and 22.
    Matrix4::SetTransform2D(m, Vector2(10, 20), 0.0f, 2.0f);
    Vector2 p = m.TransformPoint(Vector2(1, 1));
    EXPECT_FLOAT_EQ(p.x, 22.0f);
    EXPECT_FLOAT_EQ(p.y, 42.0f);
}

TEST(Matrix4Test, InvertUndoesAffineAndGeneralMatrices) {
    Matrix4 identity;
    identity.Invert();
    ExpectMatrixNear(identity, kIdentity, 1e-6f);

    Matrix4 affine = Matrix4::RotationZ(0.7f) * Matrix4::Scale(3.0f, 0.5f) *
                     Matrix4::Translation3(12.0f, -4.0f, 2.0f);
    Matrix4 perspective;
    perspective.SetPerspective(500, 1, 1000);
    Matrix4 rotated = Matrix4::RotationXYZ(0.3f, -1.1f, 2.0f);

    // The perspective matrix has 0 0 1 4000 as its bottom row, so an inverse that takes that row
    // to be 0 0 0 1 fails here. Both multiplication orders are checked, since each must give the
    // identity.
    for (const Matrix4 &original : {affine, perspective, rotated}) {
        Matrix4 inverse = original;
        inverse.Invert();
        ExpectMatrixNear(inverse * original, kIdentity, 1e-4f);
        ExpectMatrixNear(original * inverse, kIdentity, 1e-4f);
    }

    // A translation's inverse is the opposite translation.
    Matrix4 t = Matrix4::Translation3(3, -7, 9);
    t.Invert();
    EXPECT_NEAR(t.m[3], -3.0f, 1e-6f);
    EXPECT_NEAR(t.m[7], 7.0f, 1e-6f);
    EXPECT_NEAR(t.m[11], -9.0f, 1e-6f);
}

TEST(Matrix4Test, SingularMatrixInvertsToNonFiniteElements) {
    // A zero x scale makes the determinant 0, so no inverse exists. The test asks only that some
    // element turns infinite or NaN, not which one, so a caller can recognise the case by looking
    // for non-finite elements.
    Matrix4 m = Matrix4::Scale(0.0f, 1.0f);
    m.Invert();
    bool any_non_finite = false;
    for (float v : m.m)
        any_non_finite = any_non_finite || !std::isfinite(v);
    EXPECT_TRUE(any_non_finite);
}

TEST(Matrix4Test, AxisRotationsTurnTheOtherWayAndComposeZFirst) {
    const float a = 0.4f;
    Matrix4 axis_z;
    axis_z.SetAxisRotationZ(a);
    ExpectMatrixNear(Matrix4::RotationXYZ(0, 0, a), axis_z.m, 1e-6f);

    // RotationZ has -sin a in element 1 and +sin a in element 4, about -0.389 and 0.389 for 0.4
    // radians. The axis setters carry the opposite signs, so replacing one family with the other
    // reverses the turn.
    Matrix4 drawing_z = Matrix4::RotationZ(a);
    EXPECT_FLOAT_EQ(axis_z.m[1], -drawing_z.m[1]);
    EXPECT_FLOAT_EQ(axis_z.m[4], -drawing_z.m[4]);
    EXPECT_GT(drawing_z.m[4], 0.0f); // the drawing rotation turns x towards y

    // Z first: (1,0,0) -> (0,-1,0) about Z, then -> (0,0,1) about X. X first would give (0,-1,0).
    Vec3 p = Apply(Matrix4::RotationXYZ(kPi / 2, 0, kPi / 2), Vec3{1, 0, 0});
    EXPECT_NEAR(p.x, 0.0f, 1e-5f);
    EXPECT_NEAR(p.y, 0.0f, 1e-5f);
    EXPECT_NEAR(p.z, 1.0f, 1e-5f);

    // The setter and the static function must agree to the last digit, hence the zero tolerance.
    Matrix4 set;
    set.SetRotationXYZ(kPi / 2, 0, kPi / 2);
    ExpectMatrixNear(set, Matrix4::RotationXYZ(kPi / 2, 0, kPi / 2).m, 0.0f);

    // About Y: x goes towards +z in this convention (m8 = sin a).
    Matrix4 axis_y;
    axis_y.SetAxisRotationY(kPi / 2);
    Vec3 q = Apply(axis_y, Vec3{1, 0, 0});
    EXPECT_NEAR(q.z, 1.0f, 1e-5f);
}

TEST(Matrix4Test, ScaleAndTranslationSettersOverwriteEveryElement) {
    // Starting from a rotation leaves nonzero sines in elements 1 and 4, so a setter that wrote
    // only the diagonal or the translation column would be caught.
    Matrix4 m = Matrix4::RotationZ(1.0f);
    m.SetScale3(2, 3, 4);
    float scale3[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1};
    ExpectMatrixNear(m, scale3, 0.0f);

    m = Matrix4::RotationZ(1.0f);
    // The uniform scale covers x and y only; element 10 stays 1, so depth is not scaled.
    m.SetUniformScale(5);
    float uniform[16] = {5, 0, 0, 0, 0, 5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ExpectMatrixNear(m, uniform, 0.0f);

    m = Matrix4::RotationZ(1.0f);
    m.SetTranslation3(1, 2, 3);
    float translation[16] = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};
    ExpectMatrixNear(m, translation, 0.0f);
}

TEST(Matrix2Test, RotationTurnsXTowardsY) {
    Matrix2 m;
    m.SetRotation(kPi / 2);
    Vector2 out;
    // The output comes first and the matrix last. The direction matches the drawing rotation
    // RotationZ, not the axis setters of Matrix4.
    Matrix2::Transform(out, Vector2(1, 0), m);
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
    EXPECT_NEAR(out.y, 1.0f, 1e-6f);
}

TEST(ColorTest, PacksTruncatedBytesAsArgb) {
    struct Case {
        ColorRGBA color;
        uint32_t packed;
    } cases[] = {
        {ColorRGBA(1, 1, 1, 1), 0xFFFFFFFFu},
        {ColorRGBA(1, 0, 0, 1), 0xFFFF0000u},
        {ColorRGBA(0, 0, 0.5f, 0), 0x0000007Fu},   // 127.5 truncates to 127
        {ColorRGBA(0, 0.999f, 0, 0), 0x0000FE00u}, // 254.7 truncates to 254
        {ColorRGBA(0.25f, 0.5f, 0.75f, 0.5f), 0x7F3F7FBFu},
        {ColorRGBA(2.0f, 0, 0, 1), 0xFFFE0000u},  // 510 wraps within its byte
        {ColorRGBA(0, 0, -0.5f, 1), 0xFF000081u}, // -127 wraps to 0x81
        {ColorRGBA(NAN, 0, 0, 1), 0xFF000000u},
        {ColorRGBA(1e30f, 0, 0, 1), 0xFF000000u},
    };
    // Each component is multiplied by 255, cut to a whole number and reduced to its low byte. For
    // (0.25, 0.5, 0.75, 0.5) that is 63, 127, 191 and 127, or 3F, 7F, BF and 7F, with alpha placed
    // on top. NaN and values too large for an integer must give 0, because a plain cast of them is
    // undefined in C++.
    for (const Case &c : cases) {
        EXPECT_EQ(c.color.ToARGB(), c.packed)
            << c.color.r << " " << c.color.g << " " << c.color.b << " " << c.color.a;
    }
}

TEST(ColorTest, ClampBringsComponentsIntoRangeBeforePacking) {
    ColorRGBA c(2.0f, -1.0f, 0.5f, 1.5f);
    // Clamp changes the color itself, as the checks below show, and its result can be packed
    // directly. Without it the red of 2.0 would wrap to FE instead of stopping at FF.
    EXPECT_EQ(c.Clamp().ToARGB(), 0xFFFF007Fu);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 0.0f);
    EXPECT_FLOAT_EQ(c.b, 0.5f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
}

// The margin is 0.2 percent because the scaling is approximate, the same margin KV_InvSqrt is
// given below. Length has no such slack: (2, 3, 6) gives the root of 49, compared with 7 to within
// float rounding.
TEST(VectorTest, NormalizeIsCloseToExactAndLeavesZeroAlone) {
    Vector2 v(3, 4);
    v.Normalize();
    EXPECT_NEAR(v.x, 0.6f, 0.6f * 0.002f);
    EXPECT_NEAR(v.y, 0.8f, 0.8f * 0.002f);

    // Multiplying 0 by an infinite 1/length would give NaN, so the zero vector has to come through
    // unchanged.
    Vector2 zero(0, 0);
    zero.Normalize();
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_TRUE(zero.IsZero());

    Vector3 w(2, 3, 6);
    w.Normalize();
    EXPECT_NEAR(w.x, 2.0f / 7, 0.002f);
    EXPECT_NEAR(w.y, 3.0f / 7, 0.002f);
    EXPECT_NEAR(w.z, 6.0f / 7, 0.002f);
    EXPECT_FLOAT_EQ(Vector3(2, 3, 6).Length(), 7.0f);
    EXPECT_FLOAT_EQ(Vector2(3, 4).Length(), 5.0f);
}

// Exact comparison works for most of these because small whole numbers and halves have exact float
// forms. FromAngle goes through an inexact pi and needs a tolerance.
TEST(VectorTest, ArithmeticAndProducts) {
    Vector2 a(1, 2), b(3, -4);
    Vector2 sum = a + b, diff = a - b, neg = -a, scaled = 2.0f * a, by_int = 3 * a, half = b / 2.0f;
    EXPECT_EQ(sum.x, 4.0f);
    EXPECT_EQ(sum.y, -2.0f);
    EXPECT_EQ(diff.x, -2.0f);
    EXPECT_EQ(diff.y, 6.0f);
    EXPECT_EQ(neg.x, -1.0f);
    EXPECT_EQ(neg.y, -2.0f);
    EXPECT_EQ(scaled.y, 4.0f);
    EXPECT_EQ(by_int.y, 6.0f);
    EXPECT_EQ(half.y, -2.0f);
    EXPECT_EQ(a.Dot(b), -5.0f);
    // The perpendicular is (-y, x), a quarter turn from x towards y, so (1, 2) becomes (-2, 1).
    Vector2 perp = a.Perpendicular();
    EXPECT_EQ(perp.x, -2.0f);
    EXPECT_EQ(perp.y, 1.0f);
    EXPECT_EQ(perp.Dot(a), 0.0f);

    // The steps run (1, 1), (4, -3), (3, -4), (6, -8) and back to (3, -4), using an int factor
    // first and then a float one.
    Vector2 c(1, 1);
    c += b;
    c -= Vector2(1, 1);
    c *= 2;
    c *= 0.5f;
    EXPECT_EQ(c.x, 3.0f);
    EXPECT_EQ(c.y, -4.0f);

    Vector2 up = Vector2::FromAngle(kPi / 2);
    EXPECT_NEAR(up.x, 0.0f, 1e-6f);
    EXPECT_NEAR(up.y, 1.0f, 1e-6f);

    Vector3 z = Vector3(1, 0, 0).Cross(Vector3(0, 1, 0));
    EXPECT_EQ(z.x, 0.0f);
    EXPECT_EQ(z.y, 0.0f);
    EXPECT_EQ(z.z, 1.0f);
    EXPECT_EQ(Vector3(1, 2, 3).Dot(Vector3(4, 5, 6)), 32.0f);
    // The value sits in y and just above one millionth, so IsZero must look at both components and
    // must not be looser than that.
    EXPECT_FALSE(Vector2(0, 2e-6f).IsZero());
}

TEST(NumericTest, NextPowerOfTwo) {
    struct Case {
        int n, next;
        bool is_power;
    } cases[] = {
        {0, 0, true},       {1, 1, true},        {2, 2, true},        {3, 4, false}, {5, 8, false},
        {1024, 1024, true}, {1025, 2048, false}, {4097, 8192, false}, {6, 8, false},
    };
    // A power of two is returned as it is and other positive values go up to the next one. Zero
    // maps to 0 and counts as a power, so a caller that needs a nonzero size has to test for it
    // separately.
    for (const Case &c : cases) {
        EXPECT_EQ(NextPowerOfTwo(c.n), c.next) << c.n;
        EXPECT_EQ(IsPowerOfTwo(c.n), c.is_power) << c.n;
    }
    // The smallest int is written as a subtraction because 2147483648 does not fit an int; a wider
    // literal would also stop the braced list from having one element type.
    for (int negative : {-1, -5, -2147483647 - 1})
        EXPECT_EQ(NextPowerOfTwo(negative), 0) << negative;
}

// The pairs sit on either side of the limit, at about 5e-7 and 2e-6. Equality at exactly 1e-6 is
// left open.
TEST(NumericTest, TolerantComparisonsUseOneMillionth) {
    EXPECT_TRUE(KV_NearlyEqual(1.0f, 1.0000005f));
    EXPECT_FALSE(KV_NearlyEqual(1.0f, 1.000002f));
    EXPECT_FALSE(KV_NearlyEqual(0.0f, 2e-6f));
    EXPECT_TRUE(KV_NearlyZero(-5e-7f));
    EXPECT_FALSE(KV_NearlyZero(-2e-6f));
}

TEST(NumericTest, ClampsAndMinMax) {
    struct Case {
        int v, low, high, result;
    } cases[] = {
        {5, 0, 10, 5}, {-3, 0, 10, 0}, {15, 0, 10, 10}, {5, 10, 0, 0}, // low > high gives high
    };
    for (const Case &c : cases)
        EXPECT_EQ(KV_Clamp(c.v, c.low, c.high), c.result);
    // Floats clamp as floats; a float between int limits still goes through the int version.
    EXPECT_EQ(KV_Clamp(2.5f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(KV_Clamp(-2.5f, -1.0f, 1.0f), -1.0f);
    EXPECT_EQ(KV_Clamp(0.75f, 0.0f, 1.0f), 0.75f);
    // Int limits choose the int version even for a float value, so 2.7 is cut to 2. Callers that
    // want to keep the fraction must pass float limits.
    const float between = 2.7f;
    EXPECT_EQ(KV_Clamp(between, 0, 10), 2);

    EXPECT_EQ(KV_Clamp01(-0.5f), 0.0f);
    EXPECT_EQ(KV_Clamp01(1.5f), 1.0f);
    EXPECT_EQ(KV_Clamp01(0.25f), 0.25f);
    EXPECT_EQ(KV_Min(3, -2), -2);
    EXPECT_EQ(KV_Max(3, -2), 3);
    EXPECT_EQ(KV_Min(1.5f, 2.5f), 1.5f);
    EXPECT_EQ(KV_Max(1.5f, 2.5f), 2.5f);
    EXPECT_EQ(Max(7, 9), 9);
    EXPECT_EQ(KV_Abs(-2.5f), 2.5f);

    int x = 1, y = 2;
    KV_Swap(x, y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 1);
}

// What a script or a file hands over as a double or a float reaches an int or a float field
// as the nearest value there is: truncated toward zero inside the range, the end beyond it, and
// NaN as 0.
TEST(NumericTest, ConversionsStopAtTheEndsOfTheRangeAndTakeNaNAsZero) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The rows near the limits matter most: 2147483647.5 and -2147483648.9 still truncate to
    // values an int can hold, while 2147483648.0 and -2147483649.0 are the first whole numbers
    // outside. A bare cast of those is undefined in C++.
    struct ToInt {
        double value;
        int32_t result;
    } to_int[] = {
        {1.9, 1},
        {-1.9, -1},
        {2147483647.5, INT32_MAX},
        {2147483648.0, INT32_MAX},
        {1e300, INT32_MAX},
        {inf, INT32_MAX},
        {-2147483648.9, INT32_MIN},
        {-2147483649.0, INT32_MIN},
        {-inf, INT32_MIN},
        {nan, 0},
    };
    for (const ToInt &c : to_int) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.result, KV_DoubleToInt32(c.value));
    }
    EXPECT_EQ(2, KV_FloatToInt32(2.5f));
    EXPECT_EQ(-2, KV_FloatToInt32(-2.5f));
    EXPECT_EQ(INT32_MAX, KV_FloatToInt32(3e9f));
    EXPECT_EQ(INT32_MIN, KV_FloatToInt32(-3e9f));
    EXPECT_EQ(INT32_MAX, KV_FloatToInt32(std::numeric_limits<float>::infinity()));
    EXPECT_EQ(0, KV_FloatToInt32(std::numeric_limits<float>::quiet_NaN()));

    // 1e39 is beyond the largest float, about 3.4e38, so it must stop at that end. Infinities stop
    // there too, so the result is finite for every row.
    const float most = std::numeric_limits<float>::max();
    struct ToFloat {
        double value;
        float result;
    } to_float[] = {
        {1.5, 1.5f},    {-0.25, -0.25f}, {1e39, most}, {inf, most},
        {-1e39, -most}, {-inf, -most},   {nan, 0.0f},
    };
    for (const ToFloat &c : to_float) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.result, KV_DoubleToFiniteFloat(c.value));
    }
}

// Zero counts as positive for KV_Sign, so it never cancels a product. The second determinant, read
// by rows, is 2 * (3*2 - 2*1) + 1 * (1*1 - 3*1) = 8 - 2 = 6.
TEST(NumericTest, SignSquareDeterminantsAndEasing) {
    EXPECT_EQ(KV_Sign(0.0f), 1.0f);
    EXPECT_EQ(KV_Sign(-0.1f), -1.0f);
    EXPECT_EQ(KV_Square(-3.0f), 9.0f);
    EXPECT_EQ(KV_Determinant2(1, 2, 3, 4), -2.0f);
    EXPECT_EQ(KV_Determinant3(2, 0, 1, 1, 3, 2, 1, 1, 2), 6.0f);

    EXPECT_NEAR(KV_EaseInOut(0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(KV_EaseInOut(1.0f), 1.0f, 1e-6f);
    // The curve is not symmetric: halfway through it has already passed 0.5.
    EXPECT_NEAR(KV_EaseInOut(0.5f), 0.556f, 0.001f);
    EXPECT_FLOAT_EQ(KV_EaseOutQuad(0.5f), 0.75f);
    EXPECT_FLOAT_EQ(KV_EaseOutQuad(1.0f), 1.0f);
}

TEST(NumericTest, FastInverseSquareRootIsWithinOneNewtonStep) {
    for (float x : {0.01f, 0.25f, 1.0f, 2.0f, 4.0f, 100.0f, 12345.0f}) {
        float exact = 1.0f / std::sqrt(x);
        EXPECT_NEAR(KV_InvSqrt(x), exact, exact * 0.002f) << x;
    }
    // Negative zero has the most negative bit pattern; it must not overflow the arithmetic.
    EXPECT_TRUE(std::isfinite(KV_InvSqrt(-0.0f)));
}

// The fixed seed makes a failure repeatable, and ASSERT stops at the first bad draw instead of
// reporting thousands.
TEST(NumericTest, RandomNumbersStayInRangeAndReachBothEnds) {
    srand(12345);
    std::set<int> seen;
    for (int i = 0; i < 2000; i++) {
        int v = RandomInt(3, 6);
        ASSERT_GE(v, 3);
        ASSERT_LE(v, 6);
        seen.insert(v);
        float f = KV_RandomFloat(-2.0f, 5.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 5.0f);
    }
    // Both ends are included, so 3 to 6 has four values. An upper end below the lower one returns
    // the first argument.
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(RandomInt(7, 7), 7);
    for (int b : {6, 0, -2147483647 - 1})
        EXPECT_EQ(RandomInt(7, b), 7) << "a range the wrong way round, to " << b;
    // The ends differ by 4294967295, which would overflow a signed subtraction. Every int is a
    // valid answer, so there is nothing to compare; the call is here to run the arithmetic.
    int wide = RandomInt(-2147483647 - 1, 2147483647); // a span that does not fit an int
    (void)wide;
}

TEST(NumericTest, ByteOrderHelpers) {
    // 1234 is the conventional mark for little-endian order, so this test expects such a machine.
    EXPECT_EQ(KV_GetByteOrder(), 1234);
    EXPECT_EQ(KV_Swap16(0x1234), 0x3412);
    EXPECT_EQ(KV_Swap32(0x11223344u), 0x44332211u);

    // The swapped bits form a tiny denormal float. Both the swap and the return trip must keep
    // them intact, and memcpy reads them without converting the value.
    float v = 1.5f; // 0x3FC00000
    float swapped = KV_SwapFloat(v);
    uint32_t bits;
    memcpy(&bits, &swapped, sizeof(bits));
    EXPECT_EQ(bits, 0x0000C03Fu);
    EXPECT_EQ(KV_SwapFloat(swapped), v);
}

// Normalised vectors feed saved positions and physics directions, so the approximation must be
// the engine's own one (its magic constant and one Newton step), not merely some close value.
TEST(NumericTest, FastInverseSquareRootGivesTheEnginesExactBits) {
    struct Case {
        float x;
        uint32_t bits;
    } cases[] = {
        {1.0f, 0x3f7f910fu},  // 0.998307168
        {2.0f, 0x3f34f95eu},  // 0.706930041
        {0.01f, 0x411fb869u}, // 9.98252201
        {1e6f, 0x3a82d98bu},  // 0.000998304575
        {0.0f, 0x5f898367u},  // large but finite
    };
    for (const Case &c : cases) {
        // Comparing bits catches a change in the constant, the number of steps or the rounding
        // that the 0.2 percent test would let through. For 0 the result is about 1.98e19, so
        // multiplying a zero component by it still gives 0.
        float result = KV_InvSqrt(c.x);
        uint32_t bits;
        memcpy(&bits, &result, sizeof(bits));
        EXPECT_EQ(bits, c.bits) << c.x << " gave " << result;
    }
}
