#pragma once
// The final matrix of one transformation sample of a triangle list: lists drawn through the
// geometry slots (mode 1) may be turned to face the camera, as particle billboards and
// camera-facing layers need. Matrices are row-major for column vectors.

#include <geometry/TriangleList.h>
#include <geometry/ViewFrustum.h>
#include <glaro/GlaroCamera.h>

#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace oxel::glaro::lib {

// The plane frame of a quad given in strip order: the mean of the corners, the unit normal of
// (corner 1 - corner 0) x (corner 2 - corner 0) and the unit direction from corner 0 to corner 2
// (each left as it is when tiny).
struct QuadFrame {
    kcore::matl::KtPoint3_32f centroid;
    kcore::matl::KtVector3_32f normal;
    kcore::matl::KtVector3_32f up;
};
QuadFrame FrameOfQuad(const std::array<kcore::matl::KtPoint3_32f, 4>& corners);

// The turn that makes a quad with this frame face the camera (face mode 1: the camera plane;
// face mode 0: the camera position). orientMode 1 turns, any other value does not; the spin by
// `rotation` about the normal applies unless orientUpright is 1. Identity for a tiny normal.
kcore::matl::KtMatrix44_32f& FaceCameraMatrix(kcore::matl::KtMatrix44_32f& out, const ViewFrustum& camera,
                                              std::int32_t orientUpright, std::int32_t orientMode,
                                              const kcore::matl::KtPoint3_32f& centroid,
                                              const kcore::matl::KtVector3_32f& normal,
                                              const kcore::matl::KtVector3_32f& up, float rotation,
                                              int faceMode);
kcore::matl::KtMatrix44_32f& FaceCameraMatrix(kcore::matl::KtMatrix44_32f& out, const GlaroCamera& camera,
                                              std::int32_t orientUpright, std::int32_t orientMode,
                                              const kcore::matl::KtPoint3_32f& centroid,
                                              const kcore::matl::KtVector3_32f& normal,
                                              const kcore::matl::KtVector3_32f& up, float rotation,
                                              int faceMode);

// The sample's model matrix, turned to face the sample's camera (face mode 1) when the list's mode
// is 1 and there is a camera: the quad `corners` (the material's layer quad) placed by the model
// matrix gives the frame, and out = FaceCameraMatrix . model. An empty camera vector means no
// camera. A sample index beyond the model matrices (or a non-empty camera vector) throws
// std::out_of_range.
void SampleMatrix(const TriangleList& list, kcore::matl::KtMatrix44_32f& out,
                  const std::vector<GlaroCameraPtr>& cameras, std::size_t sample,
                  const std::array<kcore::matl::KtPoint3_32f, 4>& corners);
// The same with the sample's view given directly (null for none).
void SampleMatrix(const TriangleList& list, kcore::matl::KtMatrix44_32f& out, const ViewFrustum* camera,
                  std::size_t sample, const std::array<kcore::matl::KtPoint3_32f, 4>& corners);

} // namespace oxel::glaro::lib
