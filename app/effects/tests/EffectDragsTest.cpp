// Drags out of the effects tree, started with the mouse in a real window: which rows go together,
// the formats set for each kind, and the payload bytes the drop targets read.

#include "EffectsTestKit.h"

#include <effects/EffectDragFormats.h>
#include <effects/EffectsTreeWidget.h>

#include <model/SignalSlotController.h>

#include <pyrel/EffectGUID.h>

#include <QSignalSpy>
#include <QTreeWidgetItemIterator>

#include <optional>

namespace {

using namespace effectstestkit;
using Drag = RecordingRunner::Drag;

// Shows a real tree with one extra plug-in and five user presets, and drives it by mouse events.
// Drags end up in runner, where the tests read their formats, bytes and actions instead of
// dropping anything.
class EffectDragsTest : public EffectsFixture {
protected:
    void SetUp() override {
        // The plug-in and the preset files are in place before the model and tree are made, so
        // their rows are there without a reload.
        soften->name = L"Soften";
        soften->categoryPath = L"Blur";
        plugins->Add(soften);
        audioOnly = WriteUserPreset(QStringLiteral("Audio Only.lvqr"), k2DAudio);
        both = WriteUserPreset(QStringLiteral("Both.lvqr"), k2DBoth);
        layered = WriteUserPreset(QStringLiteral("Layered.lvqr"), k2DLayersOnly);
        WriteUserPreset(QStringLiteral("Neither.lvqr"),
                        QStringLiteral("Type=\"2D\" HasVisualEffects=\"0\" HasAudioEffects=\"0\""));
        sparkle = WriteUserPreset(QStringLiteral("Sparkle.lvqr"), k3D);
        model = MakeModel();
        tree = new EffectsTreeWidget(model, &window);
        tree->resize(320, 760);
        window.resize(320, 760);
        window.move(420, 20);
        // A failure here is fatal in SetUp, so the test body does not run against a window that
        // never appeared.
        ASSERT_TRUE(kittest::ShowExposed(window));
        // Opens every category up front, so that the resource rows are laid out and can be
        // pressed.
        for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it)
            (*it)->setExpanded(true);
    }

    // Takes the name as the tree has it, including any " [Layer only]" suffix.
    QTreeWidgetItem* Row(const char* name) const {
        QTreeWidgetItem* row = tree->ResourceRow(QString::fromUtf8(name));
        EXPECT_NE(row, nullptr) << name;
        return row;
    }
    // The x runs from 65 for the first press to 155 for the nineteenth, then wraps to 60. That
    // keeps it beyond the 22-pixel margin, where a press would start a rubber band.
    QPoint RowPoint(QTreeWidgetItem* row) {
        // Scrolling comes first because visualItemRect is in viewport coordinates and changes with
        // the scroll position.
        tree->scrollToItem(row);
        // A new place for every press: two presses at one place would make a double click.
        return QPoint(60 + (++presses % 20) * 5, tree->visualItemRect(row).center().y());
    }
    // Selects the rows in the order given, the first by a plain click, the others with Ctrl.
    void Select(std::initializer_list<const char*> names) {
        // The plain first click drops any earlier selection, so tests can call this repeatedly
        // without clearing. A Ctrl click toggles, so a name must not be given twice.
        bool first = true;
        for (const char* name : names) {
            Click(tree->viewport(), RowPoint(Row(name)), first ? Qt::NoModifier : Qt::ControlModifier);
            first = false;
        }
    }
    // Presses on the row and moves far enough to start a drag; the drag the tree made, if any.
    std::optional<Drag> DragFrom(const char* name, Qt::MouseButton button = Qt::LeftButton) {
        // Comparing counts tells a new drag from one left by an earlier call. An empty result
        // means no drag began, which differs from a drag that began with no formats.
        const std::size_t before = runner.drags.size();
        // Taken once and reused, since every RowPoint call moves on to another x.
        const QPoint at = RowPoint(Row(name));
        Press(tree->viewport(), at, button);
        // The first move is 3 pixels in all (2 + 1), below Qt's default drag distance of 10; the
        // second is 32 away from the press and passes it.
        MoveTo(tree->viewport(), at + QPoint(2, 1));
        MoveTo(tree->viewport(), at + QPoint(2, 30));
        Release(tree->viewport(), at + QPoint(2, 30), button);
        if (runner.drags.size() == before)
            return std::nullopt;
        return runner.drags.back();
    }

    // Created with the fixture, so that a test can compare its ID with the payload.
    std::shared_ptr<project::testsupport::FakePlugin> soften =
        std::make_shared<project::testsupport::FakePlugin>();
    // Paths as WriteUserPreset returned them; preset payloads are expected to hold exactly this
    // text. The path of "Neither" is not kept because it appears in no payload.
    QString audioOnly, both, layered, sparkle;
    // Declared before window, so it is destroyed after it and outlives the tree, which is the
    // window's child.
    RecordingRunner runner;
    QWidget window;
    EffectsModelPtr model;
    EffectsTreeWidget* tree = nullptr;
    int presses = 0;
};

// These kinds travel singly, so their payload is the bare text with no count before it, unlike the
// lists of effects and 2D presets. A 3D preset is named by its file path, the others by their ID.
TEST_F(EffectDragsTest, OneOfAKindCarriesOneText) {
    struct Case {
        const char* row;
        QString format;
        QString text;
    };
    const Case cases[] = {
        {"Sparks", Effect3DMimeType(), IdText(pyrel::EffectGUID::Sparks3DEffect)},
        {"Sparkle", Preset3DMimeType(), sparkle},
        {"Wipe", VisualTransitionMimeType(), IdText(wipe->ID())},
        {"Fade", AudioTransitionMimeType(), IdText(fade->ID())},
    };
    QSignalSpy complete(document->GetSignalSlotController().get(),
                        &ui::common::SignalSlotController::SignalExternalDragComplete);
    // No Select is needed: pressing an unselected row makes it the selection that is dragged.
    for (const Case& c : cases) {
        const std::optional<Drag> drag = DragFrom(c.row);
        ASSERT_TRUE(drag) << c.row;
        EXPECT_EQ(drag->Formats(), QStringList{c.format}) << c.row;
        EXPECT_EQ(drag->Bytes(c.format), TextBytes(c.text)) << c.row;
        EXPECT_EQ(drag->supported, Qt::CopyAction);
        EXPECT_EQ(drag->defaultAction, Qt::CopyAction);
    }
    EXPECT_EQ(complete.count(), 4) << "once after every drag that carried data";
    EXPECT_TRUE(VisualEffectMimeType().startsWith("application/oxel-effects-resource-visualeffect-"));
    EXPECT_NE(VisualEffectMimeType(), VisualEffectCompOnlyMimeType());
}

TEST_F(EffectDragsTest, EffectsGoInTreeOrderUnderTheFormatsOfWhereTheyApply) {
    Select({"Soften", "Gaussian Blur"});
    std::optional<Drag> drag = DragFrom("Soften");
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->Formats(), QStringList{VisualEffectMimeType()});
    EXPECT_EQ(drag->Bytes(VisualEffectMimeType()),
              CountBytes(2) + TextBytes(IdText(blur->ID())) + TextBytes(IdText(soften->ID())))
        << "the upper row first, whichever was selected first";

    // One selection is split over two formats, each with its own count of 1, so a target that
    // takes only ordinary effects never sees the layer-only one.
    Select({"Gaussian Blur", "Displace [Layer only]"});
    drag = DragFrom("Gaussian Blur");
    ASSERT_TRUE(drag);
    QStringList expected{VisualEffectMimeType(), VisualEffectCompOnlyMimeType()};
    // Sorted to match the order in which Formats() reports, so the test does not depend on how the
    // format texts compare.
    expected.sort();
    EXPECT_EQ(drag->Formats(), expected);
    EXPECT_EQ(drag->Bytes(VisualEffectMimeType()), CountBytes(1) + TextBytes(IdText(blur->ID())));
    EXPECT_EQ(drag->Bytes(VisualEffectCompOnlyMimeType()), CountBytes(1) + TextBytes(IdText(displace->ID())));

    // Echo is not part of the current selection, so the press replaces it; otherwise the two video
    // effects would make this a mixed drag.
    drag = DragFrom("Echo");
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->Formats(), QStringList{AudioEffectMimeType()});
    EXPECT_EQ(drag->Bytes(AudioEffectMimeType()), CountBytes(1) + TextBytes(IdText(echo->ID())));
}

TEST_F(EffectDragsTest, PresetsGoUnderTheFormatsOfWhatTheyHold) {
    // Builds the expected payload: the number of paths, then each path as text, in tree order.
    const auto list = [](std::initializer_list<QString> paths) {
        QByteArray bytes = CountBytes(static_cast<qint32>(paths.size()));
        for (const QString& path : paths)
            bytes += TextBytes(path);
        return bytes;
    };
    struct Case {
        std::initializer_list<const char*> rows;
        std::vector<std::pair<QString, QByteArray>> formats;
    };
    // In the selection of three, "Audio Only" is expected in the visual list too, although alone
    // it sets only the audio format: both lists have a count of 2 and hold the same paths. The
    // layer-only preset stays in its own list with a count of 1.
    const Case cases[] = {
        {{"Audio Only"}, {{AudioPresetMimeType(), list({audioOnly})}}},
        {{"Both"}, {{VisualPresetMimeType(), list({both})}, {AudioPresetMimeType(), list({both})}}},
        {{"Layered [Layer only]"}, {{VisualPresetCompOnlyMimeType(), list({layered})}}},
        {{"Layered [Layer only]", "Audio Only", "Both"},
         {{VisualPresetMimeType(), list({audioOnly, both})},
          {AudioPresetMimeType(), list({audioOnly, both})},
          {VisualPresetCompOnlyMimeType(), list({layered})}}},
        {{"Neither"}, {}},
    };
    for (const Case& c : cases) {
        Select(c.rows);
        // The drag starts on a row that is already selected, so the press keeps the selection and
        // all its rows go along.
        const std::optional<Drag> drag = DragFrom(*c.rows.begin());
        ASSERT_TRUE(drag) << *c.rows.begin();
        QStringList formats;
        for (const auto& [format, bytes] : c.formats) {
            formats.append(format);
            EXPECT_EQ(drag->Bytes(format), bytes) << *c.rows.begin() << " " << format.toStdString();
        }
        // The loop proves the bytes of each expected format; comparing the whole list then fails
        // on any format beyond those.
        formats.sort();
        EXPECT_EQ(drag->Formats(), formats) << *c.rows.begin();
    }
}

// Three refusals: a preset with an audio effect, a video with an audio transition, and two 3D
// effects, which are of one kind but go one at a time.
TEST_F(EffectDragsTest, MixedOrOneAtATimeKindsDragNothing) {
    QSignalSpy complete(document->GetSignalSlotController().get(),
                        &ui::common::SignalSlotController::SignalExternalDragComplete);
    for (const auto& rows : {std::initializer_list<const char*>{"Both", "Echo"},
                             std::initializer_list<const char*>{"Wipe", "Fade"},
                             std::initializer_list<const char*>{"Smoke", "Sparks"}}) {
        Select(rows);
        const std::optional<Drag> drag = DragFrom(*rows.begin());
        // The drag does begin and is recorded; it just carries no format that a target could
        // accept.
        ASSERT_TRUE(drag) << *rows.begin();
        EXPECT_TRUE(drag->Formats().isEmpty()) << *rows.begin();
    }
    // The completion signal belongs to drags with data, so three empty ones must leave the count
    // at zero.
    EXPECT_EQ(complete.count(), 0);

    Select({"Echo"});
    EXPECT_FALSE(DragFrom("Echo", Qt::RightButton)) << "a right-button drag starts nothing";
}

} // namespace
