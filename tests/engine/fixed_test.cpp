#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/fixed.h"

namespace qv {
namespace {

TEST(Fixed, ProductsRoundTowardMinusInfinity) {
    struct Case {
        int32_t a, b, want;
    } cases[] = {
        {-32768, -32768, 16384}, {-1, 1, -1},     {65536, 65536, 65536}, {3 << 16, -(2 << 16), -(6 << 16)},
        {1, 1, 0},               {-65536, 1, -1}, {INT32_MIN, INT32_MIN, 0},  // 2^46: cut to 32 bits
    };
    for (auto c : cases) EXPECT_EQ(FixedMul(c.a, c.b), c.want) << c.a << " * " << c.b;
}

TEST(Fixed, SineTableQuotedValues) {
    struct Case {
        int index;
        int32_t want;
    } cases[] = {{0, 0}, {21, 32302}, {64, 65536}, {85, 57022}, {128, 0}, {192, -65536}, {235, -32302}};
    for (auto c : cases) EXPECT_EQ(SineTable[c.index], c.want) << c.index;
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(SineTable[i], int32_t(std::trunc(std::sin(2 * M_PI * i / 256) * 65536))) << i;
}

TEST(Fixed, SquareRootTruncates) {
    struct Case {
        int32_t v, want;
    } cases[] = {{0, 0}, {65536, 65536}, {4 * 65536, 2 * 65536}, {2 * 65536, 92681}, {39, 1598}, {-5, 0},
                 {INT32_MAX, 11863283}};
    for (auto c : cases) EXPECT_EQ(FixedSqrt(c.v), c.want) << c.v;
}

TEST(Fixed, ApplyIdentityWithTranslation) {
    Matrix34 m = kIdentityMatrix;
    m.m[9] = 3 * 65536;
    ShortVector v{1, 2, 3};
    MatApplyToVertex(v, m);
    EXPECT_EQ(v, (ShortVector{4, 2, 3}));

    int32_t x = 65536, y = -65536, z = 5;
    MatApplyToPoint(x, y, z, m);
    EXPECT_EQ((FixedVector{x, y, z}), (FixedVector{4 * 65536, -65536, 5}));
    MatRotatePoint(x, y, z, m);  // no translation
    EXPECT_EQ((FixedVector{x, y, z}), (FixedVector{4 * 65536, -65536, 5}));
}

// A quarter turn about z: x goes to y, y goes to -x.
constexpr Matrix34 kQuarterTurn{{0, 65536, 0, -65536, 0, 0, 0, 0, 65536, 0, 0, 0}};

TEST(Fixed, RotationUsesColumnsNotTranspose) {
    int32_t x = 65536, y = 0, z = 7;
    MatRotatePoint(x, y, z, kQuarterTurn);
    EXPECT_EQ((FixedVector{x, y, z}), (FixedVector{0, 65536, 7}));

    ShortVector n{4096, 0, 0};
    MatRotateNormal(n, kQuarterTurn);
    EXPECT_EQ(n, (ShortVector{0, 4096, 0}));

    // Outputs come from the unchanged inputs, so y is the old x, not the new one.
    ShortVector v{2, 5, 1};
    MatApplyToVertex(v, kQuarterTurn);
    EXPECT_EQ(v, (ShortVector{-5, 2, 1}));
}

// The vertex and normal transforms written out product by product: each coordinate shifted into
// 16.16 (vertices by 16, normals by 4), 16.16 products summed with wrapping, shifted back.
ShortVector PlainTransform(const Matrix34& mat, ShortVector v, int shift, bool translate) {
    const auto& m = mat.m;
    auto in = [shift](int16_t c) { return int32_t(uint32_t(int32_t(c)) << shift); };
    auto row = [&](int r) {
        int32_t sum = WrapAdd(WrapAdd(FixedMul(m[r], in(v.x)), FixedMul(m[3 + r], in(v.y))), FixedMul(m[6 + r], in(v.z)));
        if (translate) sum = WrapAdd(sum, m[9 + r]);
        return int16_t(sum >> shift);
    };
    return {row(0), row(1), row(2)};
}

TEST(Fixed, VertexAndNormalTransformsAreTheProductsSummedWithWrapping) {
    uint32_t seed = 77;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    // Matrices from small rotations to entries that make every sum wrap.
    auto entry = [&](int spread) -> int32_t {
        uint32_t r = next();
        switch (spread) {
            case 0: return int32_t(r % 131073) - 65536;
            case 1: return int32_t(r % 0x4000001) - 0x2000000;
            default: return int32_t(r);
        }
    };
    const int16_t extremes[] = {-32768, -32767, -1, 0, 1, 32767};
    for (int round = 0; round < 3000; ++round) {
        Matrix34 mat;
        for (auto& e : mat.m) e = entry(round % 3);
        ShortVector v{int16_t(next()), int16_t(next()), int16_t(next())};
        if (round % 7 == 0) v = {extremes[next() % 6], extremes[next() % 6], extremes[next() % 6]};
        ShortVector vertex = v, normal = v;
        MatApplyToVertex(vertex, mat);
        MatRotateNormal(normal, mat);
        ASSERT_EQ(vertex, PlainTransform(mat, v, 16, true)) << round;
        ASSERT_EQ(normal, PlainTransform(mat, v, 4, false)) << round;
    }
    // The array form over every count up to a few dozen, so that each way through it is taken.
    for (int count = 0; count <= 40; ++count) {
        Matrix34 mat;
        for (auto& e : mat.m) e = entry(count % 3);
        // Entries whose low halves are the most negative 16-bit value: products that fill 32 bits.
        if (count % 5 == 4)
            for (size_t k = 0; k < mat.m.size(); ++k) mat.m[k] = k % 2 ? int32_t(0x7FFF8000) : -32768;
        std::vector<ShortVector> in(size_t(count) + 1);
        for (auto& v : in) v = {int16_t(next()), int16_t(next()), int16_t(next())};
        if (count > 2) in[1] = {-32768, -32768, -32768};
        std::vector<int16_t> x(size_t(count) + 1, 7), y(x), z(x);
        MatApplyToVertexArrays(in.data(), count, mat, x.data(), y.data(), z.data());
        for (int i = 0; i < count; ++i) {
            const ShortVector want = PlainTransform(mat, in[size_t(i)], 16, true);
            ASSERT_EQ((ShortVector{x[size_t(i)], y[size_t(i)], z[size_t(i)]}), want) << count << " at " << i;
        }
        EXPECT_EQ(x[size_t(count)], 7);  // nothing written past the end
        EXPECT_EQ(z[size_t(count)], 7);
    }
}

TEST(Fixed, ConcatAppliesTheFirstThenTheSecond) {
    Matrix34 a = kIdentityMatrix;
    a.m[9] = 2 * 65536;
    a.m[10] = 65536;
    MatConcat(a, kQuarterTurn);
    Matrix34 want = kQuarterTurn;
    want.m[9] = -65536;  // R * (2, 1, 0) = (-1, 2, 0)
    want.m[10] = 2 * 65536;
    EXPECT_EQ(a, want);

    // Two quarter turns make a half turn; the translation of the second is added unrotated.
    Matrix34 b = kQuarterTurn;
    Matrix34 second = kQuarterTurn;
    second.m[11] = 65536;
    MatConcat(b, second);
    EXPECT_EQ(b, (Matrix34{{-65536, 0, 0, 0, -65536, 0, 0, 0, 65536, 0, 0, 65536}}));
}

TEST(Fixed, NormalizeShort) {
    struct Case {
        ShortVector in, want;
        int result;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 1},          {{3, 4, 0}, {0, 0, 0}, 1},  // squared length truncates to 0
        {{0, 0, 4096}, {0, 0, 4096}, 0},    {{0, 0, 100}, {0, 0, 4101}, 0},
        {{300, 400, 0}, {2458, 3278, 0}, 0}, {{0, -4096, 0}, {0, -4096, 0}, 0},
    };
    for (auto c : cases) {
        ShortVector n = c.in;
        EXPECT_EQ(VecNormalizeShort(n), c.result) << c.in.x << "," << c.in.y << "," << c.in.z;
        EXPECT_EQ(n, c.want) << c.in.x << "," << c.in.y << "," << c.in.z;
    }
}

TEST(Fixed, NormalizeFixed) {
    struct Case {
        FixedVector in, want;
        int result;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 1},
        {{0, 0, 65536}, {0, 0, 65536}, 0},
        {{3 << 16, 4 << 16, 0}, {39321, 52428, 0}, 0},
        {{0, 0, 1}, {0, 0, 0}, 1},
        // Length 1/256: the reciprocal 2^32 / 256 fits, length 1/65536 would not.
        {{256, 0, 0}, {65536, 0, 0}, 0},
    };
    for (auto c : cases) {
        FixedVector p = c.in;
        EXPECT_EQ(VecNormalize(p.x, p.y, p.z), c.result) << c.in.x << "," << c.in.y << "," << c.in.z;
        EXPECT_EQ(p, c.want) << c.in.x << "," << c.in.y << "," << c.in.z;
    }
}

TEST(Fixed, AttachFrame) {
    const ShortVector verts[] = {{0, 10, 0}, {-1, 0, 0}, {1, 0, 0}, {-3, 4, 0}, {0, 4, 0}};
    const ShortVector normals[] = {{0, 0, 4096}};
    Matrix34 m;
    EXPECT_EQ(MatFromAttachTriangle(m, {0, 1, 2, 0}, verts, normals), 0);
    // 2^32 / (10 << 16) truncates to 6553, so axis 0 falls just short of a unit.
    EXPECT_EQ(m, (Matrix34{{0, 65530, 0, 65536, 0, 0, 0, 0, 65536, 0, 0, 0}}));

    // Midpoints round toward zero: (-3 + 0) / 2 = -1.
    MatFromAttachTriangle(m, {0, 3, 4, 0}, verts, normals);
    EXPECT_EQ(m.m[9], -65536);
    EXPECT_EQ(m.m[10], 4 * 65536);

    // Apex on the midpoint and a normal index past the array (a zero normal): axes 0 and 1 fall
    // back to their defaults, and axis 2 is their cross product.
    MatFromAttachTriangle(m, {4, 4, 4, 7}, verts, normals);
    EXPECT_EQ(m, (Matrix34{{65536, 0, 0, 0, 65536, 0, 0, 0, -65536, 0, 4 * 65536, 0}}));
}

}  // namespace
}  // namespace qv
