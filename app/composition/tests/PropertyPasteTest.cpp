// Paste of copied properties onto the selected property rows: static values, key frames laid from
// the playhead, mask paths with their points, conversions between controls, and property data
// that cannot be read. Each paste is one "Paste Data" step, undone and redone.

#include "CompositionTestKit.h"

#include "ScriptedPrompts.h"

#include <composition/CompositionClipboard.h>
#include <composition/CompositionPaste.h>
#include <composition/KeyFrameCommands.h>
#include <composition/PropertyDataCommands.h>
#include <composition/PropertyPaste.h>

#include <common/formats/ClipboardRecords.h>
#include <model/CodedObjects.h>
#include <model/CommandProcessor.h>
#include <model/UserPrompts.h>
#include <model/ValueMetaTypes.h>

#include <project/Mask.h>
#include <project/MotionPath.h>
#include <project/PropertyKeys.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <functional>

namespace comptest {
namespace {

using namespace composition;
using kcore::matl::KtPoint2_32f;

// The kinds of the commands of the last step, in order.
QStringList LastStepCommands() {
    QStringList names;
    const QUndoCommand* step = Stack().command(Stack().index() - 1);
    for (int i = 0; i < oxel::ui::common::ChildCount(step); ++i) {
        const QUndoCommand* child = oxel::ui::common::ChildAt(step, i);
        if (dynamic_cast<const SetStaticPropertyDataCmd*>(child))
            names << QStringLiteral("static");
        else if (dynamic_cast<const SetKeyFrameDataCmd*>(child))
            names << QStringLiteral("key value");
        else if (dynamic_cast<const InsertKeyFrameCmd*>(child))
            names << QStringLiteral("insert key");
        else if (dynamic_cast<const RemoveKeyFrameCmd*>(child))
            names << QStringLiteral("remove key");
        else
            names << child->text();
    }
    return names;
}

float FloatOf(const project::PropertyValue& value) {
    return boost::get<float>(value);
}

class PropertyPasteTest : public testing::Test {
protected:
    void SetUp() override {
        common::UserPrompts::Replace(&prompts);
        f.Start();
        QApplication::clipboard()->clear();
        // Layer A and the grade layer both start at frame 0: the playhead is 400 ms into each.
        f.shot->SetCurrentTimeIndicator(10);
    }
    void TearDown() override {
        QApplication::clipboard()->clear();
        common::UserPrompts::Replace(nullptr);
    }

    common::TreeItemPtr Row(const KtID& id, const std::string& key) { return f.model->PropertyItem(id, key); }
    void SelectRows(const QList<common::TreeItemPtr>& rows, const QList<KtID>& keyFrames = {}) {
        QList<KtID> ids;
        for (const common::TreeItemPtr& row : rows)
            ids << row->ObjectID();
        comptest::Select(f.model, {{2111, ids}, {2300, keyFrames}});
    }
    const project::KeyFrameList& Keys(common::DataType type, const QVariant& object, const std::string& key) {
        return common::DataUtilities::GetKeyFrames(type, object, key);
    }
    project::PropertyManager& Grade() { return f.grade->Animation(); }
    project::PropertyManager& Mask(const project::MaskPtr& mask) { return mask->Animation(); }
    void Put(const std::function<void(QDataStream&)>& write) {
        QByteArray bytes;
        ClipboardStream stream(&bytes);
        write(stream);
        auto* mime = new QMimeData;
        mime->setData(CompositionPropertyMimeType(), bytes);
        QApplication::clipboard()->setMimeData(mime);
    }
    // Pastes, expecting one "Paste Data" step; checks that undo restores what state reports and
    // redo brings the paste back.
    void PasteOneStep(const std::function<QString()>& state) {
        const QString before = state();
        const int steps = Stack().index();
        PasteClipboard(f.model);
        ASSERT_EQ(Stack().index(), steps + 1);
        EXPECT_EQ(Stack().text(steps), QStringLiteral("Paste Data"));
        const QString after = state();
        EXPECT_NE(after, before);
        Stack().undo();
        EXPECT_EQ(state(), before);
        Stack().redo();
        EXPECT_EQ(state(), after);
    }
    // The property's static value and its key frames as text.
    QString Describe(project::PropertyManager& manager, const char* key) {
        QString text = QString::number(FloatOf(manager.StaticValue(key)));
        manager.KeyFrames(key).ForEach([&](const project::KeyFrame& keyFrame) {
            text += QStringLiteral(" %1:%2").arg(keyFrame.Time()).arg(FloatOf(keyFrame.Value()));
        });
        return text;
    }

    ShotFixture f;
    apptest::ScriptedPrompts prompts;
};

TEST_F(PropertyPasteTest, OneStaticValueGoesOntoEveryRow) {
    Grade().SetStaticValue(project::keys::kOpacity, 30.0f);
    SelectRows({Row(f.grade->ID(), project::keys::kOpacity)});
    CopySelection(f.model);
    // A static row takes the value; an animated one a key frame at the playhead, or the value of
    // the key frame already there.
    f.AddKeyFrame(common::DataTypeMask, Hold(f.mask0), project::keys::kExpansion, project::KeyFrame(0, 5.0f));
    SelectRows({Row(f.asset->ID(), project::keys::kOpacity), Row(f.mask1->ID(), project::keys::kExpansion),
                Row(f.mask0->ID(), project::keys::kExpansion)});
    PasteOneStep([&] {
        return Describe(Mask(f.mask0), project::keys::kExpansion) + " | " +
               Describe(Mask(f.mask1), project::keys::kExpansion) + " | " +
               Describe(f.asset->Animation(), project::keys::kOpacity);
    });
    // The rows in tree order: the masks above the layer's transform.
    EXPECT_EQ(LastStepCommands(), (QStringList{"insert key", "static", "key value"}));
    EXPECT_EQ(FloatOf(f.mask0->Animation().KeyFrames(project::keys::kExpansion).At(400).Value()), 30.0f);
    EXPECT_EQ(FloatOf(f.mask1->Animation().StaticValue(project::keys::kExpansion)), 30.0f);
    EXPECT_EQ(FloatOf(f.opacity().At(400).Value()), 30.0f);
    EXPECT_EQ(f.opacity().Count(), 2u);
}

TEST_F(PropertyPasteTest, ValuesConvertBetweenKindredControlsOnly) {
    const common::TreeItemPtr opacity = Row(f.grade->ID(), project::keys::kOpacity);
    const struct {
        const char* name;
        int control;
        QVariant value;
        bool pasted;
        float result;
    } cases[] = {
        {"an integer onto a number", 1007, QVariant(7), true, 7.0f},
        {"a double onto a number", 1010, QVariant(2.5), true, 2.5f},
        {"a colour onto a number", 1013, QVariant::fromValue(kcore::KtColorRGBA_32f{1.0f, 0.0f, 0.0f, 1.0f}),
         false, 100.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grade().SetStaticValue(project::keys::kOpacity, 100.0f);
        const int steps = Stack().index();
        EXPECT_EQ(PasteStaticValue(f.model, c.control, c.value, opacity), c.pasted);
        EXPECT_EQ(Stack().index(), steps + (c.pasted ? 1 : 0));
        EXPECT_EQ(FloatOf(Grade().StaticValue(project::keys::kOpacity)), c.result);
    }
    // Key frames into a property that cannot be animated: nothing.
    ASSERT_TRUE(Mask(f.mask0).HasProperty(project::keys::kInverted));
    ASSERT_FALSE(Mask(f.mask0).CanAnimate(project::keys::kInverted));
    const int steps = Stack().index();
    EXPECT_FALSE(PasteKeyFrames(f.model, 1012, project::keys::kInverted, 1012, common::DataTypeMask,
                                Hold(f.mask0), 0, {project::KeyFrame(0, true)}));
    EXPECT_EQ(Stack().index(), steps);
}

TEST_F(PropertyPasteTest, EntriesPairWithTheRowsInTreeOrder) {
    Mask(f.mask1).SetStaticValue(project::keys::kExpansion, 12.0f);
    Grade().SetStaticValue(project::keys::kOpacity, 30.0f);
    SelectRows({Row(f.grade->ID(), project::keys::kOpacity), Row(f.mask1->ID(), project::keys::kExpansion)});
    CopySelection(f.model);
    // Three rows for two entries: the last in tree order stays as it was.
    Grade().SetStaticValue(project::keys::kOpacity, 100.0f);
    SelectRows({Row(f.grade->ID(), project::keys::kOpacity), Row(f.mask0->ID(), project::keys::kFeather),
                Row(f.mask0->ID(), project::keys::kExpansion)});
    PasteOneStep([&] {
        return Describe(Mask(f.mask0), project::keys::kExpansion) + " | " +
               Describe(Mask(f.mask0), project::keys::kFeather) + " | " +
               Describe(Grade(), project::keys::kOpacity);
    });
    EXPECT_EQ(FloatOf(Mask(f.mask0).StaticValue(project::keys::kExpansion)), 12.0f);
    EXPECT_EQ(FloatOf(Mask(f.mask0).StaticValue(project::keys::kFeather)), 30.0f);
    EXPECT_EQ(FloatOf(Grade().StaticValue(project::keys::kOpacity)), 100.0f);
}

TEST_F(PropertyPasteTest, KeyFramesLandFromThePlayheadOnTheFrameGrid) {
    // 25 frames a second: 1010 ms lies off the grid, 2000 and 3000 ms on it.
    project::KeyFrame linear(1010, 10.0f);
    linear.SetIncomingPoint(KtPoint2_32f(-5.0f, 1.0f));
    project::KeyFrame free(2000, 20.0f);
    free.SetType(project::KeyFrame::FreeControlPoints);
    free.SetIncomingPoint(KtPoint2_32f(-7.0f, 2.0f));
    free.SetOutgoingPoint(KtPoint2_32f(9.0f, -3.0f));
    Put([&](QDataStream& stream) {
        stream << quint32(1) << true;
        common::WriteKeyFrames(1009, {linear, free, project::KeyFrame(3000, 30.0f)}, stream);
    });
    // The target already has a key frame where the second lands.
    f.AddKeyFrame(f.grade, project::keys::kOpacity, project::KeyFrame(1400, 99.0f));
    SelectRows({Row(f.grade->ID(), project::keys::kOpacity)});
    PasteOneStep([&] { return Describe(Grade(), project::keys::kOpacity); });
    EXPECT_EQ(LastStepCommands(), (QStringList{"insert key", "remove key", "insert key", "insert key"}));
    const project::KeyFrameList& keys = Grade().KeyFrames(project::keys::kOpacity);
    ASSERT_EQ(keys.Count(), 3u);
    // The first lands on the playhead; the others keep their offsets, put back on the grid.
    EXPECT_EQ(FloatOf(keys.At(400).Value()), 10.0f);
    EXPECT_EQ(FloatOf(keys.At(1400).Value()), 20.0f);
    EXPECT_EQ(FloatOf(keys.At(2400).Value()), 30.0f);
    // Handles travel with a key frame that is not linear; a linear one gets the default ones.
    EXPECT_EQ(keys.At(1400).Type(), project::KeyFrame::FreeControlPoints);
    EXPECT_EQ(keys.At(1400).IncomingPoint(), free.IncomingPoint());
    EXPECT_EQ(keys.At(1400).OutgoingPoint(), free.OutgoingPoint());
    EXPECT_EQ(keys.At(400).IncomingPoint(), KtPoint2_32f());
}

TEST_F(PropertyPasteTest, AMaskPathGivesItsPointsKeyFramesToTheFirstPathRowOnly) {
    const auto path = [](const project::MaskPtr& mask) {
        return mask->Animation().StaticValue(project::keys::kMotionPath);
    };
    const KtID early = f.AddKeyFrame(common::DataTypeMask, Hold(f.mask0), project::keys::kMotionPath,
                                     project::KeyFrame(0, path(f.mask0)));
    const KtID late = f.AddKeyFrame(common::DataTypeMask, Hold(f.mask0), project::keys::kMotionPath,
                                    project::KeyFrame(1000, path(f.mask0)));
    for (int time : {0, 1000})
        f.mask0->PathPoints()[0]->Animation().AddKeyFrame(
            project::keys::kPosition, project::KeyFrame(time, KtPoint2_32f(float(time), 1.0f)));
    SelectRows({Row(f.mask0->ID(), project::keys::kMotionPath)}, {early, late});
    CopySelection(f.model);

    // The second mask's points, with the key frames at 1400 ms that its path's key frame gives them.
    const auto mask1Points = [&] {
        QString text;
        for (const project::PathPointPtr& point : f.mask1->PathPoints()) {
            const project::KeyFrameList& keys = point->Animation().KeyFrames(project::keys::kPosition);
            if (keys.Exists(1400)) {
                const auto position = boost::get<KtPoint2_32f>(keys.At(1400).Value());
                text += QStringLiteral("(%1,%2)").arg(position[0]).arg(position[1]);
            }
        }
        return text;
    };
    SelectRows(
        {Row(f.mask0->ID(), project::keys::kMotionPath), Row(f.mask1->ID(), project::keys::kMotionPath)});
    PasteOneStep([&] {
        return QStringLiteral("%1 %2 ")
                   .arg(f.mask0->Animation().KeyFrames(project::keys::kMotionPath).Count())
                   .arg(f.mask1->Animation().KeyFrames(project::keys::kMotionPath).Count()) +
               mask1Points() +
               QString::number(
                   f.mask0->PathPoints()[0]->Animation().KeyFrames(project::keys::kPosition).Count());
    });
    // Both paths: their own key frames from the playhead (400 and 1400 ms).
    for (const project::MaskPtr& mask : {f.mask0, f.mask1}) {
        const project::KeyFrameList& keys = mask->Animation().KeyFrames(project::keys::kMotionPath);
        EXPECT_TRUE(keys.Exists(400) && keys.Exists(1400));
    }
    // Only the first path row in tree order read the points' key frames.
    const project::KeyFrameList& position =
        f.mask0->PathPoints()[0]->Animation().KeyFrames(project::keys::kPosition);
    EXPECT_TRUE(position.Exists(400) && position.Exists(1400));
    EXPECT_EQ(boost::get<KtPoint2_32f>(position.At(1400).Value()), KtPoint2_32f(1000.0f, 1.0f));
    EXPECT_EQ(mask1Points(), QStringLiteral("(0,0)(10,5)(20,10)"));
}

TEST_F(PropertyPasteTest, PropertyDataThatCannotBeReadIsTakenBackWhole) {
    Mask(f.mask1).SetStaticValue(project::keys::kExpansion, 12.0f);
    Grade().SetStaticValue(project::keys::kOpacity, 30.0f);
    SelectRows({Row(f.grade->ID(), project::keys::kOpacity), Row(f.mask1->ID(), project::keys::kExpansion)});
    CopySelection(f.model);
    const QByteArray valid = QApplication::clipboard()->mimeData()->data(CompositionPropertyMimeType());
    QByteArray notXml;
    {
        ClipboardStream stream(&notXml);
        stream << quint32(1) << true << qint32(1009) << quint32(1) << QStringLiteral("<Key");
    }
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        // The first entry would be pasted before the second ends early.
        {"truncated in the second entry", valid.left(valid.size() - 3)},
        {"a key frame that is no XML", notXml},
        {"no count", QByteArray(2, '\0')},
    };
    SelectRows({Row(f.mask0->ID(), project::keys::kExpansion), Row(f.mask0->ID(), project::keys::kFeather)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.Clear();
        auto* mime = new QMimeData;
        mime->setData(CompositionPropertyMimeType(), c.bytes);
        QApplication::clipboard()->setMimeData(mime);
        const QString before = Describe(Mask(f.mask0), project::keys::kExpansion) +
                               Describe(Mask(f.mask0), project::keys::kFeather);
        const int steps = Stack().index();
        PasteClipboard(f.model);
        EXPECT_EQ(Describe(Mask(f.mask0), project::keys::kExpansion) +
                      Describe(Mask(f.mask0), project::keys::kFeather),
                  before);
        EXPECT_EQ(Stack().index(), steps);
        ASSERT_EQ(prompts.Lines().size(), 1u);
        EXPECT_EQ(prompts.Lines()[0].substr(prompts.Lines()[0].rfind('|') + 1),
                  "The clipboard contents could not be read.");
    }
}

} // namespace
} // namespace comptest
