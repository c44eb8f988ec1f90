// A wake-up's refresh against a fresh populate. Writes reach the document with no notice (a worker's
// result, a relink, an undo), and the pane hears only that something changed: after each kind of
// write, and after its reversal, the refreshed manager's controls must be the ones a manager
// populated afresh makes (kinds, objects, stacking, selected, enabled and active flags, positions,
// hit areas and which control a click at each point takes). And a value written on one layer of
// many makes no control anew.

#include <viewer/LayerControls.h>

#include "ControlsFixture.h"

#include <project/PropertyKeys.h>
#include <project/TextLayer.h>
#include <project/Tracker.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>

namespace {

using namespace viewertest;
using kcore::matl::KtPoint3_32f;

// The selection tool's registry in a composite-shot pane, and in the layer pane.
const std::map<int, int> kShotRegistry = {{1500, 2},  {1504, 2}, {1502, 30}, {1503, 32},
                                          {1505, 11}, {1501, 9}, {1506, 18}};
// OpenPane picks this one for a layer pane when the test names no tool.
const std::map<int, int> kLayerRegistry = {{1500, 2}};
// The mask tools' registry in a composite-shot pane.
const std::map<int, int> kMaskRegistry = {{1500, 22}, {1506, 22}, {1504, 22}};

// Reads the value at time 0 without an expression engine, which the tests keep for their undo
// steps. boost::get throws if the property holds another type than a three-part point.
KtPoint3_32f Point3(const project::PropertyManager& properties, const char* key) {
    std::shared_ptr<project::AbstractExpressionEngine> noEngine;
    return boost::get<KtPoint3_32f>(properties.ValueAtTime(key, 0, noEngine, nullptr));
}

// Pane pixels probed for hit areas.
constexpr int kGridStep = 24;

// Type and object ID, with no address, so that controls of two managers standing for the same
// thing get the same name.
std::string Name(const Control& control) {
    return std::to_string(control.Type()) + " " + control.ID().ToStdString();
}

// Writes one line for the control and then its children's, parents first. Indentation shows the
// depth, so a child moved to another parent or place in the order changes the text.
void DescribeTree(const ControlPtr& control, int depth, int width, int height,
                  std::vector<std::string>& out) {
    std::string line = std::string(std::size_t(depth) * 2, ' ') + Name(*control) + " data " +
                       std::to_string(control->DataType()) + " order " + std::to_string(control->Order());
    line += control->IsSelected() ? " selected" : "";
    line += control->IsEnabled() ? "" : " disabled";
    line += control->IsActive() ? " active" : " idle";
    // A control may throw here instead of giving a position. That is recorded as a dash, so the
    // two managers agree just when both have no position for it.
    try {
        const KtPoint2_32f at = control->PositionToWidget();
        // Positions are kept to a tenth of a pixel: 12.34 becomes 123. Smaller rounding noise does
        // not usually count as a difference.
        line += " at " + std::to_string(std::lround(at.x * 10.0f)) + "," +
                std::to_string(std::lround(at.y * 10.0f));
    } catch (const std::exception&) {
        line += " at -";
    }
    // One mark for each grid point, row by row; a viewport of 720 by 576 would give 30 times 24,
    // or 720 marks. The hash keeps the line short, and needs to be repeatable just within this
    // run, as both descriptions are made in it.
    std::string hits;
    for (int y = 0; y < height; y += kGridStep)
        for (int x = 0; x < width; x += kGridStep)
            hits += control->IsClickable(x, y) ? '#' : '.';
    line += " hits " + std::to_string(std::hash<std::string>()(hits));
    out.push_back(line);
    for (const ControlPtr& child : control->Children())
        DescribeTree(child, depth + 1, width, height, out);
}

// Everything of a manager's controls that a person sees or a click meets.
std::vector<std::string> Describe(ControlManager& manager, int width, int height) {
    // Three views go into one list: the trees, the manager's flat list in its own order, and who
    // takes a click at each grid point. Both managers must be described with the same width and
    // height, or the grids differ.
    std::vector<std::string> lines;
    for (const ControlPtr& top : manager.TopLevelControls())
        DescribeTree(top, 0, width, height, lines);
    // The order of this list is compared too, so the same controls stacked differently do not
    // pass.
    for (const ControlPtr& control : manager.Controls())
        lines.push_back("click " + Name(*control));
    for (int y = 0; y < height; y += kGridStep) {
        std::string row = "row " + std::to_string(y) + ":";
        for (int x = 0; x < width; x += kGridStep) {
            // IsClickable in the tree lines asks each control by itself. This asks the manager,
            // which settles who wins where controls overlap.
            const ControlPtr taken = manager.ControlAt(x, y);
            row += " " + (taken ? Name(*taken) : std::string("-"));
        }
        lines.push_back(row);
    }
    return lines;
}

// The first line where two descriptions part, for a readable failure.
std::string FirstDifference(const std::vector<std::string>& refreshed,
                            const std::vector<std::string>& fresh) {
    for (std::size_t i = 0; i < std::max(refreshed.size(), fresh.size()); ++i) {
        const std::string a = i < refreshed.size() ? refreshed[i] : "<none>";
        const std::string b = i < fresh.size() ? fresh[i] : "<none>";
        if (a != b)
            return "line " + std::to_string(i) + "\n refreshed: " + a + "\n fresh:     " + b;
    }
    return {};
}

// One change and its reversal, with the selection to start from. The functions capture the test's
// locals by reference, so a list must be run inside the test that builds it. The undo matters
// beyond its own check, since later entries work on the same project.
struct Write {
    const char* what;
    PaneFixture::Selected selection;
    std::function<void()> write;
    std::function<void()> undo;
};

// Keeps one long-lived manager, changes things beneath it, and compares it with a throwaway
// manager populated at that moment. A control left stale by one write therefore stays in place to
// be caught at a later check as well.
class ControlRefreshTest : public ::testing::Test, public PaneFixture {
protected:
    void OpenPane(bool layerPane, const std::map<int, int>* tool = nullptr) {
        Open(layerPane);
        // A tool given by the test wins over the kind of pane. The copy is kept because the fresh
        // managers must be given the same registry, or they would make other controls.
        registry = tool ? *tool : layerPane ? kLayerRegistry : kShotRegistry;
        manager->ControlTypes() = registry;
        // Comes after the registry is set, as the controls are to be made from it.
        manager->Populate();
    }
    int Width() const { return viewModel->ViewportSize()[0]; }
    int Height() const { return viewModel->ViewportSize()[1]; }
    // The refreshed manager against one populated now over the same pane.
    void ExpectAsFresh(const std::string& when) {
        // Refresh brings the manager up to date with the writes, and the comparison itself is
        // shared with the tests that rely on a notice.
        manager->Refresh();
        ExpectNoticedAsFresh(when);
    }
    // The same with no refresh: what the notice made of the controls alone.
    void ExpectNoticedAsFresh(const std::string& when) {
        // Shares the view model with the manager under test, so both see the same document,
        // selection and playhead. It lives for this one comparison.
        ControlManager fresh(viewModel, ControlManager::GeometryOnly{});
        fresh.ControlTypes() = registry;
        fresh.Populate();
        const std::vector<std::string> noticed = Describe(*manager, Width(), Height());
        const std::vector<std::string> made = Describe(fresh, Width(), Height());
        // The whole lists are compared, and the message adds the first line that differs because
        // the lists are long.
        EXPECT_EQ(noticed, made) << when << ": " << FirstDifference(noticed, made);
    }
    void Run(const std::vector<Write>& writes) {
        for (const Write& w : writes) {
            Select(w.selection);
            // Checked before the write too, so that a fault in following the new selection is not
            // blamed on the write. Each entry thus makes three comparisons: before, after and
            // undone.
            ExpectAsFresh(std::string(w.what) + " (before)");
            w.write();
            ExpectAsFresh(std::string(w.what));
            w.undo();
            ExpectAsFresh(std::string(w.what) + ", undone");
        }
    }
    // Writes the value straight into the layer's animation and sends the manager no notice; the
    // caller chooses when to refresh.
    void MoveTo(const project::LayerPtr& layer, const KtPoint3_32f& position) {
        layer->Animation().SetStaticValue(project::keys::kPosition, position);
    }

    std::map<int, int> registry;
};

TEST_F(ControlRefreshTest, AShotPaneAfterEachUnnoticedWriteIsAsIfPopulatedAfresh) {
    // A text layer and a point in space beside A, the camera and the grade; A is the grade's child.
    const project::LayerPtr text = project::TextLayer::Create(L"Words", 200, 50);
    text->SetParentComposition(shot);
    shot->AddLayer(text);
    const auto inner =
        project::CompositionAsset::Create(L"Inner", project::AudioVideoSettings::Preset_PAL, 50);
    project->Assets().AddAsset(inner);
    const project::AssetLayerPtr nested = project::AssetLayer::Create(inner);
    nested->SetParentComposition(shot);
    shot->AddLayer(nested);
    // This gives the pane a nested composition among its layers, to be selected further down as
    // the point.
    nested->SetDimensions(project::LayerDimensions::Unrolled3D);
    // With the grade as A's parent, moving the grade must also move A's controls, which the second
    // write relies on.
    asset->SetParentLayer(project::LayerPtr(grade));
    OpenPane(false);

    // The starting positions are read before any write, so that each undo can put back exactly
    // what was there.
    const KtPoint3_32f home = Point3(asset->Animation(), project::keys::kPosition);
    const KtPoint3_32f gradeHome = Point3(grade->Animation(), project::keys::kPosition);
    const KtPoint3_32f cameraHome = Point3(camera->Animation(), project::keys::kPosition);
    // Made once and held here, so that the undo removes the very object that was added and it
    // outlives its removal.
    const project::MaskPtr extra = project::Mask::Create(L"M2");
    const project::EffectInstancePtr second = project::EffectInstance::Create(plugin);
    const Selected layerA = {{common::DataTypeAssetLayer, asset->ID()}};
    const Selected mask = {{common::DataTypeMask, mask0->ID()}};
    const Selected fx = {{common::DataTypeVisualEffect, effect->ID()}};
    const std::vector<Write> writes = {
        {"A's position", layerA,
         [&] {
             MoveTo(asset, {60, 40, 0});
         },
         [&] { MoveTo(asset, home); }},
        {"the parent's position", layerA,
         [&] {
             MoveTo(grade, {-50, 30, 0});
         },
         [&] { MoveTo(grade, gradeHome); }},
        {"A made 3D and the camera moved", layerA,
         [&] {
             // The layer goes 3D first, so that the camera's shift of 40 can bear on where its
             // controls appear. The undo goes back in the opposite order.
             asset->SetDimensions(project::LayerDimensions::Plane3D);
             camera->Animation().SetStaticValue(project::keys::kPosition,
                                                KtPoint3_32f(cameraHome.x + 40, cameraHome.y, cameraHome.z));
         },
         [&] {
             camera->Animation().SetStaticValue(project::keys::kPosition, cameraHome);
             asset->SetDimensions(project::LayerDimensions::Dimensions2D);
         }},
        {"the edited mask's outline grown", mask,
         [&] {
             // The new point goes to the end of the path, so the undo can take it off again by
             // removing the last one.
             mask0->EditPath([&](auto& path) {
                 path.Points().Append(project::PathPoint::Create(150.0f, 120.0f, mask0->Path().ID()));
             });
         },
         [&] { mask0->EditPath([](auto& path) { path.Points().RemoveAt(path.Points().Count() - 1); }); }},
        {"a mask added", mask, [&] { asset->AddMask(extra); }, [&] { asset->RemoveMask(extra); }},
        {"the masks moved", mask, [&] { asset->MoveMask(0, 1); }, [&] { asset->MoveMask(1, 0); }},
        {"the edited mask removed", mask, [&] { asset->RemoveMask(mask0); },
         [&] { asset->InsertMask(0, mask0); }},
        {"an effect added", fx, [&] { asset->AddEffect(second); }, [&] { asset->RemoveEffect(second); }},
        {"the selected effect removed", fx, [&] { asset->RemoveEffect(effect); },
         [&] { asset->InsertEffect(0, effect); }},
        {"the selection moved to the grade", layerA,
         [&] {
             // In this entry the selection is the thing written. It is set on the view model, and
             // the manager finds out at its refresh.
             viewModel->SetSelection({{common::DataTypeGradeLayer, {grade->ID()}}});
         },
         [&] {
             viewModel->SetSelection({{common::DataTypeAssetLayer, {asset->ID()}}});
         }},
        {"the selection moved to two masks", layerA,
         [&] {
             viewModel->SetSelection({{common::DataTypeMask, {mask0->ID(), mask1->ID()}}});
         },
         [&] {
             viewModel->SetSelection({{common::DataTypeAssetLayer, {asset->ID()}}});
         }},
        {"the selection moved to the text and the point",
         {},
         [&] {
             // Starts from an empty selection and selects two layers of different kinds at once;
             // the undo empties it again.
             viewModel->SetSelection(
                 {{common::DataTypeTextLayer, {text->ID()}}, {common::DataTypeAssetLayer, {nested->ID()}}});
         },
         [&] { viewModel->SetSelection(ViewSelection::Hash()); }},
        {"A hidden", layerA, [&] { asset->SetVisible(false); }, [&] { asset->SetVisible(true); }},
        {"A cut short before the playhead", layerA,
         [&] {
             // A ends at frame 5 while the playhead stands at 10, so the selected layer is no
             // longer there at the time shown.
             asset->SetEndFrame(5);
             viewModel->SetCurrentTimeIndicator(10);
         },
         [&] {
             asset->SetEndFrame(250);
             viewModel->SetCurrentTimeIndicator(0);
         }},
        {"the playhead past the text and the point", layerA,
         [&] {
             // Both layers end at 20 and the playhead goes to 30. The undo moves the playhead
             // alone: at frame 0 it is before both ends again. They stay at 20, which no later
             // entry meets, as this is the last.
             text->SetEndFrame(20);
             nested->SetEndFrame(20);
             viewModel->SetCurrentTimeIndicator(30);
         },
         [&] { viewModel->SetCurrentTimeIndicator(0); }},
    };
    Run(writes);
}

TEST_F(ControlRefreshTest, ALayerPaneAfterEachUnnoticedTrackingWriteIsAsIfPopulatedAfresh) {
    OpenPane(true);
    const project::TrackingPointPtr primary = tracker->PrimaryTrackingPoint();
    const project::TrackingPointPtr secondary = tracker->SecondaryTrackingPoint();
    // Created here but left off the layer until its write adds it, so the first comparisons see a
    // single tracker.
    const project::TrackerPtr another =
        project::Tracker::Create(L"Another", {40.0f, 40.0f}, {20.0f, 20.0f}, 8.0f, 16.0f);
    const Selected trackers = {{common::DataTypeTracker, tracker->ID()}};
    const Selected point = {{common::DataTypeTrackingPoint, primary->ID()}};
    // Saved before the writes, for the undo of the feature's move.
    const KtPoint2_32f feature = Point2(primary->Animation(), project::keys::kFeaturePosition);
    // Besides the document these entries change a view option and the selection, which a refresh
    // must follow just as well.
    const std::vector<Write> writes = {
        {"the other point shown", trackers, [&] { secondary->SetVisible(true); },
         [&] { secondary->SetVisible(false); }},
        {"a second tracker", trackers, [&] { asset->AddTracker(another); },
         [&] { asset->RemoveTracker(another); }},
        {"the point's feature moved", point,
         [&] { primary->Animation().SetStaticValue(project::keys::kFeaturePosition, KtPoint2_32f(60, 50)); },
         [&] { primary->Animation().SetStaticValue(project::keys::kFeaturePosition, feature); }},
        {"the tracked paths switched off", point,
         [&] { viewModel->ViewState().options.showTrackingPaths = false; },
         [&] { viewModel->ViewState().options.showTrackingPaths = true; }},
        {"the selection moved to the tracker", point,
         [&] {
             // From the point up to the tracker that owns it, and back, without a tracking value
             // being changed.
             viewModel->SetSelection({{common::DataTypeTracker, {tracker->ID()}}});
         },
         [&] {
             viewModel->SetSelection({{common::DataTypeTrackingPoint, {primary->ID()}}});
         }},
    };
    Run(writes);
}

TEST_F(ControlRefreshTest, AShotPaneUnderTheMaskToolsAfterEachUnnoticedWriteIsAsIfPopulatedAfresh) {
    // The tool's registry replaces the one for shot panes, and the fresh managers get it too
    // through the fixture's copy.
    OpenPane(false, &kMaskRegistry);
    // Layer and mask are selected together, and this is the state most of the entries return to.
    const Selected edited = {{common::DataTypeAssetLayer, asset->ID()}, {common::DataTypeMask, mask0->ID()}};
    const std::vector<Write> writes = {
        {"a point added to the edited mask", edited,
         [&] {
             // Adds to the path of a mask that is being edited, so the kept controls must gain one
             // for the new point and lose it on undo.
             mask0->EditPath([&](auto& path) {
                 path.Points().Append(project::PathPoint::Create(150.0f, 120.0f, mask0->Path().ID()));
             });
         },
         [&] { mask0->EditPath([](auto& path) { path.Points().RemoveAt(path.Points().Count() - 1); }); }},
        {"the edited mask closed", edited, [&] { mask0->EditPath([](auto& path) { path.SetClosed(true); }); },
         [&] { mask0->EditPath([](auto& path) { path.SetClosed(false); }); }},
        {"the selection moved to both masks", edited,
         [&] {
             // The layer stays selected while the second mask joins the first, so what changes is
             // the set of masks alone.
             viewModel->SetSelection({{common::DataTypeAssetLayer, {asset->ID()}},
                                      {common::DataTypeMask, {mask0->ID(), mask1->ID()}}});
         },
         [&] {
             viewModel->SetSelection(
                 {{common::DataTypeAssetLayer, {asset->ID()}}, {common::DataTypeMask, {mask0->ID()}}});
         }},
        {"the selection moved to the grade", edited,
         [&] {
             // The undo leaves nothing selected instead of going back to the starting selection.
             // Run selects afresh for each entry, and the notice check below selects for itself.
             viewModel->SetSelection({{common::DataTypeGradeLayer, {grade->ID()}}});
         },
         [&] { viewModel->SetSelection(ViewSelection::Hash()); }},
    };
    Run(writes);

    // A notice of the closed path reaches the layer's control alone.
    Select(edited);
    // The write comes before the notice, so that whatever the manager reads in answer to it is
    // already the closed path.
    mask0->EditPath([](auto& path) { path.SetClosed(true); });
    manager->NotifyDataChanged(asset->ID(), common::DataTypeAssetLayer, common::DataFieldPathClosed);
    // No Refresh here: it could repair what the notice missed and hide the failure.
    ExpectNoticedAsFresh("a notice of the closed path");
}

// The playhead's move changes no revision: the pane hears of it by a notice alone, which reaches the
// top-level controls that watch the time, and their kept children must show the new time too.
TEST_F(ControlRefreshTest, AfterANoticeOfThePlayheadTheControlsAreAsIfPopulatedAfresh) {
    // The third point of the mask gets keys with two positions, so the mask's box depends on the
    // time. The mask must have at least three points.
    const project::PathPointPtr& corner = mask0->PathPoints()[2];
    corner->Animation().AddKeyFrame(project::keys::kPosition, project::KeyFrame(0, KtPoint2_32f(20, 10)));
    corner->Animation().AddKeyFrame(project::keys::kPosition, project::KeyFrame(400, KtPoint2_32f(250, 160)));
    OpenPane(false);
    Select({{common::DataTypeMask, mask0->ID()}});
    // Forward to 10 and then back to 0, so that a control which moved once but does not return is
    // caught as well.
    for (const int frame : {10, 0}) {
        viewModel->SetCurrentTimeIndicator(frame);
        // In a shot pane the playhead belongs to the composition, so the notice names the shot.
        // The layer pane's test names the layer and another field.
        manager->NotifyDataChanged(shot->ID(), common::DataTypeCompositionAsset,
                                   common::DataFieldCompositionCti);
        ExpectNoticedAsFresh("the edited mask's box at frame " + std::to_string(frame));
    }
}

TEST_F(ControlRefreshTest, AfterANoticeOfThePlayheadTheLayerPanesTrackingControlsAreAsIfPopulatedAfresh) {
    const project::TrackingPointPtr primary = tracker->PrimaryTrackingPoint();
    // The feature moves between two keys, so the areas drawn around it are in different places at
    // the frames tried below.
    primary->Animation().AddKeyFrame(project::keys::kFeaturePosition,
                                     project::KeyFrame(0, KtPoint2_32f(10, 10)));
    primary->Animation().AddKeyFrame(project::keys::kFeaturePosition,
                                     project::KeyFrame(400, KtPoint2_32f(120, 90)));
    OpenPane(true);
    Select({{common::DataTypeTrackingPoint, primary->ID()}});
    for (const int frame : {10, 0}) {
        viewModel->SetCurrentTimeIndicator(frame);
        // The playhead has moved by now, and this notice is the manager's one hint of it; the
        // comparison that follows does no refresh.
        manager->NotifyDataChanged(asset->ID(), common::DataTypeAssetLayer, common::DataFieldViewerCti);
        ExpectNoticedAsFresh("the tracked point's areas at frame " + std::to_string(frame));
    }
}

TEST_F(ControlRefreshTest, AValueWrittenOnOneLayerOfManyMakesNoControlAnew) {
    std::vector<project::GradeLayerPtr> layers;
    // Enough layers that remaking the controls of the whole pane for one changed value would show
    // up as hundreds of new ones.
    for (int i = 0; i < 420; ++i) {
        layers.push_back(project::GradeLayer::Create(L"Grade", 40, 30));
        layers.back()->SetParentComposition(shot);
        shot->AddLayer(layers.back());
    }
    OpenPane(false);
    const project::GradeLayerPtr& dragged = layers[7];
    Select({{common::DataTypeGradeLayer, dragged->ID()}});
    // Held, so that no control made afresh can take the address of one let go.
    const std::vector<ControlPtr> before = manager->Controls();
    // Addresses tell a kept control from a remade one, which the descriptions cannot do because
    // they compare by type and ID.
    const std::set<const Control*> known = [&] {
        std::set<const Control*> set;
        for (const ControlPtr& control : before)
            set.insert(control.get());
        return set;
    }();
    // At least two controls for each added layer, more than 840 together. Without this, a pane
    // with few or no controls would pass the count below while proving nothing. ASSERT ends the
    // test here if it fails.
    ASSERT_GT(before.size(), 420u * 2);

    // Three small moves, to (10, 5), (20, 10) and (30, 15), each with its own refresh, as a drag
    // would cause.
    for (int step = 1; step <= 3; ++step) {
        MoveTo(dragged, {float(10 * step), float(5 * step), 0});
        manager->Refresh();
    }
    // Counts the controls present now whose address was not there before the moves.
    std::size_t made = 0;
    for (const ControlPtr& control : manager->Controls())
        made += known.count(control.get()) ? 0 : 1;
    EXPECT_EQ(made, 0u) << "controls made anew by three wake-ups after a value of one layer changed";
    // Complements the count above, which would not notice controls that were dropped.
    EXPECT_EQ(manager->Controls().size(), before.size());
    // Keeping the controls is not enough; they must also show the moved layer. This comes last
    // because it refreshes once more, which would blur the count of three.
    ExpectAsFresh("after the drag's wake-ups");
}

} // namespace
