// The containers of the selection tool's controls over a real composite-shot pane, the 2D effect's
// cross-hairs and the 3D effect layer's shapes: which children each makes for each selection, and
// the edits the cross-hairs make (checked by undoing).

#include <viewer/Effect2DControls.h>
#include <viewer/Effect3DControls.h>
#include <viewer/LayerControls.h>
#include <viewer/TransformControls.h>

#include "ControlsFixture.h"

#include <project/PropertyKeys.h>
#include <project/TextLayer.h>
#include <pyrel/Deflector.h>
#include <pyrel/Force.h>

namespace {

using namespace viewertest;

// Layer A's second effect, with three point parameters, the second one inside a group.
struct PointEffect {
    // The parameters are declared on the plugin before the instance is made from it, so the
    // instance sees all three. EndGroup comes before C is declared, which leaves B alone in the
    // group and puts C back at the outer level.
    PointEffect() {
        project::testsupport::TestTreeBuilder tree(*plugin->properties, plugin->ui);
        tree.DefinePoint(L"A", "a", 1, 0.0f, 0.0f);
        tree.BeginGroup(L"Group");
        tree.DefinePoint(L"B", "b", 1, 5.0f, 5.0f);
        tree.EndGroup();
        tree.DefinePoint(L"C", "c", 1, -5.0f, 5.0f);
        effect = project::EffectInstance::Create(plugin);
    }
    std::shared_ptr<project::testsupport::FakePlugin> plugin =
        std::make_shared<project::testsupport::FakePlugin>();
    project::EffectInstancePtr effect;
};

class LayerControlsTest : public ::testing::Test, public PaneFixture {
protected:
    // The fixture base is built first and the members next, so the shot, its layers and both
    // effects exist when this body runs. Open comes last, once the effects are attached and the
    // nested layer is in the shot, so the pane starts from the finished project.
    LayerControlsTest() {
        asset->AddEffect(points.effect);
        grade->AddEffect(onGrade.effect);
        // Only a layer of a composite shot can be a point in space.
        project->Assets().AddAsset(inner);
        nested->SetParentComposition(shot);
        shot->AddLayer(nested);
        nested->SetDimensions(project::LayerDimensions::Unrolled3D);
        Open();
    }
    PointEffect points;
    // A second instance with a plugin of its own, so a drag on the grade layer edits other
    // animation than a drag on layer A.
    PointEffect onGrade;
    project::CompositionAssetPtr inner =
        project::CompositionAsset::Create(L"Inner", project::AudioVideoSettings::Preset_PAL, 50);
    project::AssetLayerPtr nested = project::AssetLayer::Create(inner);
};

// Types lists the children in order, so each comparison fixes the sequence as well as the set.
// That lets the later lines reach a child by its index.
TEST_F(LayerControlsTest, ALayerShowsTheManipulatorsItsSelectionAsksFor) {
    // The rows differ in what is selected, not in the layer. One mask gets the bounding box and
    // two get outlines. One effect gets its cross-hairs, but an effect together with a mask falls
    // back to the same three children as the layer itself.
    const struct {
        Selected selection;
        std::vector<int> children;
        const char* what;
    } cases[] = {
        {{{common::DataTypeAssetLayer, asset->ID()}},
         {ControlQuad, ControlMoveRotateGroup, ControlOrigin},
         "layer"},
        {{{common::DataTypeMask, mask0->ID()}}, {ControlMaskBoundingBox}, "one mask"},
        {{{common::DataTypeMask, mask0->ID()}, {common::DataTypeMask, mask1->ID()}},
         {ControlMaskOutline, ControlOutline},
         "two masks"},
        {{{common::DataTypeVisualEffect, points.effect->ID()}}, {ControlQuad, ControlEffect2D}, "one effect"},
        {{{common::DataTypeVisualEffect, points.effect->ID()}, {common::DataTypeMask, mask0->ID()}},
         {ControlQuad, ControlMoveRotateGroup, ControlOrigin},
         "an effect and a mask"},
    };
    // The control is fetched once and kept: each Select changes its children, while the layer
    // control itself stays the same object.
    const ControlPtr layer = Top(ControlLayer, asset);
    EXPECT_EQ(layer->Type(), ControlLayer);
    for (const auto& c : cases) {
        Select(c.selection);
        EXPECT_EQ(Types(layer), c.children) << c.what;
    }

    // The origin is the real control with the cross-hair icon; the rotation ring and the two arrows of
    // a flat layer fill the group while the layer is selected, and leave it when it is not.
    const auto groupChildren = [&] {
        // One count for each child of the move and rotate group, read from the layer's present
        // children at every call. {1, 2} is the single ring followed by the pair of arrows, and an
        // empty result means that the layer has no such group.
        std::vector<std::size_t> counts;
        for (const ControlPtr& child : layer->Children())
            if (child->Type() == ControlMoveRotateGroup)
                for (const ControlPtr& group : child->Children())
                    counts.push_back(group->Children().size());
        return counts;
    };
    Select({{common::DataTypeAssetLayer, asset->ID()}});
    ASSERT_EQ(Types(layer), (std::vector<int>{ControlQuad, ControlMoveRotateGroup, ControlOrigin}));
    // The ASSERT above guarantees that index 2 exists. The cast is a dynamic one so that a control
    // of another class gives null and fails the next line, where a static cast would read the
    // wrong object.
    const auto* origin = dynamic_cast<const OriginControl*>(layer->Children()[2].get());
    ASSERT_NE(origin, nullptr);
    EXPECT_EQ(origin->Icon(), CrossHair);
    EXPECT_EQ(groupChildren(), (std::vector<std::size_t>{1, 2}));
    // Selecting another layer deselects layer A, so its group has to disappear along with its
    // origin.
    Select({{common::DataTypeGradeLayer, grade->ID()}});
    EXPECT_EQ(Types(layer), std::vector<int>{ControlQuad}) << "only the quad, to pick the layer by";
    EXPECT_TRUE(groupChildren().empty());

    // A point in space: the point layer's gizmo and origin, no quad.
    const ControlPtr point = Top(ControlLayer, nested);
    Select({{common::DataTypeAssetLayer, nested->ID()}});
    // The gizmo sits one level deeper here than on a flat layer: the layer has a single child, and
    // the group and origin are that child's children. The ASSERT keeps the indexing below within
    // bounds.
    ASSERT_EQ(Types(point), std::vector<int>{ControlPointLayer});
    EXPECT_EQ(Types(point->Children()[0]), (std::vector<int>{ControlMoveRotateGroup, ControlOrigin}));
    EXPECT_TRUE(point->Children()[0]->Children()[1]->Settings().RubberBandSelectable);

    // Outside its time span a layer has no manipulators.
    Select({{common::DataTypeAssetLayer, asset->ID()}});
    // The layer is selected again first, so the empty list can only come from the time: the layer
    // now ends at frame 2 and the indicator stands at 10.
    asset->SetEndFrame(2);
    viewModel->SetCurrentTimeIndicator(10);
    manager->Refresh();
    EXPECT_TRUE(layer->Children().empty());
}

TEST_F(LayerControlsTest, TextLayersTakeThePointLayersCodeAndTheirOutlineForTheQuad) {
    const project::LayerPtr text = AddLayer(project::TextLayer::Create(L"Words", 200, 50));
    // The end is put well past the time the pane shows. Outside its span a layer gets no
    // manipulators, and the list below would be empty for that reason alone.
    text->SetEndFrame(250);
    // The type asked for and the type reported differ: the control is found as a text layer but
    // answers as a point layer. Code that branches on Type() therefore treats both alike.
    const ControlPtr control = Top(ControlTextLayer, text);
    EXPECT_EQ(control->Type(), ControlPointLayer);
    Select({{common::DataTypeTextLayer, text->ID()}});
    EXPECT_EQ(Types(control), (std::vector<int>{ControlTextOutline, ControlMoveRotateGroup, ControlOrigin}));
}

TEST_F(LayerControlsTest, AnEffectShowsOneCrossHairPerPointParameterInRowOrder) {
    Select({{common::DataTypeVisualEffect, points.effect->ID()}});
    const ControlPtr layer = Top(ControlLayer, asset);
    ASSERT_EQ(Types(layer), (std::vector<int>{ControlQuad, ControlEffect2D}));
    const ControlPtr effect = layer->Children()[1];
    ASSERT_EQ(Types(effect),
              (std::vector<int>{ControlEffect2DPoint, ControlEffect2DPoint, ControlEffect2DPoint}));
    // Keys are gathered in child order, so the comparison checks the order too: b, though inside a
    // group, comes between a and c. The static casts rely on the ASSERT above, which has already
    // established that each child is a point control.
    std::vector<std::string> keys;
    for (const ControlPtr& child : effect->Children())
        keys.push_back(std::static_pointer_cast<Effect2DPointControl>(child)->PropertyKey());
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c"}));

    asset->SetEndFrame(2);
    viewModel->SetCurrentTimeIndicator(10);
    // This control is built directly, after the time has moved, and its children are read with no
    // selection or refresh in between. The constructor itself must therefore leave them out when
    // the owning layer is not active.
    const Effect2DControl idle(TimelineObject::Create(project::LayerPtr(asset)), manager.get(),
                               points.effect);
    EXPECT_TRUE(idle.Children().empty()) << "the owner is not active now";
}

TEST_F(LayerControlsTest, ACrossHairDragSetsItsPointToThePixelUnderTheMouse) {
    Select({{common::DataTypeVisualEffect, points.effect->ID()}});
    const ControlPtr layer = Top(ControlLayer, asset);
    // Guards the indexing below: child 1 is the effect, and its child 0 is the cross-hair of the
    // first parameter, "a".
    ASSERT_EQ(Types(layer).size(), 2u);
    const auto a = std::static_pointer_cast<Effect2DPointControl>(layer->Children()[1]->Children()[0]);
    const QPoint centre = Pane(asset, KtPoint2_32f(0, 0));
    // Half a pixel of tolerance, because the expected place comes from a QPoint and so has been
    // brought to whole pixels.
    EXPECT_TRUE(Near(a->WidgetPoint(), KtPoint2_32f(float(centre.x()), float(centre.y())), 0.5f))
        << "(0, 0) is the layer's centre";

    // No moves are given, so the press and the release fall on the same pixel. Such a click must
    // not leave an empty step on the undo stack.
    Drag(centre, {});
    EXPECT_EQ(Stack().count(), 0) << "a click changes nothing";
    const QPoint corner = Pane(asset, KtPoint2_32f(-160, -90));
    // The drag passes through an intermediate pixel before the corner. Only the last position may
    // count, and both moves must end up in the one undo step checked below.
    Drag(centre, {centre + QPoint(-20, -20), corner});
    EXPECT_EQ(Point2(points.effect->Animation(), "a"), KtPoint2_32f(-160, -90));
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().text(0), QStringLiteral("Edit 2D point"));
    // One undo goes back to the value before the press, (0, 0), and not to the intermediate stop
    // of the drag.
    Stack().undo();
    EXPECT_EQ(Point2(points.effect->Animation(), "a"), KtPoint2_32f(0, 0));
}

TEST_F(LayerControlsTest, OnAGradeLayerAPointIsInTheShotsOwnSpace) {
    // The layer is moved off its default place so that its own space and the shot's no longer
    // coincide. If they did, the test could not tell which of the two the point is measured in.
    grade->Animation().SetStaticValue(project::keys::kPosition, KtPoint3_32f(50, 30, 0));
    Select({{common::DataTypeVisualEffect, onGrade.effect->ID()}});
    const ControlPtr layer = Top(ControlLayer, grade);
    ASSERT_EQ(Types(layer), (std::vector<int>{ControlQuad, ControlEffect2D}));
    const auto a = std::static_pointer_cast<Effect2DPointControl>(layer->Children()[1]->Children()[0]);
    EXPECT_TRUE(a->InShotSpace());
    Drag(QPoint(300, 200), {QPoint(shot->Width() / 2, shot->Height() / 2)});
    EXPECT_TRUE(Near(Point2(onGrade.effect->Animation(), "a"), KtPoint2_32f(0, 0), 0.5f))
        << "the shot's centre whatever the layer's placement";
}

class Effect3DControlsTest : public ::testing::Test, public PaneFixture {
protected:
    // The particle shot takes the fixture itself, whose base part is already built at this point.
    // The deflector and the force are members too, so they exist before the body attaches them to
    // the effect.
    Effect3DControlsTest() : particles(*this) {
        box->SetParentID(particles.effect->ID());
        particles.particles->AddDeflector(box);
        field->SetParentID(particles.effect->ID());
        particles.particles->AddForce(field);
        // Only the two cuboids get a size; the emitter's shape keeps its own. The three sizes
        // differ, and the width of 200 is the one halved in the wireframe test.
        for (const pyrel::ColliderPtr& collider : {box->Shape(), field->Shape()}) {
            collider->Animation().SetStaticValue("width", 200.0f);
            collider->Animation().SetStaticValue("height", 100.0f);
            collider->Animation().SetStaticValue("depth", 50.0f);
        }
        Open();
    }
    ParticleShot particles;
    pyrel::DeflectorPtr box = pyrel::Deflector::Create(pyrel::Collider::Cuboid);
    pyrel::ForcePtr field = pyrel::Force::Create(pyrel::Collider::Cuboid, pyrel::ForceStrategy::Directional);
};

TEST_F(Effect3DControlsTest, TheLayersGizmoGivesWayToTheSelectedShapes) {
    const ControlPtr layer = Top(ControlEffect3DLayer, particles.layer);
    EXPECT_EQ(layer->Type(), ControlEffect3DLayer);
    // With the layer itself selected the group and origin belong to the layer. Once shapes are
    // selected the same pair is found under each shape's control instead.
    Select({{common::DataType3DEffectLayer, particles.layer->ID()}});
    ASSERT_EQ(Types(layer), (std::vector<int>{ControlMoveRotateGroup, ControlOrigin}));
    EXPECT_TRUE(layer->Children()[1]->Settings().RubberBandSelectable);

    const KtID shape = particles.emitter->Shape()->ID();
    // Three entries name two shapes: the emitter's shape appears once as a shape and once as a
    // property row. Two controls must result, in the order in which the shapes are first named.
    Select({{common::DataTypeEmitterShape, shape},
            {common::DataTypePropertyRow, shape},
            {common::DataTypeDeflectorCollider, box->Shape()->ID()}});
    ASSERT_EQ(Types(layer), (std::vector<int>{ControlParticleShape, ControlParticleShape}))
        << "one control per shape however often it is designated";
    // The data type follows the shape's role, so the emitter's control reports the emitter type
    // even though the same ID was also selected as a property row.
    EXPECT_EQ(layer->Children()[0]->DataType(), common::DataTypeEmitterShape);
    EXPECT_EQ(layer->Children()[1]->DataType(), common::DataTypeDeflectorCollider);
    EXPECT_EQ(Types(layer->Children()[0]), (std::vector<int>{ControlMoveRotateGroup, ControlOrigin}));
}

TEST_F(Effect3DControlsTest, WireframesAreUnitShapesInTheirObjectsColour) {
    // A cuboid has 12 edges and each is drawn as a separate line with two ends, which gives 24
    // vertices; a point shape draws none. The owner given to TimelineObject::Create tells a
    // deflector from a force, and with it the colour, since both are colliders of the same kind.
    const struct {
        TimelineObjectPtr object;
        int vertices;
        kcore::KtColorRGBA_32f colour;
        const char* what;
    } cases[] = {
        {TimelineObject::Create(box->Shape(), TimelineObject::OwnerDeflector), 24, ControlPalette::AxisX,
         "deflector"},
        {TimelineObject::Create(field->Shape(), TimelineObject::OwnerForce), 24, ControlPalette::AxisY,
         "force"},
        {TimelineObject::Create(particles.emitter->Shape()), 0, ControlPalette::AxisZLight, "point shape"},
    };
    for (const auto& c : cases) {
        // The controls come straight from the factory, without a selection. It can return null, so
        // the result is checked before the cast and the call through it.
        const ControlPtr control = CreateControlOfType(ControlParticleShape, c.object, manager.get());
        ASSERT_TRUE(control) << c.what;
        LineStyle style;
        // The style is filled in by the call, so its colour and primitive mean something only
        // after Wireframe has returned.
        const LineBatch lines = std::static_pointer_cast<ParticleShapeControl>(control)->Wireframe(style);
        EXPECT_EQ(lines.VertexCount(), c.vertices) << c.what;
        EXPECT_TRUE(style.colour == c.colour) << c.what;
        EXPECT_EQ(style.primitive, 1) << c.what;
    }
    // The collider's size scales the unit cube: half the width, about half the span on screen.
    const auto deflector = std::static_pointer_cast<ParticleShapeControl>(CreateControlOfType(
        ControlParticleShape, TimelineObject::Create(box->Shape(), TimelineObject::OwnerDeflector),
        manager.get()));
    const auto span = [&] {
        LineStyle style;
        const LineBatch lines = deflector->Wireframe(style);
        // The limits start far outside any real coordinate, so the first vertex replaces both.
        // Without vertices the difference would be hugely negative, and the check that the first
        // span is above 1 would fail.
        float minX = 1e9f, maxX = -1e9f;
        for (int i = 0; i < lines.VertexCount(); ++i) {
            minX = std::min(minX, lines.Vertex(i).x);
            maxX = std::max(maxX, lines.Vertex(i).x);
        }
        return maxX - minX;
    };
    const float wide = span();
    // The control is not made again after this change: the next span asks it for a new wireframe,
    // which has to pick up the new width.
    box->Shape()->Animation().SetStaticValue("width", 100.0f);
    // Also keeps the division below meaningful, since a span near zero would make the ratio
    // useless. Going from 200 to 100 should give about 0.5, and anything from 0.4 to 0.6 is
    // accepted.
    EXPECT_GT(wide, 1.0f);
    EXPECT_NEAR(span() / wide, 0.5f, 0.1f);
    EXPECT_EQ(
        CreateControlOfType(ControlParticleShape,
                            TimelineObject::Create(particles.force->Shape(), TimelineObject::OwnerForce),
                            manager.get()),
        nullptr)
        << "a global collider has no placement and gets no control";
}

} // namespace
