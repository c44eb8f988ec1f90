#pragma once
// The reference grid and axis lines of 3D views, as primitives of the composition's tree: each grid
// plane or axis strip is a list whose vertices the material gives and the frame draws with the
// renderer's world-grid programs.
// It has no picture of its own and no masks.

#include <materials/AbstractMaterial.h>

#include <kcore/matl/KtMatrix.h>
#include <kcore/matl/KtPoint.h>

#include <cstdint>
#include <vector>

namespace oxel::glaro::lib {

class WorldGridMaterial : public AbstractMaterial {
public:
    // The grid kinds: planes y = 0, z = 0 and x = 0; the x, y and z axis lines.
    enum GridKind : std::int32_t {
        GroundPlane = 0,
        FrontPlane = 1,
        SidePlane = 2,
        AxisX = 3,
        AxisY = 4,
        AxisZ = 5
    };

    // Kind 10 at the size asked for, truncated.
    WorldGridMaterial(float width, float height, std::int32_t gridKind = GroundPlane);

    // Nothing to draw: 0.
    std::int32_t RenderContent(const CanvasPtr& sizeCanvas, const TriangleListPtr& list,
                               const GlaroCameraPtr& camera, RenderContext& context, int downsample,
                               float scale, const LightList& lights,
                               AlphaShadowMapCache* shadowMaps) override;
    bool RenderMasks(RenderContext& context, int downsample) override;

    // Drawn with the world grid's own programs (frame/KindDraws.h), from Vertices and DrawsFrom.
    MaterialDraws Draws() const override { return MaterialDraws::WorldGrid; }

    // The vertices of the range: position, texture coordinate and plane normal (8 floats each), the
    // strips read as triangles; axis lines turned by AxisOrientation.
    std::vector<float> Vertices(const TriangleListVector& lists, const ListRange& range,
                                const kcore::matl::KtPoint3_32f& cameraPosition) const;
    // An axis line's turn: its strip centred on the origin, turned about the vertical towards the
    // camera, then laid along its axis.
    kcore::matl::KtMatrix44_32f AxisOrientation(const kcore::matl::KtPoint3_32f& cameraPosition) const;
    // Whether the kind draws with the camera at that position.
    bool DrawsFrom(const kcore::matl::KtPoint3_32f& cameraPosition) const;

    std::int32_t gridKind;
};

} // namespace oxel::glaro::lib
