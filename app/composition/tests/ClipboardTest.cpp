// Copy and cut of a composite shot's selection: the formats on the clipboard and their bytes,
// read here by hand rather than through the program's own stream, and what cut removes.

#include "CompositionTestKit.h"

#include <composition/CompositionClipboard.h>
#include <composition/CompositionSelectionQueries.h>
#include <model/MetadataKeys.h>

#include <model/CommandProcessor.h>
#include <model/DragMimeType.h>
#include <model/ValueMetaTypes.h>

#include <project/PropertyKeys.h>
#include <project/testing/FakePlugin.h>

#include <QApplication>
#include <QClipboard>
#include <QDomDocument>
#include <QMimeData>

#include <cstring>

namespace comptest {
namespace {

using namespace composition;

// A payload read field by field in big-endian order, as the format defines it.
class Bytes {
public:
    explicit Bytes(const QByteArray& bytes) : m_bytes(bytes) {}
    quint32 U32() {
        quint32 value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | quint8(Take());
        return value;
    }
    qint32 I32() { return qint32(U32()); }
    bool Bool() { return Take() != 0; }
    double Real() {
        quint64 bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = (bits << 8) | quint8(Take());
        double value;
        std::memcpy(&value, &bits, 8);
        return value;
    }
    QString Text() {
        const quint32 length = U32();
        QString text;
        for (quint32 i = 0; i < length / 2; ++i) {
            const quint8 high = quint8(Take());
            text.append(QChar(char16_t((high << 8) | quint8(Take()))));
        }
        return text;
    }
    bool AtEnd() const { return m_at == m_bytes.size(); }

private:
    char Take() { return m_at < m_bytes.size() ? m_bytes.at(m_at++) : (m_failed = true, '\0'); }
    QByteArray m_bytes;
    int m_at = 0;
    bool m_failed = false;
};

QString RootTag(const QString& xml) {
    QDomDocument document;
    document.setContent(xml);
    return document.documentElement().tagName();
}

class ClipboardTest : public testing::Test {
protected:
    void SetUp() override {
        f.Start();
        QApplication::clipboard()->clear();
    }
    void TearDown() override { QApplication::clipboard()->clear(); }
    void Select(std::initializer_list<std::pair<int, QList<KtID>>> lists) {
        comptest::Select(f.model, lists);
    }
    QByteArray Data(const QString& format) const {
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        return mime ? mime->data(format) : QByteArray();
    }
    QStringList Formats() const {
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        QStringList formats = mime ? mime->formats() : QStringList();
        formats.sort();
        return formats;
    }
    KtID Row(const KtID& owner, const std::string& key) {
        return f.model->PropertyItem(owner, key)->ObjectID();
    }

    ShotFixture f;
};

TEST_F(ClipboardTest, FormatsShareTheProgramsSuffix) {
    EXPECT_EQ(CompositionPropertyMimeType(), QStringLiteral("application/oxel-composition-property-lorvex"));
    EXPECT_EQ(CompositionFreeParticleSystemMimeType(),
              QStringLiteral("application/oxel-composition-free-particle-system-lorvex"));
    EXPECT_EQ(common::DragMimeType(common::DragKind::CompositionLayer),
              QStringLiteral("application/oxel-composition-layer-lorvex"));
    // Nothing selected: the clipboard keeps what it had.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    EXPECT_TRUE(CopySelection(f.model).isEmpty());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
}

TEST_F(ClipboardTest, ObjectsAreWrittenInTreeOrderAsTheirXml) {
    Select({{1504, {f.grade->ID()}},
            {1500, {f.asset->ID()}},
            {1502, {f.camera->ID()}},
            {1600, {f.mask0->ID()}}});
    CopySelection(f.model);
    // Layers win over masks.
    EXPECT_EQ(Formats(), QStringList{common::DragMimeType(common::DragKind::CompositionLayer)});
    Bytes layers(Data(common::DragMimeType(common::DragKind::CompositionLayer)));
    ASSERT_EQ(layers.U32(), 3u);
    EXPECT_EQ(RootTag(layers.Text()), QStringLiteral("AssetLayer"));
    EXPECT_EQ(RootTag(layers.Text()), QStringLiteral("CameraLayer"));
    EXPECT_EQ(RootTag(layers.Text()), QStringLiteral("GradeLayer"));
    EXPECT_TRUE(layers.AtEnd());

    // Visual and audio effects travel together, each with its plug-in's identifier.
    const auto audioPlugin = std::make_shared<project::testsupport::FakeAudioPlugin>();
    const project::EffectInstancePtr audio = project::EffectInstance::Create(audioPlugin);
    audio->SetParent(f.asset->ID(), f.shot->ID());
    f.asset->AddEffect(audio);
    f.model->NotifyInserted(common::DataTypeAudioEffect, audio->ID(), Hold(audio));
    Select({{1901, {audio->ID()}}, {1900, {f.effect->ID()}}});
    CopySelection(f.model);
    EXPECT_EQ(Formats(), (QStringList{common::DragMimeType(common::DragKind::CompositionAudioEffect),
                                      common::DragMimeType(common::DragKind::CompositionVisualEffect)}));
    Bytes visual(Data(common::DragMimeType(common::DragKind::CompositionVisualEffect)));
    ASSERT_EQ(visual.U32(), 1u);
    EXPECT_EQ(RootTag(visual.Text()), QStringLiteral("Instance"));
    EXPECT_EQ(visual.Text(), QString::fromStdString(f.plugin->ID().ToStdString()));
    EXPECT_TRUE(visual.AtEnd());
}

TEST_F(ClipboardTest, PropertiesCarryTheirSelectedKeyFramesOrTheirStaticValue) {
    for (int time : {800, 1200, 1600})
        f.AddKeyFrame(f.asset, project::keys::kOpacity, project::KeyFrame(time, 10.0f));
    const KtID early = f.opacity().At(400).ID();
    const KtID late = f.opacity().At(1200).ID();
    // Three rows in tree order: opacity (animated), the mask's feather mode (a choice, which the
    // clipboard leaves out) and the mask's expansion (static).
    Select({{2111,
             {Row(f.mask0->ID(), project::keys::kExpansion), Row(f.mask0->ID(), project::keys::kFeatherMode),
              Row(f.asset->ID(), project::keys::kOpacity)}},
            {2300, {late, early}}});
    f.mask0->Animation().SetStaticValue(project::keys::kExpansion, 12.5f);
    EXPECT_EQ(CopySelection(f.model), QSet<int>{common::DataTypePropertyRow});
    Bytes entries(Data(CompositionPropertyMimeType()));
    ASSERT_EQ(entries.U32(), 2u);
    // The mask's rows stand above the layer's transform in the tree.
    EXPECT_FALSE(entries.Bool());
    EXPECT_EQ(entries.I32(), 1009);
    EXPECT_DOUBLE_EQ(entries.Real(), 12.5);
    EXPECT_TRUE(entries.Bool());
    EXPECT_EQ(entries.I32(), 1009);
    ASSERT_EQ(entries.U32(), 2u);
    QDomDocument first;
    first.setContent(entries.Text());
    QDomDocument second;
    second.setContent(entries.Text());
    EXPECT_EQ(first.documentElement().tagName(), QStringLiteral("Key"));
    EXPECT_EQ(second.documentElement().tagName(), QStringLiteral("Key"));
    EXPECT_TRUE(entries.AtEnd());

    // An animated property with none of its key frames selected is still copied, without key frames.
    Select({{2111, {Row(f.asset->ID(), project::keys::kOpacity)}}});
    CopySelection(f.model);
    Bytes empty(Data(CompositionPropertyMimeType()));
    ASSERT_EQ(empty.U32(), 1u);
    EXPECT_TRUE(empty.Bool());
    EXPECT_EQ(empty.I32(), 1009);
    EXPECT_EQ(empty.U32(), 0u);
    EXPECT_TRUE(empty.AtEnd());
}

TEST_F(ClipboardTest, AMaskPathBringsItsPointsKeyFramesAtTheCopiedTimes) {
    const KtID atZero =
        f.AddKeyFrame(common::DataTypeMask, Hold(f.mask0), project::keys::kMotionPath,
                      project::KeyFrame(0, f.mask0->Animation().StaticValue(project::keys::kMotionPath)));
    const KtID atSecond =
        f.AddKeyFrame(common::DataTypeMask, Hold(f.mask0), project::keys::kMotionPath,
                      project::KeyFrame(1000, f.mask0->Animation().StaticValue(project::keys::kMotionPath)));
    const project::PathPointPtr point = f.mask0->PathPoints()[0];
    point->Animation().AddKeyFrame(project::keys::kPosition,
                                   project::KeyFrame(0, kcore::matl::KtPoint2_32f(1.0f, 2.0f)));
    point->Animation().AddKeyFrame(project::keys::kPosition,
                                   project::KeyFrame(1000, kcore::matl::KtPoint2_32f(3.0f, 4.0f)));
    point->Animation().AddKeyFrame(project::keys::kLeftHandle,
                                   project::KeyFrame(1000, kcore::matl::KtVector2_32f(1.0f, 1.0f)));
    Select({{2111, {Row(f.mask0->ID(), project::keys::kMotionPath)}}, {2300, {atSecond, atZero}}});
    CopySelection(f.model);
    Bytes entry(Data(CompositionPropertyMimeType()));
    ASSERT_EQ(entry.U32(), 1u);
    EXPECT_TRUE(entry.Bool());
    EXPECT_EQ(entry.I32(), 1025);
    ASSERT_EQ(entry.U32(), 2u);
    entry.Text();
    entry.Text();
    // Three lists per point: the first point has its key frames, the others none.
    const quint32 expected[3][3] = {{2, 1, 0}, {0, 0, 0}, {0, 0, 0}};
    for (const auto& lists : expected)
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(entry.I32(), i == 0 ? 1001 : 1003);
            const quint32 count = entry.U32();
            EXPECT_EQ(count, lists[i]);
            for (quint32 k = 0; k < count; ++k)
                entry.Text();
        }
    EXPECT_TRUE(entry.AtEnd());
}

TEST_F(ClipboardTest, CutRemovesExactlyWhatItCopied) {
    const struct {
        const char* name;
        std::function<void()> select;
        const char* step;
        QString format;
        std::function<bool()> removed;
        std::function<bool()> kept;
    } cases[] = {
        {"layers, not the mask points selected in the viewer",
         [&] {
             f.project->Metadata().SetIntegerValue(f.project->ID(),
                                                   oxel::ui::common::MetadataKeyActivePanelType, 32);
             Select({{1504, {f.grade->ID()}}});
             f.model->SelectedPathPoints() = {f.mask0->PathPoints()[0]->ID()};
         },
         "Cut Layer(s)", common::DragMimeType(common::DragKind::CompositionLayer),
         [&] { return f.shot->Layers().Count() == 2; }, [&] { return f.mask0->PathPoints().Count() == 3; }},
        {"masks, not the trackers",
         [&] {
             Select({{1600, {f.mask1->ID()}}, {2400, {f.tracker->ID()}}});
         },
         "Cut Mask(s)", common::DragMimeType(common::DragKind::CompositionMask),
         [&] { return f.asset->Masks().Count() == 1; }, [&] { return f.asset->Trackers().Count() == 1; }},
        {"key frames of the copied rows",
         [&] {
             Select(
                 {{2111, {Row(f.asset->ID(), project::keys::kOpacity)}}, {2300, {f.opacity().At(400).ID()}}});
         },
         "Cut KeyFrame(s)", CompositionPropertyMimeType(), [&] { return f.opacity().Count() == 1; },
         [&] { return f.opacity().Exists(0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.select();
        const int steps = Stack().index();
        CutSelection(f.model);
        ASSERT_EQ(Stack().index(), steps + 1);
        EXPECT_EQ(Stack().text(Stack().index() - 1), QString::fromLatin1(c.step));
        EXPECT_FALSE(Data(c.format).isEmpty());
        EXPECT_TRUE(c.removed());
        EXPECT_TRUE(c.kept());
        Stack().undo();
        EXPECT_FALSE(c.removed());
        f.model->SelectedPathPoints().clear();
        f.project->Metadata().SetIntegerValue(f.project->ID(), oxel::ui::common::MetadataKeyActivePanelType,
                                              0);
    }
    // Nothing copyable: no step.
    Select({{2111, {Row(f.mask0->ID(), project::keys::kFeatherMode)}}});
    const int steps = Stack().index();
    CutSelection(f.model);
    EXPECT_EQ(Stack().index(), steps);
}

TEST_F(ClipboardTest, CutIsOfferedWhenSomethingWouldBeRemoved) {
    EXPECT_FALSE(CanCut(f.model));
    Select({{1500, {f.asset->ID()}}});
    EXPECT_TRUE(CanCut(f.model));
    Select({{1500, {f.asset->ID()}}, {2111, {Row(f.asset->ID(), project::keys::kOpacity)}}});
    EXPECT_FALSE(CanCut(f.model));
    Select({{2111, {Row(f.asset->ID(), project::keys::kOpacity)}}, {2300, {f.opacity().At(0).ID()}}});
    EXPECT_TRUE(CanCut(f.model));
}

} // namespace
} // namespace comptest
