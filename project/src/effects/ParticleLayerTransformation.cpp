#include <project/ParticleLayer.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace oxel::project {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;

namespace {

constexpr float kTolerance = 1e-5f;

// The values of a record that place its quad.
struct Pose {
    float scale;
    KtPoint3_32f position;
    KtVector3_32f centerOfMass;
    KtVector3_32f orientation;
    float angle;
    KtVector3_32f velocity;
};

using Matrix3 = std::array<std::array<float, 3>, 3>;

Matrix3 Multiply(const Matrix3& a, const Matrix3& b) {
    Matrix3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return r;
}

float Sin(float a) {
    return static_cast<float>(std::sin(static_cast<double>(a)));
}
float Cos(float a) {
    return static_cast<float>(std::cos(static_cast<double>(a)));
}

// The affine matrix with 3 x 3 part m and translation t.
KtMatrix44_32f Affine(const Matrix3& m, const KtVector3_32f& t) {
    return KtMatrix44_32f({m[0][0], m[0][1], m[0][2], t.x, m[1][0], m[1][1], m[1][2], t.y, m[2][0], m[2][1],
                           m[2][2], t.z, 0.0f, 0.0f, 0.0f, 1.0f});
}

KtVector3_32f Apply(const Matrix3& m, const KtVector3_32f& v) {
    return KtVector3_32f(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
                         m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                         m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}

// T(o) M T(-o): m applied about the point o.
KtMatrix44_32f About(const KtVector3_32f& o, const Matrix3& m) {
    return Affine(m, o - Apply(m, o));
}

bool IsTiny(const KtVector3_32f& v) {
    return std::fabs(v.x) <= kTolerance && std::fabs(v.y) <= kTolerance && std::fabs(v.z) <= kTolerance;
}

// The turn about the particle's origin o that brings its up axis u (the rotation's y column) onto
// the direction of motion.
KtMatrix44_32f Alignment(const Matrix3& rotation, const KtVector3_32f& o, const KtVector3_32f& velocity) {
    if (IsTiny(velocity))
        return KtMatrix44_32f();

    Matrix3 normalised = rotation;
    for (int c = 0; c < 3; ++c) {
        const KtVector3_32f column(rotation[0][c], rotation[1][c], rotation[2][c]);
        if (IsTiny(column))
            continue;
        const float length = column.Length();
        for (int r = 0; r < 3; ++r)
            normalised[r][c] = rotation[r][c] / length;
    }
    KtVector3_32f u = Apply(normalised, KtVector3_32f(0.0f, 1.0f, 0.0f));
    u = u * (1.0f / u.Length());
    const KtVector3_32f w = velocity * (1.0f / velocity.Length());

    const float d = std::clamp(u.Dot(w), -1.0f, 1.0f);
    const float theta = std::acos(d);
    if (theta == 0.0f)
        return KtMatrix44_32f();

    const KtVector3_32f axis = u.Cross(w);
    if (IsTiny(axis)) {
        bool opposite = true;
        for (int i = 0; i < 3; ++i)
            opposite = opposite && std::fabs(u[i] + w[i]) <=
                                       kTolerance * std::min(std::fabs(u[i]) + 1.0f, std::fabs(w[i]) + 1.0f);
        if (!opposite)
            return KtMatrix44_32f();
        // Exactly opposite: no single axis turns one into the other; mirror in the plane through o
        // perpendicular to u.
        Matrix3 mirror{};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                mirror[r][c] = (r == c ? 1.0f : 0.0f) - 2.0f * u[r] * u[c];
        return About(o, mirror);
    }

    const KtVector3_32f n = axis * (1.0f / axis.Length());
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    const float k = 1.0f - c;
    const Matrix3 turn{{{k * n.x * n.x + c, k * n.x * n.y - s * n.z, k * n.x * n.z + s * n.y},
                        {k * n.x * n.y + s * n.z, k * n.y * n.y + c, k * n.y * n.z - s * n.x},
                        {k * n.x * n.z - s * n.y, k * n.y * n.z + s * n.x, k * n.z * n.z + c}}};
    return About(o, turn);
}

KtMatrix44_32f Place(const Pose& pose, float width, float height, std::int32_t alignToMotion) {
    const float cx = Cos(pose.orientation.x), sx = Sin(pose.orientation.x);
    const float cy = Cos(pose.orientation.y), sy = Sin(pose.orientation.y);
    const float cz = Cos(pose.orientation.z), sz = Sin(pose.orientation.z);
    const Matrix3 rx{{{1.0f, 0.0f, 0.0f}, {0.0f, cx, -sx}, {0.0f, sx, cx}}};
    const Matrix3 ry{{{cy, 0.0f, sy}, {0.0f, 1.0f, 0.0f}, {-sy, 0.0f, cy}}};
    const Matrix3 rz{{{cz, -sz, 0.0f}, {sz, cz, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    const Matrix3 rotation = Multiply(Multiply(rx, ry), rz);
    const KtVector3_32f origin =
        KtVector3_32f(pose.position.x, pose.position.y, pose.position.z) + Apply(rotation, pose.centerOfMass);
    const KtMatrix44_32f particle = Affine(rotation, origin);

    const float ca = Cos(pose.angle), sa = Sin(pose.angle);
    const float halfWidth = width / 2.0f, halfHeight = height / 2.0f;
    const Matrix3 quadTurn{{{pose.scale * ca, -pose.scale * sa, 0.0f},
                            {pose.scale * sa, pose.scale * ca, 0.0f},
                            {0.0f, 0.0f, pose.scale}}};
    const KtVector3_32f centring(pose.scale * (-halfWidth * ca + halfHeight * sa),
                                 pose.scale * (-halfWidth * sa - halfHeight * ca), 0.0f);
    const KtMatrix44_32f quad = Affine(quadTurn, centring);

    if (alignToMotion != 1)
        return particle * quad;
    return (Alignment(rotation, origin, pose.velocity) * particle) * quad;
}

// prev + ((cur - prev) / 1000) * (t * 1000): t * 1000 in single precision, the rest in double.
float Mix(float previous, float current, float t) {
    const float scaledT = t * 1000.0f;
    return static_cast<float>(double(previous) +
                              ((double(current) - double(previous)) / 1000.0) * double(scaledT));
}

template <typename Triple> Triple Mix(const Triple& previous, const Triple& current, float t) {
    return Triple(Mix(previous.x, current.x, t), Mix(previous.y, current.y, t),
                  Mix(previous.z, current.z, t));
}

} // namespace

KtMatrix44_32f ParticleLayerTransformation(const ParticleLayer& layer) {
    const Pose pose{layer.Scale,       layer.Position, layer.CenterOfMass,
                    layer.Orientation, layer.Angle,    layer.Direction};
    return Place(pose, layer.TextureElementWidth, layer.TextureElementHeight, layer.AlignToMotion);
}

KtMatrix44_32f ParticleLayerMotionBlurTransformation(const ParticleLayer& layer, float t) {
    Pose pose{Mix(layer.MotionBlurScale, layer.Scale, t),
              Mix(layer.MotionBlurPosition, layer.Position, t),
              Mix(layer.MotionBlurCenterOfMass, layer.CenterOfMass, t),
              Mix(layer.MotionBlurOrientation, layer.Orientation, t),
              Mix(layer.MotionBlurAngle, layer.Angle, t),
              layer.Direction};
    if (layer.AlignToMotion == 1)
        pose.velocity = Mix(layer.MotionBlurDirection, layer.Direction, t);
    return Place(pose, layer.TextureElementWidth, layer.TextureElementHeight, layer.AlignToMotion);
}

} // namespace oxel::project
