#pragma once
// Texture coordinates and other per-vertex values for points of a layer quad's plane: vertices made
// by cutting or subdividing the quad get values consistent with the uncut quad. The generator keeps
// the quad's plane frame, in which the corners are 2D points.

#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>

#include <array>
#include <cstdint>
#include <memory>

namespace oxel::glaro::lib {

class TextureCoordGenerator {
public:
    using Point2 = kcore::matl::KtPoint2_32f;
    using Point3 = kcore::matl::KtPoint3_32f;
    using Vector3 = kcore::matl::KtVector3_32f;

    // Keeps the corners and their texture coordinates and sets up the plane frame: the centroid,
    // the normal of corners 0, 1, 2, the axis from corner 0 to corner 2 (each normalised unless it
    // is tiny), the matrix that turns the quad's plane onto z = 0 about the centroid and moves the
    // centroid to the origin, and the corners in that frame.
    TextureCoordGenerator(std::int32_t mode, float width, float height, const std::array<Point3, 4>& corners,
                          const std::array<Point2, 4>& texCoords);
    virtual ~TextureCoordGenerator() = default;

    // The value given at plane corners 0, 1 and 2 (A, B, C), taken at a point of the plane frame.
    virtual float InterpolateValue(const Point2& point, float a, float b, float c) const = 0;
    // The texture coordinate at a point of the plane frame from those at A, B and C; written to out
    // and returned.
    virtual Point2& InterpolateTexCoord(Point2& out, const Point2& point, const Point2& a, const Point2& b,
                                        const Point2& c) const = 0;

    std::int32_t Mode() const { return mode_; }
    float Width() const { return width_; }
    float Height() const { return height_; }
    const std::array<Point3, 4>& Corners() const { return corners_; }
    // A copy of the corners that the geometry code may move while it works.
    std::array<Point3, 4>& WorkingCorners() { return workingCorners_; }
    const std::array<Point2, 4>& TexCoords() const { return texCoords_; }
    const kcore::matl::KtMatrix44_32f& PlaneMatrix() const { return planeMatrix_; }
    const Point3& Centroid() const { return centroid_; }
    const Vector3& Normal() const { return normal_; }
    const Vector3& Axis() const { return axis_; }
    const std::array<Point2, 4>& PlaneCorners() const { return planeCorners_; }
    // Sets the plane frame up again from the working corners, after a list has been turned: the
    // centroid, normal, axis, plane matrix and plane corners then describe the turned quad. The
    // corners as built stay what Corners() gives.
    void UpdateFrame();

private:
    void SetUpFrame(const std::array<Point3, 4>& corners);

    std::int32_t mode_;
    float width_;
    float height_;
    std::array<Point3, 4> corners_;
    std::array<Point3, 4> workingCorners_;
    std::array<Point2, 4> texCoords_;
    kcore::matl::KtMatrix44_32f planeMatrix_;
    Point3 centroid_;
    Vector3 normal_;
    Vector3 axis_;
    std::array<Point2, 4> planeCorners_;
};

using TextureCoordGeneratorPtr = std::shared_ptr<TextureCoordGenerator>;

// Linear interpolation over the triangle of plane corners 0, 1 and 2 through barycentric weights;
// corner 3 plays no part, so points of a non-parallelogram quad beyond that triangle are
// extrapolated from it.
class AffineCoordGenerator : public TextureCoordGenerator {
public:
    using TextureCoordGenerator::TextureCoordGenerator;

    float InterpolateValue(const Point2& point, float a, float b, float c) const override;
    Point2& InterpolateTexCoord(Point2& out, const Point2& point, const Point2& a, const Point2& b,
                                const Point2& c) const override;

    // The weights of A, B and C at the point: exactly one corner's weight is 1 at a point equal to
    // that corner (within the toolkit's relative tolerance, A tested first); a degenerate triangle
    // gives (0, 0, 1) elsewhere.
    std::array<float, 3> Weights(const Point2& point) const;
};

} // namespace oxel::glaro::lib
