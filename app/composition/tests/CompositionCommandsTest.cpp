// The composite shot's commands, each pushed, undone and redone over the small shot: the document
// after undo is exactly as before, after redo exactly as after the push.

#include "CompositionTestKit.h"

#include <composition/KeyFrameCommands.h>
#include <composition/PropertyDataCommands.h>
#include <composition/RemoveLayerCmd.h>

#include <model/KeyFrameMetaTypes.h>
#include <model/PropertyValues.h>
#include <model/ValueMetaTypes.h>

#include <QUndoStack>

#include <project/PropertyKeys.h>

namespace comptest {
namespace {

using common::CommandProcessor;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtVector2_32f;

// Qt's arg() prints a double with six significant digits by default, so two points that differ
// further down give the same text: 1000.001 and 1000 both come out as 1000.
QString PointText(const KtPoint2_32f& p) {
    return QStringLiteral("(%1,%2)").arg(double(p.x)).arg(double(p.y));
}

// Frames are joined with semicolons in the order ForEach visits them, and an empty list gives an
// empty string. The ID is part of the text, so an undo that restores a frame at the right time and
// value but under a new ID still fails the comparison.
QString KeyFramesText(const project::KeyFrameList& list) {
    QStringList frames;
    list.ForEach([&](const project::KeyFrame& k) {
        // Type and both handles are printed next to the value because some commands change them
        // together. Setting a type, for instance, also moves the handles, and undo has to restore
        // all of it.
        frames << QStringLiteral("%1@%2=%3 t%4 %5 %6")
                      .arg(QString::fromStdString(k.ID().ToStdString()))
                      .arg(k.Time())
                      .arg(common::DataUtilities::PropertyValueAsVariant(k.Value()).toString())
                      .arg(k.Type())
                      .arg(PointText(k.IncomingPoint()), PointText(k.OutgoingPoint()));
    });
    return frames.join(QLatin1Char(';'));
}

// Everything of the shot that the commands below change, as text.
QString Snapshot(ShotFixture& f) {
    // The lines are comparable only as a whole: the layer order, each layer's fields and the key
    // frames are all positional, so a layer restored at the wrong index shows up as a difference.
    // A command that changes something not printed here needs a new line, or its undo goes
    // unchecked.
    QStringList lines;
    for (const project::LayerPtr& layer : f.shot->Layers()) {
        const project::PropertyManager& m = layer->Animation();
        // HasProperty is asked first because layers don't all carry the same properties. A dash
        // stands for a missing one, which keeps it distinct from a property whose value prints as
        // empty text.
        const auto value = [&m](const char* key) {
            return m.HasProperty(key)
                       ? common::DataUtilities::PropertyValueAsVariant(m.StaticValue(key)).toString()
                       : QStringLiteral("-");
        };
        lines << QStringLiteral("layer %1 parent %2 visible %3 rotZ %4 pos %5")
                     .arg(QString::fromStdWString(layer->Name()),
                          QString::fromStdString(layer->ParentLayerID().ToStdString()))
                     .arg(layer->IsVisible())
                     .arg(value(project::keys::kRotationZ), value(project::keys::kPosition));
        // Key frames and static value are both recorded, since removing all key frames writes the
        // static value as well.
        if (m.HasProperty(project::keys::kOpacity))
            lines << "  opacity " + KeyFramesText(m.KeyFrames(project::keys::kOpacity)) + " static " +
                         value(project::keys::kOpacity);
    }
    lines << "tracker destination " + QString::fromStdString(f.tracker->DestinationLayerID().ToStdString());
    lines << "mask motion " + KeyFramesText(f.mask0->Animation().KeyFrames(project::keys::kMotionPath));
    // A motion-path key frame on the mask has counterparts on the three keys of each path point.
    // Without these lines a command that restored the mask but left stray frames on the points
    // would pass.
    for (const project::PathPointPtr& p : f.mask0->PathPoints())
        for (const char* key :
             {project::keys::kPosition, project::keys::kLeftHandle, project::keys::kRightHandle})
            lines << QStringLiteral("  point %1 ").arg(key) + KeyFramesText(p->Animation().KeyFrames(key));
    // The playhead is included because one case changes nothing else, and the check that the
    // snapshot differs after a push would fail without it.
    lines << QStringLiteral("cti %1").arg(f.shot->CurrentTimeIndicator());
    return lines.join(QLatin1Char('\n'));
}

class CompositionCommandsTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so edits made to f in one test don't
    // reach the next. The undo stack, in contrast, is reached through a singleton.
    void SetUp() override { f.Start(); }
    QVariant Layer(const project::LayerPtr& layer) const { return Hold(layer); }
    ShotFixture f;
};

// One command, with the document it starts from and what its push must show.
struct CommandCase {
    // Shown in the failure trace, since all cases run inside a single test.
    const char* name;
    // Edits the shot directly, before the first snapshot, so undo must keep these edits. It may be
    // null when the shot as started will do.
    std::function<void(ShotFixture&)> prepare;
    // Builds the command but must not push it: the runner reads its text first, clears the
    // recorder and then does the push itself.
    std::function<QUndoCommand*(ShotFixture&)> make;
    // The text straight after construction. It can differ from the one after the push:
    // "SetData(false)" becomes "Set Layer Visible (0)".
    QString textBefore;
    // The text of the entry on the stack after the push. An empty string skips this check.
    QString textAfter;
    QStringList notified;                    // each must be among the lines logged by the push
    std::function<void(ShotFixture&)> check; // the change is in the document
    // The playhead's moves raise no revision: no picture or sound depends on them.
    bool movesThePlayheadOnly = false;
};

// Data, static properties and parenting of the layers and of the shot.
std::vector<CommandCase> LayerDataCases() {
    return {
        {"set data",
         nullptr,
         [](ShotFixture& f) {
             // The new value is the last argument. No old value is passed, so the command has to
             // get it from the document for its undo.
             return new SetDataCmd(f.model, common::DataTypeGradeLayer, f.grade->ID(),
                                   common::DataFieldLayerVisible, false);
         },
         "SetData(false)",
         "Set Layer Visible (0)",
         {"data 1504 f3001"},
         [](ShotFixture& f) { EXPECT_FALSE(f.grade->IsVisible()); }},
        {"set data of the shot by any identifier",
         nullptr,
         [](ShotFixture& f) {
             // The generated identifier belongs to no object of the shot, yet the playhead must
             // still move to 12: for this data type the identifier does not select the target.
             return new SetDataCmd(f.model, common::DataTypeCompositionAsset, KtID::Generate(),
                                   common::DataFieldCompositionCti, 12);
         },
         "SetData(12)",
         "",
         {"data 1404 f2609"},
         [](ShotFixture& f) { EXPECT_EQ(f.shot->CurrentTimeIndicator(), 12); },
         true},
        {"set static property",
         nullptr,
         [](ShotFixture& f) {
             // The caller hands over just the new value 45, while the expected text reads "0->45",
             // so the old value comes from the layer itself.
             return new SetStaticPropertyDataCmd(
                 f.model, common::DataTypeAssetLayer, Hold(project::LayerPtr(f.asset)),
                 common::TreeItem::ControlFloat, project::keys::kRotationZ, 45.0f);
         },
         "SetDataProperty (0->45)",
         "Set AssetLayer Rotation (45)", // the row label of a flat layer
         {"property 1500 rotationZ"},
         [](ShotFixture& f) {
             // boost::get throws when the variant holds another type, so this also checks that the
             // QVariant was converted to a float. The exact comparison is fine because 45 has an
             // exact float representation.
             EXPECT_EQ(boost::get<float>(f.asset->Animation().StaticValue(project::keys::kRotationZ)), 45.0f);
         }},
        {"set parent layer",
         [](ShotFixture& f) { f.shot->SetCurrentTimeIndicator(10); },
         [](ShotFixture& f) { return new SetParentLayerCmd(f.model, f.grade, f.camera); },
         "Set Parent Layer ('Camera')",
         "Set Parent Layer ('Camera')",
         {"data 1504 f3004", "property 1504 position", "property 1504 orientation", "property 1504 rotationZ",
          "property 1504 scale"},
         [](ShotFixture& f) { EXPECT_EQ(f.grade->ParentLayerID(), f.camera->ID()); }},
    };
}

// The key frames of one property: added, removed, moved and edited.
std::vector<CommandCase> KeyFrameCases() {
    // The cases build on the asset layer's two opacity key frames, value 50 at 0 ms and 80 at 400
    // ms. Changing them in the fixture changes the expected values and times below.
    return {
        {"insert key frame",
         nullptr,
         [](ShotFixture& f) {
             // 200 lies between the existing frames at 0 and 400, so the insertion meets no
             // duplicate.
             return new InsertKeyFrameCmd(f.model, common::DataTypeAssetLayer,
                                          Hold(project::LayerPtr(f.asset)), project::keys::kOpacity,
                                          project::KeyFrame(200, 60.0f));
         },
         "Insert KeyFrame (opacity - 200F)",
         "Insert KeyFrame (opacity - 200F)",
         {"kf+ 1500 opacity"},
         [](ShotFixture& f) { EXPECT_TRUE(f.opacity().Exists(200)); }},
        {"remove key frame",
         nullptr,
         [](ShotFixture& f) {
             return new RemoveKeyFrameCmd(f.model, common::DataTypeAssetLayer,
                                          Hold(project::LayerPtr(f.asset)), project::keys::kOpacity,
                                          f.opacity().At(400));
         },
         "Remove KeyFrame (opacity - 400)",
         "Remove KeyFrame (opacity - 400)",
         {"kf- 1500 opacity"},
         [](ShotFixture& f) { EXPECT_FALSE(f.opacity().Exists(400)); }},
        {"set key frame value",
         nullptr,
         [](ShotFixture& f) {
             // The new value comes before the old one: 50 is written and 80 is what undo returns
             // to. This overload finds the frame by ID, while the two cases that follow pass a
             // time in the same place.
             return new SetKeyFrameDataCmd(f.model, common::TreeItem::ControlFloat, project::keys::kOpacity,
                                           "Opacity", f.opacity().At(400).ID(), common::DataTypeAssetLayer,
                                           Hold(project::LayerPtr(f.asset)), common::DataFieldKeyFrameData,
                                           50.0f, 80.0f);
         },
         "Set Key Frame Data",
         "Set Opacity (50)",
         {"property 1500 f4001 opacity"},
         [](ShotFixture& f) { EXPECT_EQ(boost::get<float>(f.opacity().At(400).Value()), 50.0f); }},
        {"set the incoming point of a smooth key frame",
         [](ShotFixture& f) {
             // The type goes first, because setting it can recompute the handles, as the later
             // type case shows. In the opposite order the incoming point might be overwritten.
             f.EditOpacity(400, [&](project::KeyFrame& k) { k.SetType(project::KeyFrame::Smooth); });
             // The point is set explicitly to the value that is later passed to the command as the
             // old one, so that undo and the snapshot agree on (-132, 0).
             f.EditOpacity(400,
                           [&](project::KeyFrame& k) { k.SetIncomingPoint(KtPoint2_32f(-132.0f, 0.0f)); });
         },
         [](ShotFixture& f) {
             // The handle travels as a vector inside the QVariant, though the key frame stores a
             // point. A vector has no text form here, which is why the expected text ends in empty
             // brackets.
             return new SetKeyFrameDataCmd(
                 f.model, common::TreeItem::ControlFloat, project::keys::kOpacity, "Opacity", 400,
                 common::DataTypeAssetLayer, Hold(project::LayerPtr(f.asset)),
                 common::DataFieldKeyFrameIncoming, QVariant::fromValue(KtVector2_32f(-50.0f, 3.0f)),
                 QVariant::fromValue(KtVector2_32f(-132.0f, 0.0f)));
         },
         "Set Key Frame Data",
         "Set Opacity ()",
         {"property 1500 f4002 opacity"},
         [](ShotFixture& f) {
             // The type is checked along with the point: 6 is not the 3 that the next case expects
             // for Smooth, so a frame with a hand-set handle ends with a different type. Undo must
             // bring back the type as well.
             EXPECT_EQ(f.opacity().At(400).Type(), 6);
             EXPECT_EQ(f.opacity().At(400).IncomingPoint(), KtPoint2_32f(-50.0f, 3.0f));
         }},
        {"set the type of a key frame with free handles",
         [](ShotFixture& f) {
             // The type has to allow free handles before one is placed, the same order as in the
             // case above.
             f.EditOpacity(0, [&](project::KeyFrame& k) { k.SetType(project::KeyFrame::FreeControlPoints); });
             // (77, 9) is a handle that no automatic rule would give, so undo can restore it only
             // from a stored copy, not by setting the old type again.
             f.EditOpacity(0, [&](project::KeyFrame& k) { k.SetOutgoingPoint(KtPoint2_32f(77.0f, 9.0f)); });
         },
         [](ShotFixture& f) {
             // From here on the frame at time 0 is used, the first of the two, so it has a
             // neighbour on its outgoing side only.
             return new SetKeyFrameDataCmd(f.model, common::TreeItem::ControlFloat, project::keys::kOpacity,
                                           "Opacity", 0, common::DataTypeAssetLayer,
                                           Hold(project::LayerPtr(f.asset)), common::DataFieldKeyFrameType,
                                           QVariant::fromValue(project::KeyFrame::Smooth),
                                           QVariant::fromValue(project::KeyFrame::FreeControlPoints));
         },
         "Set Key Frame Data",
         "Set Opacity ()",
         {"property 1500 f4004 opacity"},
         [](ShotFixture& f) {
             // Changing to Smooth replaces the handles. There is no earlier frame, so the incoming
             // one is zero. The outgoing one is flat and reaches 0.33 of the 400 ms to the next
             // frame, that is 132.
             EXPECT_EQ(f.opacity().At(0).Type(), 3);
             EXPECT_EQ(f.opacity().At(0).IncomingPoint(), KtPoint2_32f());
             // The product is computed in double and then narrowed to float, so that the exact
             // comparison is made between equally rounded numbers.
             EXPECT_EQ(f.opacity().At(0).OutgoingPoint(), KtPoint2_32f(float(0.33 * 400), 0.0f));
         }},
        {"remove all key frames",
         [](ShotFixture& f) { f.shot->SetCurrentTimeIndicator(5); },
         [](ShotFixture& f) {
             // The playhead was put on frame 5 beforehand because the value at that place becomes
             // the static value. On frame 0 the result would be 50, and the interpolation would go
             // untested.
             return new RemoveAllKeyFramesCmd(f.model, common::DataTypeAssetLayer,
                                              Hold(project::LayerPtr(f.asset)), project::keys::kOpacity);
         },
         "Remove All 'opacity' KeyFrames",
         "Remove All 'opacity' KeyFrames",
         {"property 1500 opacity", "kf- 1500 opacity"},
         [](ShotFixture& f) {
             EXPECT_TRUE(f.opacity().IsEmpty());
             // 5 frames at 25 fps is 200 ms, half way from 50 to 80.
             EXPECT_NEAR(boost::get<float>(f.asset->Animation().StaticValue(project::keys::kOpacity)), 65.0f,
                         0.5f);
         }},
        {"move key frame",
         nullptr,
         [](ShotFixture& f) {
             // The target time 600 comes before the source time 400. The frame is named by its ID,
             // which it must keep, since the snapshots print it.
             return new MoveKeyFrameCmd(f.model, common::DataTypeAssetLayer, Hold(project::LayerPtr(f.asset)),
                                        project::keys::kOpacity, f.opacity().At(400).ID(), 600, 400);
         },
         "Move opacity KeyFrame To 600",
         "Move opacity KeyFrame To 600",
         {"property 1500 f4000 opacity"},
         [](ShotFixture& f) { EXPECT_TRUE(f.opacity().Exists(600) && !f.opacity().Exists(400)); }},
        {"edit key frame",
         nullptr,
         [](ShotFixture& f) {
             // Both are separate copies of the frame, so the setters below don't touch the
             // document. The edited copy keeps the ID of the old one, and the change happens when
             // the command is pushed.
             const project::KeyFrame old = f.opacity().At(400);
             project::KeyFrame edited = old;
             edited.SetValue(20.0f);
             // Value and outgoing point change in a single command, and the push must announce
             // each with its own line. The time stays the same, hence "400 -> 400" in the text.
             edited.SetOutgoingPoint(KtPoint2_32f(10.0f, 1.0f));
             return new EditKeyFrameCmd(f.model, common::DataTypeAssetLayer, Hold(project::LayerPtr(f.asset)),
                                        project::keys::kOpacity, "Opacity", edited, old);
         },
         "Set KeyFrame Data (Opacity - 400 -> 400)",
         "Set KeyFrame Data (Opacity - 400 -> 400)",
         {"property 1500 f4003 opacity", "property 1500 f4001 opacity"},
         [](ShotFixture& f) {
             // Both parts are checked, since a command that applied the first difference and
             // stopped would still change the snapshot.
             EXPECT_EQ(boost::get<float>(f.opacity().At(400).Value()), 20.0f);
             EXPECT_EQ(f.opacity().At(400).OutgoingPoint(), KtPoint2_32f(10.0f, 1.0f));
         }},
    };
}

// Commands that reach beyond one property: a mask's motion path, a layer with references.
std::vector<CommandCase> PathAndLayerRemovalCases() {
    return {
        {"insert a motion-path key frame",
         [](ShotFixture& f) {
             // One point already has a position frame at 120 when the mask's frame is inserted
             // there. The command must cope with this partial state, and undo must leave that
             // earlier frame in place.
             const project::PathPointPtr first = f.mask0->PathPoints()[0];
             first->Animation().AddKeyFrame(project::keys::kPosition,
                                            project::KeyFrame(120, KtPoint2_32f(1.0f, 1.0f)));
         },
         [](ShotFixture& f) {
             // A motion-path frame on the mask carries just a bool. The shape itself is in the
             // frames of the path points, which the command has to add too.
             return new InsertKeyFrameCmd(f.model, common::DataTypeMask, Hold(f.mask0),
                                          project::keys::kMotionPath, project::KeyFrame(120, true));
         },
         "Insert KeyFrame (motionPath - 120F)",
         "Insert KeyFrame (motionPath - 120F)",
         {"kf+ 1602 leftHandle", "kf+ 1602 position", "kf+ 1600 motionPath"},
         [](ShotFixture& f) {
             // Exactly one frame per key and point: 0 would mean a point was left out, 2 that the
             // position frame prepared on the first point was duplicated.
             for (const project::PathPointPtr& p : f.mask0->PathPoints())
                 for (const char* key :
                      {project::keys::kPosition, project::keys::kLeftHandle, project::keys::kRightHandle})
                     EXPECT_EQ(p->Animation().KeyFrames(key).CountAt(120), 1u) << key;
         }},
        {"remove a layer with its references",
         [](ShotFixture& f) {
             // The camera gets two kinds of reference, a child layer and a tracker's destination.
             // Both must be released with the removal and restored by undo.
             f.grade->SetParentLayer(f.camera);
             f.tracker->SetDestinationLayerID(f.camera->ID());
         },
         [](ShotFixture& f) { return new RemoveLayerCmd(f.model, f.camera->ID(), {}); },
         "Remove Layer",
         "Remove Layer",
         {"data 1504 f3004", "data 2400 f7004", "remove 1502"},
         [](ShotFixture& f) {
             // Two of the three layers remain. The last check asks the model rather than the shot,
             // because the item has to leave the model's lookup as well.
             EXPECT_EQ(f.shot->Layers().Count(), 2u);
             EXPECT_FALSE(f.grade->HasParentLayer());
             EXPECT_TRUE(f.tracker->DestinationLayerID().IsNull());
             EXPECT_FALSE(f.model->FindObjectInfo(f.camera->ID()));
         }},
    };
}

// Pushes the case's command over a fresh shot, then undoes and redoes it twice, checking the document
// each time.
void RunUndoRedoCase(const CommandCase& c, QUndoStack* stack) {
    SCOPED_TRACE(c.name);
    // Each case has a shot of its own, so what one case prepares or changes can't influence the
    // next, and the order of the cases doesn't matter.
    ShotFixture g;
    g.Start();
    if (c.prepare)
        c.prepare(g);
    // Taken after the preparation, since undo must return to the prepared document and not to the
    // fresh one.
    const QString before = Snapshot(g);
    QUndoCommand* command = c.make(g);
    EXPECT_EQ(command->text(), c.textBefore);
    // Drops what preparation and construction have logged, so that the lines examined below come
    // from the push.
    g.recorder.Clear();
    // Each step writes the document through its setters, so each is a change of the project.
    std::uint64_t revision = g.project->Revision();
    // Compares with the revision of the previous step and then moves the mark. Push, undo and redo
    // must therefore each raise it; a single total at the end would hide a step that wrote
    // nothing.
    const auto raised = [&](const char* step) {
        if (!c.movesThePlayheadOnly) {
            EXPECT_GT(g.project->Revision(), revision) << step;
        }
        revision = g.project->Revision();
    };
    // From here the command is looked up through the stack and the local pointer is left alone,
    // because an undo stack owns what is pushed to it.
    CommandProcessor::Instance().Push(command);
    raised("do");
    // Fatal, because command(0) on an empty stack returns null. A count of 1 also means that
    // entries from the case before must be gone by now.
    ASSERT_EQ(stack->count(), 1);
    if (!c.textAfter.isEmpty()) {
        EXPECT_EQ(stack->command(0)->text(), c.textAfter);
    }
    // Each expected line must occur, but extra lines and any order are accepted. Where order
    // counts, a separate test checks it.
    const QStringList lines = g.recorder.Lines();
    for (const QString& line : c.notified)
        EXPECT_TRUE(lines.contains(line)) << qPrintable(line) << " not in\n" << qPrintable(lines.join('\n'));
    for (const Delivery& d : g.recorder.log)
        if (d.kind != QLatin1String("select")) {
            EXPECT_EQ(d.mode, 1) << qPrintable(d.Line());
        }
    c.check(g);
    const QString after = Snapshot(g);
    // Guards the rounds below: if the command changed nothing that the snapshot prints, comparing
    // before with after would succeed without proving anything.
    EXPECT_NE(after, before);
    // The second round catches commands whose undo uses up saved state, or whose redo stores a new
    // old value: these work once and go wrong the next time.
    for (int round = 0; round < 2; ++round) {
        CommandProcessor::Instance().Undo();
        raised("undo");
        EXPECT_EQ(Snapshot(g), before);
        CommandProcessor::Instance().Redo();
        raised("redo");
        EXPECT_EQ(Snapshot(g), after);
    }
    c.check(g);
}

// The fixture's own f stays idle here; the cases run over shots created in the runner. The stack
// pointer is fetched once and used for all of them.
TEST_F(CompositionCommandsTest, EveryCommandUndoesAndRedoesExactly) {
    QUndoStack* stack = CommandProcessor::Instance().GetUndoStack();
    for (const auto& cases : {LayerDataCases(), KeyFrameCases(), PathAndLayerRemovalCases()})
        for (const CommandCase& c : cases) {
            // An ASSERT in the runner returns from the runner alone, which is why the caller has
            // to ask for a fatal failure afterwards.
            RunUndoRedoCase(c, stack);
            // A fatal failure inside the run ends the whole test, as it would inline.
            if (HasFatalFailure())
                return;
        }
}

TEST_F(CompositionCommandsTest, ChildrenRunBeforeTheParentOnRedoAndAfterItOnUndo) {
    // A motion-path removal: the points' key frames go before the mask's, and come back after it.
    const QVariant mask = Hold(f.mask0);
    // Gives the mask and its points frames at 80, so that the removal below has a complete set to
    // work on.
    CommandProcessor::Instance().Push(new InsertKeyFrameCmd(
        f.model, common::DataTypeMask, mask, project::keys::kMotionPath, project::KeyFrame(80, true)));
    f.recorder.Clear();
    CommandProcessor::Instance().Push(
        new RemoveKeyFrameCmd(f.model, common::DataTypeMask, mask, project::keys::kMotionPath,
                              f.mask0->Animation().KeyFrames(project::keys::kMotionPath).At(80)));
    QStringList removals = f.recorder.Lines("kf-");
    // Ten lines: one for the mask and nine for its points. The mask's comes last, so its frame is
    // still there while the points' are removed.
    EXPECT_EQ(removals.size(), 10);
    EXPECT_EQ(removals.last(), "kf- 1600 motionPath");
    f.recorder.Clear();
    // Undo runs in the opposite direction, so the mask's frame returns first and the points' nine
    // follow.
    CommandProcessor::Instance().Undo();
    const QStringList insertions = f.recorder.Lines("kf+");
    EXPECT_EQ(insertions.size(), 10);
    EXPECT_EQ(insertions.first(), "kf+ 1600 motionPath");
}

TEST_F(CompositionCommandsTest, RefusedCommandsLeaveTheOpenTransactionAlone) {
    const QVariant layer = Hold(project::LayerPtr(f.asset));
    const QVariant mask = Hold(f.mask0);
    // Each entry builds a command whose constructor must throw. The pointer from new is not kept:
    // when a constructor throws, C++ frees the memory itself. The cases share one fixture and run
    // in order, so what one changes is seen by those after it.
    const struct {
        const char* name;
        std::function<void()> make;
        std::string error;
    } cases[] = {
        {"insert on a missing key",
         [&] {
             new InsertKeyFrameCmd(f.model, common::DataTypeAssetLayer, layer, "nope",
                                   project::KeyFrame(0, 1.0f));
         },
         "property does not exist"},
        {"remove on a missing key",
         [&] {
             new RemoveKeyFrameCmd(f.model, common::DataTypeAssetLayer, layer, "nope",
                                   project::KeyFrame(0, 1.0f));
         },
         "property does not exist"},
        {"set data on a missing key",
         [&] {
             new SetKeyFrameDataCmd(f.model, 1009, "nope", "N", KtID::Generate(), common::DataTypeAssetLayer,
                                    layer, 4001, 1.0f, 2.0f);
         },
         "Property key does not exist"},
        {"set data of an undefined field",
         [&] {
             // The key and the frame are valid here and just the field number is not, so the error
             // can come from nowhere but the field check.
             new SetKeyFrameDataCmd(f.model, 1009, project::keys::kOpacity, "O", f.opacity().At(0).ID(),
                                    common::DataTypeAssetLayer, layer, 4005, 1.0f, 2.0f);
         },
         "KeyFrameField not defined"},
        {"set data at a time without a key frame",
         [&] {
             // Opacity has frames at 0 and 400, so 123 finds none. The overload that takes a time
             // must refuse this instead of picking a neighbour.
             new SetKeyFrameDataCmd(f.model, 1009, project::keys::kOpacity, "O", 123,
                                    common::DataTypeAssetLayer, layer, 4001, 1.0f, 2.0f);
         },
         "KeyFrame does not exist"},
        {"move an unknown key frame",
         [&] {
             new MoveKeyFrameCmd(f.model, common::DataTypeAssetLayer, layer, project::keys::kOpacity,
                                 KtID::Generate(), 1, 0);
         },
         "Key frame does not exist for specified ID"},
        {"move a motion path whose points lack keys",
         [&] {
             // Adding the frame directly to the mask, without the insert command, leaves the
             // points with no frames at 40. That is the mismatch the move has to detect before it
             // changes anything.
             f.mask0->Animation().AddKeyFrame(project::keys::kMotionPath, project::KeyFrame(40, true));
             new MoveKeyFrameCmd(f.model, common::DataTypeMask, mask, project::keys::kMotionPath,
                                 f.mask0->Animation().KeyFrames(project::keys::kMotionPath).At(40).ID(), 80,
                                 40);
         },
         "path point keyframe does not exist at source time"},
        {"edit on a missing key",
         [&] {
             new EditKeyFrameCmd(f.model, common::DataTypeAssetLayer, layer, "nope", "N",
                                 project::KeyFrame(0, 1.0f), project::KeyFrame(0, 1.0f));
         },
         "Property key does not exist"},
        {"remove a layer not in the list",
         [&] {
             // Takes the grade layer out of the shot for the rest of the loop, so cases that need
             // it must stand before this one. The command gets the layer itself, and its search in
             // the list fails.
             f.shot->RemoveLayer(f.grade);
             new RemoveLayerCmd(f.model, project::LayerPtr(f.grade), {});
         },
         "Index invalid"},
        {"remove an uncached layer", [&] { new RemoveLayerCmd(f.model, KtID::Generate(), {}); },
         "item id not cached"},
    };
    for (const auto& c : cases) {
        // A new transaction per case, closed at the end of the iteration. Since nothing was added
        // to it, it must leave no entry on the stack, which is checked after the loop.
        common::ScopedTransaction transaction(QString::fromLatin1(c.name));
        QUndoCommand* open = CommandProcessor::Instance().OpenTransaction();
        ASSERT_TRUE(open);
        // The QUndoCommand constructor enters a command in its parent's child list before the
        // derived constructor can throw. An unchanged count shows that no refused command stays
        // behind in the open transaction.
        const int before = oxel::ui::common::ChildCount(open);
        EXPECT_EQ(ErrorOf<std::logic_error>(c.make), c.error) << c.name;
        EXPECT_EQ(oxel::ui::common::ChildCount(open), before) << c.name;
    }
    EXPECT_EQ(CommandProcessor::Instance().GetUndoStack()->count(), 0);
    // Asks for std::invalid_argument, which is narrower than the std::logic_error of the loop, and
    // runs with no transaction open.
    EXPECT_EQ(ErrorOf<std::invalid_argument>([&] {
                  SetStaticPropertyDataCmd(f.model, common::DataTypeAssetLayer, layer, 1009, "nope", 1.0f);
              }),
              "unknown property");
}

TEST_F(CompositionCommandsTest, KeyFrameDataOfAVanishedKeyFrameChangesNothingAndThrowsNothing) {
    // A copy, so its ID remains usable after the frame has been removed from the layer.
    const project::KeyFrame k = f.opacity().At(400);
    // Must be built while the frame still exists, because the constructor refuses a missing one.
    // The frame then disappears between construction and push.
    auto* command = new SetKeyFrameDataCmd(f.model, 1009, project::keys::kOpacity, "Opacity", k.ID(),
                                           common::DataTypeAssetLayer, Hold(project::LayerPtr(f.asset)), 4001,
                                           10.0f, 80.0f);
    f.asset->Animation().RemoveKeyFrame(project::keys::kOpacity, k.ID());
    f.recorder.Clear();
    CommandProcessor::Instance().Push(command);
    // Nothing was written, so nothing may be announced. The command still lands on the stack, and
    // its text stays at the first form instead of becoming "Set Opacity (10)".
    EXPECT_TRUE(f.recorder.log.isEmpty());
    EXPECT_EQ(CommandProcessor::Instance().GetUndoStack()->command(0)->text(), "Set Key Frame Data");
    EXPECT_NO_THROW(CommandProcessor::Instance().Undo());
}

TEST_F(CompositionCommandsTest, SetDataOptionSilencesOneApplyAndCommandsNeverMerge) {
    CommandProcessor::Instance().Push(new SetDataCmd(f.model, common::DataTypeGradeLayer, f.grade->ID(),
                                                     common::DataFieldLayerVisible, false,
                                                     SetDataCmd::OptionSilentOnce));
    // The option suppresses the notice but not the write: the layer is already hidden while the
    // log holds no data line.
    EXPECT_FALSE(f.grade->IsVisible());
    EXPECT_TRUE(f.recorder.Lines("data").isEmpty());
    CommandProcessor::Instance().Undo();
    // The option is spent after the first apply, so undo announces its change in the normal way.
    EXPECT_EQ(f.recorder.Lines("data"), QStringList{"data 1504 f3001"});
    CommandProcessor::Instance().Redo();
    // The recorder was not cleared in between, so the two lines are one from the undo and one from
    // the redo.
    EXPECT_EQ(f.recorder.Lines("data").size(), 2);

    // Same object and same field as the entry before, which is the situation where commands might
    // be merged. Two entries must remain, so each can be undone separately.
    CommandProcessor::Instance().Push(new SetDataCmd(f.model, common::DataTypeGradeLayer, f.grade->ID(),
                                                     common::DataFieldLayerVisible, true));
    QUndoStack* stack = CommandProcessor::Instance().GetUndoStack();
    EXPECT_EQ(stack->count(), 2);
    // QUndoStack tries to merge just when both IDs are equal and not -1, so this value rules
    // merging out.
    EXPECT_EQ(stack->command(1)->id(), -1);
}

TEST_F(CompositionCommandsTest, TrackerTransformationOptionsAreOneBitPerBox) {
    // "X-position" and "Scale" checked.
    const unsigned int options = project::Tracker::TransformPositionX | project::Tracker::TransformScaleXY;
    // 9 is 1001 in binary, two separate bits for two boxes. If the constants shared a bit, one box
    // could not be changed without the other.
    EXPECT_EQ(options, 9u);
    CommandProcessor::Instance().Push(new SetDataCmd(f.model, common::DataTypeTracker, f.tracker->ID(),
                                                     common::DataFieldTrackerTransformation, options));
    EXPECT_EQ(f.tracker->TransformationOptions(), 9u);
    CommandProcessor::Instance().Undo();
    EXPECT_NE(f.tracker->TransformationOptions(), 9u);
}

TEST_F(CompositionCommandsTest, RemovingLayersOneAfterAnotherInOneTransaction) {
    {
        common::ScopedTransaction transaction("Remove Layer(s)");
        // Pushing inside the transaction applies the removal at once, and the second command is
        // built on the shorter list: asset, camera, grade has become camera, grade. That is why
        // its index is 1 and not 2. Building both first would give the second a stale index.
        auto* first = new RemoveLayerCmd(f.model, f.asset->ID(), {});
        CommandProcessor::Instance().Push(first);
        auto* second = new RemoveLayerCmd(f.model, f.grade->ID(), {});
        EXPECT_EQ(second->Index(), 1);
        CommandProcessor::Instance().Push(second);
    }
    EXPECT_EQ(f.shot->Layers().Count(), 1u);
    // One undo reverts the whole transaction, in reverse: grade goes back to index 1 of a list
    // holding only the camera, then asset to index 0, which gives the original order again.
    CommandProcessor::Instance().Undo();
    ASSERT_EQ(f.shot->Layers().Count(), 3u);
    EXPECT_EQ(f.shot->Layers()[0], project::LayerPtr(f.asset));
    EXPECT_EQ(f.shot->Layers()[1], project::LayerPtr(f.camera));
    EXPECT_EQ(f.shot->Layers()[2], project::LayerPtr(f.grade));
    // The model's tree must have the same order as the shot, not merely contain the layer again.
    EXPECT_EQ(f.model->RootItem()->Children()[2]->ObjectID(), f.grade->ID());

    // A kept child keeps its parent link: no child command for it.
    f.grade->SetParentLayer(f.camera);
    // Never pushed: the child commands already exist after construction, so counting them is
    // enough. The null parent keeps the object on the stack frame out of any other command's child
    // list.
    RemoveLayerCmd keeping(f.model, f.camera->ID(), {f.grade->ID()}, nullptr);
    EXPECT_EQ(keeping.childCount(), 0);
    // With an empty keep list the grade must be detached from the camera, and that takes the one
    // child command.
    RemoveLayerCmd detaching(f.model, f.camera->ID(), {}, nullptr);
    EXPECT_EQ(detaching.childCount(), 1);
}

} // namespace
} // namespace comptest

namespace comptest {
namespace {

TEST_F(CompositionCommandsTest, StaticValueTextsNameTheRowOrTheKey) {
    const QVariant layer = Hold(project::LayerPtr(f.asset));
    const common::TreeItemPtr row = f.model->PropertyItem(f.asset->ID(), project::keys::kRotationZ);
    // Built for its text alone and never pushed, so the rotation stays at 0. This overload takes
    // the row, from which it knows the property, so no key is passed.
    SetStaticPropertyDataCmd byRow(f.model, row, common::DataTypeAssetLayer, layer, 30.0f, nullptr);
    EXPECT_EQ(byRow.text(), "SetDataProperty(0->30)");
    // "scaleLinked" is a switch without a row: the key names it.
    auto* byKey = new SetStaticPropertyDataCmd(f.model, common::DataTypeAssetLayer, layer,
                                               common::TreeItem::ControlSwitch, project::keys::kScaleLinked,
                                               false, true);
    EXPECT_EQ(byKey->text(), "SetDataProperty (true->false)");
    CommandProcessor::Instance().Push(byKey);
    // Only the start is compared, which leaves open how the bool is written inside the brackets.
    EXPECT_TRUE(CommandProcessor::Instance().GetUndoStack()->command(0)->text().startsWith(
        "Set AssetLayer scaleLinked ("));
    EXPECT_FALSE(boost::get<bool>(f.asset->Animation().StaticValue(project::keys::kScaleLinked)));
}

// A value held to the last bit is not written again (a write raises the document's revisions), but
// one the value's own equality would let pass as equal is a change all the same.
TEST_F(CompositionCommandsTest, AStaticValueIsStoredUnlessTheSameToTheLastBitIsHeld) {
    using kcore::matl::KtPoint3_32f;
    const QVariant layer = Hold(project::LayerPtr(f.asset));
    const common::TreeItemPtr row = f.model->PropertyItem(f.asset->ID(), project::keys::kPosition);
    ASSERT_EQ(row->ControlType(), common::TreeItem::ControlPoint3D);
    project::PropertyManager& properties = f.asset->Animation();
    // Written directly and before the revision is read, so that this write doesn't count as the
    // command's.
    properties.SetStaticValue(project::keys::kPosition, KtPoint3_32f(1000.0f, 20.0f, 0.0f));
    // Floats near 1000 are about 0.00006 apart, so 1000.001 is a different float from 1000, though
    // close enough for PropertyValue's equality to accept it.
    const KtPoint3_32f near(1000.001f, 20.0f, 0.0f);
    // The precondition of the test: if the two values compared unequal, the push below would store
    // the new one anyway and prove nothing about the bitwise comparison.
    ASSERT_TRUE(project::PropertyValue(near) == properties.StaticValue(project::keys::kPosition));

    std::uint64_t revision = f.project->Revision();
    CommandProcessor::Instance().Push(new SetStaticPropertyDataCmd(
        f.model, row, common::DataTypeAssetLayer, layer, QVariant::fromValue(near), nullptr));
    // Compares the plain floats and not the points or variants, whose equality could accept the
    // old 1000 as well.
    EXPECT_EQ(boost::get<KtPoint3_32f>(properties.StaticValue(project::keys::kPosition)).x, near.x);
    EXPECT_GT(f.project->Revision(), revision);

    // The same value is pushed again, now that it is held exactly. The mark is moved first, so
    // that the earlier write isn't counted.
    revision = f.project->Revision();
    f.recorder.Clear();
    CommandProcessor::Instance().Push(new SetStaticPropertyDataCmd(
        f.model, row, common::DataTypeAssetLayer, layer, QVariant::fromValue(near), nullptr));
    EXPECT_EQ(f.project->Revision(), revision);
    // The final notice is sent all the same.
    ASSERT_EQ(f.recorder.Of("property").size(), 1);
    // The skipped write must still be announced under the right key, so listeners can't take a
    // notice as proof that the revision rose.
    EXPECT_EQ(f.recorder.Of("property").front().key, project::keys::kPosition);
}

TEST_F(CompositionCommandsTest, ReparentingAnAnimatedScaleTellsOncePerKeyFrame) {
    // The frames are added directly, so undoing the command keeps them and has all three to
    // restore.
    for (int time : {0, 40, 80})
        f.grade->Animation().AddKeyFrame(project::keys::kScale,
                                         project::KeyFrame(time, project::Scale3D{100, 100, 100}));
    // A null layer pointer means no parent, and the text then shows '<None>' in place of a layer
    // name.
    CommandProcessor::Instance().Push(new SetParentLayerCmd(f.model, f.grade, project::LayerPtr()));
    EXPECT_EQ(CommandProcessor::Instance().GetUndoStack()->command(0)->text(), "Set Parent Layer('<None>')");
    EXPECT_EQ(f.recorder.Lines().count("property 1504 scale"), 3);
    f.recorder.Clear();
    CommandProcessor::Instance().Undo();
    // Undo tells as often as the push did, once for each of the three scale frames, while position
    // gets a single notice.
    EXPECT_EQ(f.recorder.Lines().count("property 1504 scale"), 3);
    EXPECT_EQ(f.recorder.Lines().count("property 1504 position"), 1);
}

} // namespace
} // namespace comptest
