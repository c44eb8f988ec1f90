#pragma once
// The render record of one particle of a 3D particle effect at one frame, and the model matrix of
// its textured quad. The particle library fills the records; the render engine places each quad
// with ParticleLayerTransformation, or with ParticleLayerMotionBlurTransformation for the sub-frame
// samples of motion blur.

#include <kcore/KtColor.h>
#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>
#include <project/ProjectApi.h>

#include <cstdint>
#include <memory>
#include <string>

namespace oxel::project {

struct PROJECT_API ParticleLayer {
    struct Identifier {
        std::uint64_t RenderID = 0; // render identifier of the particle's system
        std::uint64_t Serial = 0;   // the particle's serial number
    };

    Identifier ID;
    std::uint64_t RenderedSystemCount = 0; // drawn particle systems of the effect
    bool Preview = false;
    std::wstring TexturePath;
    kcore::matl::KtPoint2_32f TextureCoordinateMin;
    kcore::matl::KtPoint2_32f TextureCoordinateMax;
    float TextureElementWidth = 0.0f; // size of the particle's quad (one texture frame)
    float TextureElementHeight = 0.0f;
    std::int32_t AlignToMotion = 0; // 1: the quad's up axis turns into the direction of motion
    std::int32_t Billboard = 1;
    std::int32_t Blend = 0;
    std::int32_t ColorMode = 2;
    float AlphaBoost = 0.0f;
    kcore::KtColorRGBA_32f Color;
    bool Splittable = false;
    float Scale = 0.0f;                      // uniform scale of the quad
    kcore::matl::KtPoint3_32f Position;      // place of the particle
    kcore::matl::KtVector3_32f CenterOfMass; // offset of the quad in the particle's rotated frame
    kcore::matl::KtVector3_32f Orientation;  // rotations about x, y and z, radians
    float Angle = 0.0f;                      // rotation of the quad in its own plane, radians
    kcore::matl::KtVector3_32f Direction;    // direction of motion (only its direction counts)
    // The same values at the opening of the shutter; zero in records made without motion blur,
    // which must therefore not go through ParticleLayerMotionBlurTransformation.
    float MotionBlurScale = 0.0f;
    kcore::matl::KtPoint3_32f MotionBlurPosition;
    kcore::matl::KtVector3_32f MotionBlurCenterOfMass;
    kcore::matl::KtVector3_32f MotionBlurOrientation;
    float MotionBlurAngle = 0.0f;
    kcore::matl::KtVector3_32f MotionBlurDirection;
};

using ParticleLayerPtr = std::shared_ptr<ParticleLayer>;

// T(position) Rx Ry Rz T(centerOfMass) S(scale) Rz(angle) T(-width/2, -height/2, 0); with
// AlignToMotion 1 the whole is first turned about the particle's origin so that its up axis
// points along the direction of motion (mirrored when the two are exactly opposite). Such quads
// may be mirrored, so they must be drawn without back-face culling.
PROJECT_API kcore::matl::KtMatrix44_32f ParticleLayerTransformation(const ParticleLayer& layer);
// The same at the fraction t of the way from the shutter's opening (t = 0, the MotionBlur values)
// to the frame (t = 1); the quad's size is not interpolated.
PROJECT_API kcore::matl::KtMatrix44_32f ParticleLayerMotionBlurTransformation(const ParticleLayer& layer,
                                                                              float t);

} // namespace oxel::project
