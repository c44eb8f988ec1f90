// Turning auto-oriented planes for a pass's view, and the pass filters.

#include "GeometryTestSupport.h"

#include <geometry/Reorientation.h>
#include <geometry/TriangleListRoles.h>

#include <gtest/gtest.h>

#include <string>

using namespace oxel::glaro::lib;
using namespace geometrytest;

namespace {

// A view from (0, 0, 50) looking down -z.
ViewFrustumPtr View() {
    auto f = std::make_shared<PerspectiveViewFrustum>(KtPoint3_32f(0, 0, 50), 0, 0, 0, KtPoint3_32f(), 0.1f,
                                                      1000.0f, 1.0f, 1.0f);
    f->UpdateProjection();
    return f;
}

// A plane tilted away from the view, off its axis: any turn towards the viewer moves it.
TriangleListPtr Tilted(ListFlags flags) {
    const KtMatrix44_32f model = KtMatrix44_32f::Translation(10, -5, 0).Rotate(0, 1, 0, 1.1f);
    return MakeList(SquareAt(0, 4), flags, {model});
}

// One corner that differs is enough. The comparison is exact and against originalCorners, which a
// turn leaves as built, so a fresh list answers false.
bool Moved(const TriangleList& list) {
    for (std::size_t i = 0; i < list.geometry.corners.size(); ++i)
        if (!list.geometry.corners[i].Identical(list.geometry.originalCorners[i]))
            return true;
    return false;
}

} // namespace

TEST(Reorientation, WhichListsEachPassTurns) {
    const auto view = View();
    struct Case {
        const char* name;
        ListFlags flags;
        bool billboardedShadows;
        bool shadow, colour, pick; // turned in the pass
    };
    // The first two rows set sortKind 0 and stay put in the three passes, even with autoOrient 1.
    // The 3D plane turns for Draw once it auto-orients, and for the shadow pass when
    // billboardedShadows is on as well. Pick turns none of the rows.
    const Case cases[] = {
        {"a 2D layer", ListFlags{.sortKind = 0, .autoOrient = 1}, true, false, false, false},
        {"a sequence clip", ListFlags{.sortKind = 0}, false, false, false, false},
        {"a 3D plane that does not auto-orient", ListFlags{.autoOrient = 0}, true, false, false, false},
        {"an auto-oriented 3D plane", ListFlags{.autoOrient = 1}, false, false, true, false},
        {"... with billboarded shadows", ListFlags{.autoOrient = 1}, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::pair<RenderPassType, bool> passes[] = {{RenderPassType::ShadowCasters, c.shadow},
                                                          {RenderPassType::Draw, c.colour},
                                                          {RenderPassType::Pick, c.pick}};
        for (const auto& [pass, turned] : passes) {
            // A new list for each pass, because the step moves the corners in place and a turn
            // made for one pass would show up in the next.
            const auto list = Tilted(c.flags);
            list->properties->billboardedShadows = c.billboardedShadows;
            ReorientStep(pass, view)(list);
            EXPECT_EQ(Moved(*list), turned) << int(pass);
        }
    }
}

TEST(Reorientation, ATurnedListDescribesTheTurnedPlane) {
    const auto view = View();
    const auto list = Tilted(ListFlags{.autoOrient = 1});
    // Worked out before the turn, from the list as built, so that it can predict both sets of
    // corners below.
    const KtMatrix44_32f m = OrientationMatrix(*list, *view);
    ReorientStep(RenderPassType::Draw, view)(list);

    TextureCoordGenerator& outline = *list->geometry.coordGenerator;
    KtPoint3_32f mean;
    for (int i = 0; i < 4; ++i) {
        // The outline holds two sets: Corners() stays as built and WorkingCorners() carries the
        // turned plane. The turn has to move these along with the list's own corners, and the
        // centroid and normal with them.
        EXPECT_TRUE(Near3(outline.WorkingCorners()[i], Apply(m, outline.Corners()[i])));
        EXPECT_TRUE(Near3(list->geometry.corners[i], Apply(m, list->geometry.originalCorners[i])));
        mean = mean + outline.WorkingCorners()[i] * 0.25f;
    }
    EXPECT_TRUE(Near3(outline.Centroid(), mean));
    const auto& w = outline.WorkingCorners();
    // The cross product of the edges from corner 0 to corners 1 and 2; their order fixes the side
    // it points to. Edges (4, 0, 0) and (0, 4, 0), for instance, give (0, 0, 16), which normalises
    // to (0, 0, 1).
    KtVector3_32f n = KtVector3_32f(w[1].x - w[0].x, w[1].y - w[0].y, w[1].z - w[0].z)
                          .Cross(KtVector3_32f(w[2].x - w[0].x, w[2].y - w[0].y, w[2].z - w[0].z));
    n.Normalise();
    EXPECT_TRUE(Near3(outline.Normal(), n));
    KtVector3_32f towards(view->Position().x - mean.x, view->Position().y - mean.y,
                          view->Position().z - mean.z);
    towards.Normalise();
    EXPECT_TRUE(Near3(outline.Normal(), towards, 1e-3f)) << "it faces the viewer";

    // Turning again for the same view starts from the plane as built.
    const std::vector<KtPoint3_32f> once = list->geometry.corners;
    ReorientStep(RenderPassType::Draw, view)(list);
    for (std::size_t i = 0; i < once.size(); ++i)
        EXPECT_TRUE(list->geometry.corners[i].Identical(once[i]));
}

TEST(Reorientation, PassFilters) {
    struct Case {
        const char* name;
        bool visible, castsWhenHidden, culled;
        bool dropFromShadows, dropFromOthers;
    };
    // A filter answers true to drop the list. castShadowsWhenHidden rescues a hidden list in the
    // shadow pass alone, and culled takes a visible one out of the other passes while it still
    // casts its shadow.
    const Case cases[] = {
        {"visible", true, false, false, false, false},
        {"hidden, casting shadows", false, true, false, false, true},
        {"hidden", false, false, false, true, true},
        {"visible but masked", true, false, true, false, true},
    };
    for (const Case& c : cases) {
        auto list = MakeList(SquareAt(0),
                             ListFlags{.visible = c.visible, .castShadowsWhenHidden = c.castsWhenHidden});
        list->culled = c.culled;
        EXPECT_EQ(ShadowPassFilter(list), c.dropFromShadows) << c.name;
        EXPECT_EQ(OtherPassFilter(list), c.dropFromOthers) << c.name;
    }
}

TEST(Reorientation, TheParallelPassMatchesTheSerialLoop) {
    const auto view = View();
    const auto build = [] {
        TriangleListVector lists;
        for (int i = 0; i < 10000; ++i) {
            // Spreads the planes over a 100 x 100 grid with varied tilts. List 1234 lands at x 34
            // - 50 = -16, y 12 - 50 = -38 and z 1234 % 7 = 2, rotated about (1, 1, 4) by 12.34. As
            // 1234 % 4 is 2, it is auto-oriented; one list in four is not, so both loops also meet
            // lists they leave alone.
            const KtMatrix44_32f model =
                KtMatrix44_32f::Translation(float(i % 100) - 50, float(i / 100) - 50, float(i % 7))
                    .Rotate(float(i % 3), 1, float(i % 5), 0.01f * float(i));
            lists.push_back(MakeList(SquareAt(0, 2), ListFlags{.autoOrient = i % 4 == 0 ? 0 : 1}, {model}));
        }
        return lists;
    };
    // Built twice, as both runs change their lists in place; the same formula gives both the same
    // start.
    const TriangleListVector parallel = build(), serial = build();
    ReorientLists(parallel, view, RenderPassType::Draw);
    const ReorientStep step(RenderPassType::Draw, view);
    for (const TriangleListPtr& list : serial)
        step(list);
    for (std::size_t i = 0; i < parallel.size(); ++i) {
        // Exact equality requires that a list's result depend on that list and the view, not on
        // the order in which the lists are handled.
        for (std::size_t k = 0; k < 4; ++k)
            ASSERT_TRUE(parallel[i]->geometry.corners[k].Identical(serial[i]->geometry.corners[k])) << i;
        ASSERT_TRUE(parallel[i]->geometry.coordGenerator->Normal().Identical(
            serial[i]->geometry.coordGenerator->Normal()));
    }
}
