// The asset property edits: the field children each record calls for and their order, the
// rescaling of a composite shot's layers and marks, the fuzzy comparisons, the override pairs of
// images and clips, and what the other screens are told after redo and undo.

#include "MediaTestFixture.h"

#include <model/CommandProcessor.h>

#include <media/EditAssetCommands.h>

#include <project/MediaAudioStream.h>
#include <project/MediaVideoStream.h>

using namespace mediatestkit;

namespace {

// Records are normally filled from the asset's present state and then changed in one place, so the
// children of the command under test show just that change. The fixture's assets are shared within
// a test, so a case that pushes must either undo or leave the next case independent of its change.
class EditCommandsTest : public MediaFixture {
protected:
    // Copies the settings and the render settings into the record, so an untouched record yields
    // no child. The marks and the layers are not copied: a command has to read those from the shot
    // itself.
    static CompositionAssetInfo InfoOf(const project::CompositionAsset& shot) {
        CompositionAssetInfo info;
        const project::AudioVideoSettings& s = shot.Settings();
        const project::CompositionRenderSettings& r = shot.RenderSettings();
        info.name = shot.Name();
        info.duration = s.FrameCount();
        info.width = s.Width();
        info.height = s.Height();
        info.frameRate = s.FrameRate();
        info.pixelAspectRatio = s.PixelAspectRatio();
        info.pixelAspectValue = s.PixelAspectRatioValue();
        info.fogEnabled = r.FogEnabled();
        info.fogNearDistance = r.FogNearDistance();
        info.fogFarDistance = r.FogFarDistance();
        info.fogDensity = r.FogDensity();
        info.fogFalloff = r.FogFalloff();
        info.fogColor = r.FogColor();
        info.motionBlurEnabled = r.MotionBlurEnabled();
        info.shutterAngle = r.ShutterAngle();
        info.shutterPhase = r.ShutterPhase();
        return info;
    }
    // Takes the rate and the aspect from the video stream, but the two flags from the override
    // options. The stream is used without a check, so this suits only clips with pictures; the
    // sound-only test fills its record by hand.
    MediaAssetInfo InfoOf(const project::MediaAsset& media) {
        MediaAssetInfo info;
        info.name = media.Name();
        info.frameRate = media.VideoStream()->FrameRate();
        info.overrideFrameRate = media.Override().OverrideFrameRate;
        info.pixelAspectRatio = media.VideoStream()->AspectRatio();
        info.overridePixelAspectRatio = media.Override().OverridePAR;
        return info;
    }
    // The shot of the rescaling cases: 25 fps, 250 frames, time 200, in 100, out 250, one layer 10-240.
    project::CompositionAssetPtr Rescalable() {
        auto made =
            File(project::CompositionAsset::Create(L"Reel", project::AudioVideoSettings::Preset_PAL, 250),
                 nullptr, "Reel");
        // The rate is fixed here so that the step to 50 is a factor of exactly 2 and every
        // rescaled frame is a whole number.
        made->Settings().SetFrameRate(25);
        // At factor 2 the time goes from 200 to 400 and the out mark from 250 to 500, both past
        // the 250 frames, while the in mark goes from 100 to 200 and stays inside. One edit
        // therefore shows clamped and unclamped marks together.
        made->SetCurrentTimeIndicator(200);
        made->SetInPoint(100);
        made->SetOutPoint(250);
        Place(made, plane, "Reel/Plane", 10, 240);
        // The shot is announced twice under one ID, first as an asset and then as a composition
        // model.
        model->NotifyInserted(DataTypeCompositionAsset, made->ID(),
                              QVariant::fromValue(project::AssetPtr(made)));
        model->NotifyInserted(DataTypeCompositionModel, made->ID(),
                              QVariant::fromValue(MakeCompositionModel(document, made)));
        return made;
    }
    // Keeps the order of the children, which matters because an undo command runs its children
    // first to last on redo and last to first on undo.
    static std::vector<QString> Texts(const QUndoCommand& command) {
        std::vector<QString> texts;
        for (int i = 0; i < oxel::ui::common::ChildCount(&command); ++i)
            texts.push_back(oxel::ui::common::ChildAt(&command, i)->text());
        return texts;
    }
};

} // namespace

TEST_F(EditCommandsTest, ANewNameIsOneChildAndTheOtherScreensHearOfItAfterRedoAndUndo) {
    struct Case {
        const char* name;
        // A function rather than a finished command, so that each command is built only at its
        // turn, from the state the asset has then.
        std::function<EditAssetCmd*()> make;
        QString text;
        int field;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"composite shot",
         [&] {
             CompositionAssetInfo info = InfoOf(*shot);
             info.name = L"Renamed";
             return new EditCompositionAssetCmd(model, shot, info);
         },
         "Edit Composite Shot ('Renamed')",
         2600,
         {"composition Shot: 1404 Shot field 2600"}},
        {"plane",
         [&] {
             // Every value but the name is passed back as the plane has it, leaving the name as
             // the one difference.
             SolidAssetInfo info{
                 2, L"Renamed", plane->Color(), plane->Width(), plane->Height(), plane->PixelAspectRatio()};
             return new EditSolidAssetCmd(model, plane, info);
         },
         "Edit Plane Asset ('Renamed')",
         2700,
         {"composition Shot: 1403 Plane field 2700", "sequence 1403 Plane field 2700"}},
        {"image",
         [&] {
             ImageAssetInfo info{1, L"Renamed", false, still->PixelAspectRatio()};
             return new EditImageAssetCmd(model, still, info);
         },
         "Edit Image Asset ('Renamed')",
         2900,
         {}},
        {"media",
         [&] {
             MediaAssetInfo info = InfoOf(*clip);
             info.name = L"Renamed";
             return new EditMediaAssetCmd(model, clip, info);
         },
         "Edit Media Asset ('Renamed')",
         2800,
         {"composition Shot: 1401 Clip field 2800", "sequence 1401 Clip field 2800",
          "sequence 1401 Clip field 2800"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text, the child and the changed fields are read before the command is pushed: they
        // have to be ready from construction, not from the first redo.
        EditAssetCmd* command = c.make();
        EXPECT_EQ(command->text(), c.text);
        ASSERT_EQ(command->childCount(), 1);
        EXPECT_EQ(command->ChangedFields(), QList<int>{c.field});
        // Drops what the window heard earlier, so that the list below holds the lines of this case
        // alone.
        window.lines.clear();
        CheckUndoRedo(command);
        // Push, then two rounds of undo and redo: five runs, the same messages each time.
        std::vector<std::string> expected;
        // For the clip this gives 5 times 3, or 15 lines; for the image it gives none, so the
        // window must stay silent.
        for (int run = 0; run < 5; ++run)
            expected.insert(expected.end(), c.messages.begin(), c.messages.end());
        EXPECT_EQ(window.lines, expected);
        // Clearing drops the command without undoing it, so the asset keeps its new name. The
        // cases don't disturb each other because each one edits a different asset.
        Stack().clear();
    }
}

TEST_F(EditCommandsTest, TheMessagesComeInsideOneBatchOfChanges) {
    // Begin and end go into the same list as the window's messages, so that one comparison settles
    // their order.
    QObject::connect(&Processor(), &CommandProcessor::SignalTransactionBegin, &window,
                     [&] { window.lines.push_back("begin"); });
    QObject::connect(&Processor(), &CommandProcessor::SignalTransactionEnd, &window,
                     [&] { window.lines.push_back("end"); });
    CompositionAssetInfo info = InfoOf(*shot);
    info.name = L"Renamed";
    Processor().Push(new EditCompositionAssetCmd(model, shot, info));
    Processor().Undo();
    // The push and the undo each form a batch of their own, with the message between its begin and
    // its end.
    EXPECT_EQ(window.lines,
              (std::vector<std::string>{"begin", "composition Shot: 1404 Shot field 2600", "end", "begin",
                                        "composition Shot: 1404 Shot field 2600", "end"}));
    // Inside a transaction of the caller the flag stays set for the rest of it.
    {
        // The inner block ends the outer transaction before the last check. The push opens and
        // closes its own batch within it, and that close must not end the caller's.
        ScopedTransaction transaction("Outer");
        info.name = L"Again";
        Processor().Push(new EditCompositionAssetCmd(model, shot, info));
        EXPECT_TRUE(Processor().IsInTransaction());
    }
    EXPECT_FALSE(Processor().IsInTransaction());
    // Removes both connections by their receiver, since lambdas have no slot that could be named
    // here.
    QObject::disconnect(&Processor(), nullptr, &window, nullptr);
}

TEST_F(EditCommandsTest, ANewRateRescalesLayersAndMarksClampedToTheLength) {
    const auto reel = Rescalable();
    CompositionAssetInfo info = InfoOf(*reel);
    info.frameRate = 50;
    auto* command = new EditCompositionAssetCmd(model, reel, info);
    // The rate comes first, then the layer, then time, in mark and out mark: 400 is cut to 250,
    // 200 is kept and 500 is cut to 250.
    EXPECT_EQ(Texts(*command), (std::vector<QString>{"SetData(50)", "Move Layer", "SetData(250)",
                                                     "SetData(200)", "SetData(250)"}));
    // Only the rate is reported as changed; the moves of the layer and the marks that follow from
    // it are not listed.
    EXPECT_EQ(command->ChangedFields(), QList<int>{2604});
    CheckUndoRedo(command);
    // The checks from here on read the edited state, because the undo and redo rounds end with a
    // redo.
    const project::LayerPtr layer = reel->Layers().Front();
    EXPECT_EQ(layer->StartFrame(), 20);
    EXPECT_EQ(layer->EndFrame(), 480) << "layers are not clamped";
    EXPECT_EQ(reel->CurrentTimeIndicator(), 250);
    EXPECT_EQ(reel->InPoint(), 200);
    EXPECT_EQ(reel->OutPoint(), 250);
    // A single undo takes back the rate, the layer and the marks, as they are children of one
    // command. The cases below rely on 25 fps and the time at 200.
    Processor().Undo();
    EXPECT_DOUBLE_EQ(reel->Settings().FrameRate(), 25);
    EXPECT_EQ(reel->CurrentTimeIndicator(), 200);

    struct Case {
        int inPoint;
        int expectedIn;
    };
    // The in mark is treated differently from the others when the length drops to 100. At 100 it
    // still fits and stays; at 120 it goes back to 0 rather than to the new end, while time 200
    // and out 250 are both cut to 100.
    for (const Case c : {Case{100, 100}, Case{120, 0}}) {
        reel->SetInPoint(c.inPoint);
        CompositionAssetInfo shorter = InfoOf(*reel);
        shorter.duration = 100;
        Processor().Push(new EditCompositionAssetCmd(model, reel, shorter));
        EXPECT_EQ(reel->Settings().FrameCount(), 100);
        // A new length alone scales nothing: the layer keeps 10 to 240 although its end now lies
        // beyond frame 100.
        EXPECT_EQ(layer->StartFrame(), 10);
        EXPECT_EQ(layer->EndFrame(), 240);
        EXPECT_EQ(reel->CurrentTimeIndicator(), 100);
        EXPECT_EQ(reel->InPoint(), c.expectedIn) << c.inPoint;
        EXPECT_EQ(reel->OutPoint(), 100);
        // Brings back the 250 frames and the later marks, from which the second case has to start.
        Processor().Undo();
    }
}

TEST_F(EditCommandsTest, RatesAndFogCompareWithinTheirPrecision) {
    struct Case {
        const char* name;
        std::function<void(CompositionAssetInfo&)> change;
        bool changes;
    };
    // The two distances give the comparison a plain value and a zero. Near 1, a difference of a
    // millionth is lost in the tolerance; a tolerance that scales with the values shrinks to
    // nothing at 0, so 0.001 counts as a change there.
    shot->RenderSettings().SetFogNearDistance(1.0f);
    shot->RenderSettings().SetFogFarDistance(0.0f);
    const double rate = shot->Settings().FrameRate();
    const Case cases[] = {
        {"rate within 1e-12", [&](CompositionAssetInfo& i) { i.frameRate = rate * (1 + 1e-13); }, false},
        {"rate beyond", [&](CompositionAssetInfo& i) { i.frameRate = rate * (1 + 1e-9); }, true},
        {"fog near 1.000001", [](CompositionAssetInfo& i) { i.fogNearDistance = 1.000001f; }, false},
        {"fog far from 0", [](CompositionAssetInfo& i) { i.fogFarDistance = 0.001f; }, true},
        {"fog density by less than 1e-5",
         [&](CompositionAssetInfo& i) { i.fogDensity = shot->RenderSettings().FogDensity() * (1 + 1e-6f); },
         false},
    };
    for (const Case& c : cases) {
        // Read afresh for every case: clearing the stack doesn't undo, so the case with the
        // changed rate leaves its rate on the shot. A record copied afterwards carries that rate
        // too and shows no difference in it.
        CompositionAssetInfo info = InfoOf(*shot);
        c.change(info);
        EXPECT_EQ(!EditCompositionAssetCmd::Changes(*shot, info).empty(), c.changes) << c.name;
        // The static comparison and the model's edit have to agree: where the first finds nothing,
        // the second must not push an empty step.
        MediaModel::EditComposition(model, shot->ID(), info, false);
        EXPECT_EQ(Stack().count(), c.changes ? 1 : 0) << c.name;
        Stack().clear();
    }
}

TEST_F(EditCommandsTest, OverridePairsEndWhereTheRecordOrTheFormerAssetAsks) {
    // An image of square pixels keeps them unless the record turns its override on.
    const ImageAssetInfo image{1, still->Name(), false, project::PAR_PAL};
    auto* imageEdit = new EditImageAssetCmd(model, still, image);
    // The record asks for the PAL aspect with the flag off. That still makes a child and reports
    // the aspect field, yet the still ends with square pixels.
    ASSERT_EQ(imageEdit->childCount(), 1);
    EXPECT_EQ(imageEdit->ChangedFields(), QList<int>{2902});
    Processor().Push(imageEdit);
    EXPECT_EQ(still->PixelAspectRatio(), project::PAR_Square);

    // A clip whose rate is overridden, edited with the override off: the value child, then the flag.
    {
        // The options are copied, changed and set back as a whole, so the other override values
        // stay as they were. This goes straight to the clip and leaves no undo step.
        oxel::project::MediaAsset::OverrideOptions options = clip->Override();
        options.OverrideFrameRate = true;
        options.FrameRate = 30.0;
        clip->SetOverride(options);
    }
    MediaAssetInfo media = InfoOf(*clip);
    media.overrideFrameRate = false;
    media.frameRate = 12.0;
    auto* mediaEdit = new EditMediaAssetCmd(model, clip, media);
    // Switching an override off puts the value before the flag; the sound-only test below switches
    // one on and expects the opposite order.
    EXPECT_EQ(mediaEdit->ChangedFields(), (QList<int>{2801, 2803}));
    Processor().Push(mediaEdit);
    EXPECT_FALSE(clip->Override().OverrideFrameRate);
    Processor().Undo();
    // The undo has to restore the flag and the overridden rate of 30 together, not the 12 of the
    // record.
    EXPECT_TRUE(clip->Override().OverrideFrameRate);
    EXPECT_DOUBLE_EQ(clip->Override().FrameRate, 30.0);
}

TEST_F(EditCommandsTest, ACustomPixelAspectAloneIsOneUndoableStep) {
    // The index has to be the custom one for the separate value to count; the record then differs
    // from the shot in the value only, 1.3 against 1.2.
    shot->Settings().SetPixelAspectRatio(project::PAR_Custom);
    shot->Settings().SetCustomPixelAspectRatio(1.2);
    CompositionAssetInfo info = InfoOf(*shot);
    info.pixelAspectValue = 1.3;
    MediaModel::EditComposition(model, shot->ID(), info, false);
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_DOUBLE_EQ(shot->Settings().PixelAspectRatioValue(), 1.3);
    EXPECT_EQ(log, std::vector<std::string>{"changed 1404 Shot 2605 mode 1"});
    Processor().Undo();
    EXPECT_DOUBLE_EQ(shot->Settings().PixelAspectRatioValue(), 1.2);

    // A value that only a custom index would use changes nothing for another index: no step.
    shot->Settings().SetPixelAspectRatio(project::PAR_PAL);
    CompositionAssetInfo other = InfoOf(*shot);
    other.pixelAspectValue = 2.5;
    // The record as a whole does not match the shot, but its difference has no effect under the
    // PAL index, so the edit must go by effective changes and not by this answer.
    EXPECT_FALSE(other.Matches(*shot));
    MediaModel::EditComposition(model, shot->ID(), other, false);
    EXPECT_EQ(Stack().count(), 1);
}

TEST_F(EditCommandsTest, ASoundOnlyClipComparesTheRateOfItsSoundAndHasNoAspect) {
    const QString path = dir.filePath("sound.wav");
    mediatest::WriteWav(path.toStdString());
    const auto sound = File(project->Media().CreateMediaAsset(path.toStdWString()), nullptr, "Sound");
    ASSERT_TRUE(sound->HasAudio());
    ASSERT_FALSE(sound->HasVideo());
    // The rate is that of the sound stream. The aspect is deliberately different and its override
    // is on, which would count as a change for a clip with pictures.
    MediaAssetInfo info{0, sound->Name(), false, sound->AudioStream()->FrameRate(), true, project::PAR_PAL};
    EXPECT_TRUE(info.Matches(*sound)) << "the aspect of a clip without pictures is not compared";
    EXPECT_TRUE(EditMediaAssetCmd::Changes(*sound, info).empty());
    info.overrideFrameRate = true;
    info.frameRate = 24.0;
    // Built as a local and not pushed, because a pushed command belongs to the undo stack, which
    // deletes it. The list shows the flag first and the rate after it.
    EditMediaAssetCmd command(model, sound, info);
    EXPECT_EQ(command.ChangedFields(), (QList<int>{2803, 2801}));
}
