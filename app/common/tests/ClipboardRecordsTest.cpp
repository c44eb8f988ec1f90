// The clipboard records of objects, key frames, property values and text tokens, the media-data
// reader, and what they do with foreign data.

#include "DataTestObjects.h"

#include <common/application/OxelApplication.h>
#include <common/formats/ClipboardRecords.h>
#include <model/KeyFrameMetaTypes.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/MaskMetaTypes.h>
#include <model/ParticleMetaTypes.h>
#include <model/PropertyValues.h>
#include <model/Scale3DLinked.h>
#include <model/TreeItem.h>
#include <model/ValueMetaTypes.h>

#include <project/AssetList.h>
#include <project/testing/FakePluginManager.h>
#include <project/testing/XmlTestSupport.h>

#include <QColor>
#include <QIODevice>

#include <gtest/gtest.h>

using namespace oxel::ui::common;
using namespace oxel;
using datatest::DataTestObjects;

namespace {

// The reader is not told which control to expect: it learns the type from the code at the start of
// the record and has to rebuild a value of the same C++ type from it.
TEST(ClipboardRecords, EveryPropertyValueComesBackAsItsControlType) {
    // Some values are picked to show a loss: 1.0 / 3.0 would drop digits if it went through a
    // float, -7 would suffer in an unsigned field, and the accented letter would not survive plain
    // ASCII.
    const std::vector<std::pair<TreeItem::Control, QVariant>> cases{
        {TreeItem::ControlPoint2D, QVariant::fromValue(kcore::matl::KtPoint2_32f(1.5f, -2.0f))},
        {TreeItem::ControlPoint3D, QVariant::fromValue(kcore::matl::KtPoint3_32f(1.0f, 2.0f, 3.25f))},
        {TreeItem::ControlVector2D, QVariant::fromValue(kcore::matl::KtVector2_32f(0.5f, 4.0f))},
        {TreeItem::ControlVector3D, QVariant::fromValue(kcore::matl::KtVector3_32f(7.0f, 8.0f, 9.0f))},
        {TreeItem::ControlScale, QVariant::fromValue(project::Scale3D{50.0, 60.0, 70.0})},
        {TreeItem::ControlScaleLinked,
         QVariant::fromValue(Scale3DLinked{project::Scale3D{1.0, 2.0, 3.0}, false})},
        {TreeItem::ControlInteger, QVariant(-7)},
        {TreeItem::ControlUnsigned, QVariant(7u)},
        {TreeItem::ControlFloat, QVariant(0.125f)},
        {TreeItem::ControlDouble, QVariant(1.0 / 3.0)},
        {TreeItem::ControlAngle, QVariant(359.5f)},
        {TreeItem::ControlSwitch, QVariant(true)},
        {TreeItem::ControlColor, QVariant::fromValue(kcore::KtColorRGBA_32f{0.25f, 0.5f, 0.75f, 1.0f})},
        {TreeItem::ControlChoice, QVariant(3)},
        {TreeItem::ControlText, QVariant(QStringLiteral("Titel \u00e9"))},
        {TreeItem::ControlOrientation, QVariant::fromValue(project::Orientation3D{10.0f, 20.0f, 30.0f})},
        {TreeItem::ControlLayer, QVariant::fromValue(kcore::KtID::Generate())},
        {TreeItem::ControlPluginLayer, QVariant::fromValue(kcore::KtID::Generate())},
    };
    for (const auto& [control, value] : cases) {
        QByteArray bytes;
        {
            // The stream writes into the array through a buffer of its own. The block ends it
            // before the bytes are read back, and the other tests here follow the same pattern.
            QDataStream out(&bytes, QIODevice::WriteOnly);
            EXPECT_EQ(WritePropertyValue(control, value, out), kRecordOk);
        }
        QDataStream in(bytes);
        int type = 0;
        QVariant read;
        EXPECT_EQ(ReadPropertyValue(in, type, read), kRecordOk) << control;
        EXPECT_EQ(type, control);
        // Checked apart from the value, because QVariant can call an int and an unsigned equal
        // when their numbers match. Pasting needs the exact type the control works with.
        EXPECT_EQ(read.metaType(), value.metaType()) << control;
        EXPECT_TRUE(DataUtilities::ValuesEqual(control, read, value)) << control;
        // Nothing may be left over. In a longer stream, unread bytes would be taken for the start
        // of whatever follows.
        EXPECT_TRUE(in.atEnd()) << control;
    }
}

TEST(ClipboardRecords, AControlWithoutAValueWritesItsCodeAlone) {
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        WritePropertyValue(TreeItem::ControlWidgetColor, QVariant(QColor(Qt::red)), out);
    }
    // QDataStream writes big-endian by default, so the code 1014 appears as 000003f6, and no value
    // follows it.
    EXPECT_EQ(bytes, QByteArray::fromHex("000003f6"));
    QDataStream in(bytes);
    int type = 0;
    // The 42 is a marker. The reader reports success for a control that carries no value, and the
    // marker shows that it left the caller's variant alone.
    QVariant value(42);
    EXPECT_EQ(ReadPropertyValue(in, type, value), kRecordOk);
    EXPECT_EQ(type, 1014);
    EXPECT_EQ(value, QVariant(42));
}

TEST(ClipboardRecords, KeyFramesRoundTripAndAnEmptyListIsItsHeaderAlone) {
    QList<project::KeyFrame> keys{project::KeyFrame(5, project::PropertyValue(1.5f)),
                                  project::KeyFrame(20, project::PropertyValue(3.0f))};
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        EXPECT_EQ(WriteKeyFrames(TreeItem::ControlFloat, keys, out), kRecordOk);
    }
    QDataStream in(bytes);
    int type = 0;
    QList<project::KeyFrame> read;
    EXPECT_EQ(ReadKeyFrames(in, type, read), kRecordOk);
    EXPECT_EQ(type, TreeItem::ControlFloat);
    ASSERT_EQ(read.size(), 2);
    // The second frame must still be the later one, so the order of the list survives.
    EXPECT_EQ(read[1].Time(), 20);

    QByteArray empty;
    {
        QDataStream out(&empty, QIODevice::WriteOnly);
        WriteKeyFrames(TreeItem::ControlFloat, {}, out);
    }
    // The header is the control's code and then a 32-bit count, eight bytes in all. The code is
    // written even for an empty list, so a reader still learns which control it was for.
    EXPECT_EQ(empty, QByteArray::fromHex("000003f1"
                                         "00000000"));
}

TEST(ClipboardRecords, ForeignDataEndsInACodeNotACrash) {
    // In the second case the count claims over four billion frames and no data follows, so the
    // reader must not trust the count for memory or for its loop. In the third, a text claims
    // 65535 bytes and only two are there.
    const std::vector<std::pair<const char*, QByteArray>> keyFrameCases{
        {"empty", QByteArray()},
        {"huge count over nothing", QByteArray::fromHex("000003f1"
                                                        "ffffffff")},
        {"string longer than the data", QByteArray::fromHex("000003f1"
                                                            "00000001"
                                                            "0000ffff"
                                                            "0041")},
    };
    for (const auto& [name, bytes] : keyFrameCases) {
        QDataStream in(bytes);
        int type = 0;
        QList<project::KeyFrame> read;
        EXPECT_EQ(ReadKeyFrames(in, type, read), kRecordUnreadable) << name;
        // A failed read hands back no frames, so the caller cannot paste half a list by mistake.
        EXPECT_TRUE(read.isEmpty()) << name;
    }
    const std::vector<std::pair<const char*, QByteArray>> valueCases{
        {"empty", QByteArray()},
        {"cut point", QByteArray::fromHex("000003e9"
                                          "3ff00000")},
        {"identifier not an identifier",
         [] {
             QByteArray bytes;
             QDataStream out(&bytes, QIODevice::WriteOnly);
             // The cast fixes the code at four bytes, as the record needs. The text after it is
             // complete and readable, so the failure has to come from its not being an identifier
             // and not from data that runs out.
             out << qint32(TreeItem::ControlLayer) << QStringLiteral("text/plain from elsewhere");
             return bytes;
         }()},
    };
    for (const auto& [name, bytes] : valueCases) {
        QDataStream in(bytes);
        int type = 0;
        QVariant value(42);
        EXPECT_EQ(ReadPropertyValue(in, type, value), kRecordUnreadable) << name;
        // On failure the caller's value stays as it was, just as it does for a control without a
        // value.
        EXPECT_EQ(value, QVariant(42)) << name;
    }
}

// A document over the data objects' project, with their plug-ins installed.
class ObjectRecords : public ::testing::Test {
protected:
    void SetUp() override {
        // The document belongs to the application and outlives each test, so its plug-in manager
        // is kept here before it is replaced and put back in TearDown.
        saved = document->GetPluginManager();
        plugins->Add(objects.effectPlugin);
        plugins->Add(objects.audioPlugin);
        document->SetPluginManager(plugins);
        document->SetProject(objects.project);
        // Only the plane is added to the project. The test for missing assets relies on the shot
        // staying outside it.
        objects.project->Assets().Mutate([&](project::AssetPtrList& list) { list.Append(objects.plane); });
    }
    void TearDown() override {
        // The project is let go while the manager it was used with is still in place. Without this
        // step the document would hold on to a project after its test had ended.
        document->SetProject(nullptr);
        document->SetPluginManager(saved);
    }

    // Writes the list with write, reads it back with read, and compares the XML of each object.
    template <class Ptr, class Write, class Read, class Xml>
    void RoundTrip(const char* kind, const QList<Ptr>& list, Write write, Read read, Xml xml) {
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            EXPECT_EQ(write(document, list, out), kRecordOk) << kind;
        }
        QDataStream in(bytes);
        QList<Ptr> back;
        EXPECT_EQ(read(document, in, validLayers, back), kRecordOk) << kind;
        EXPECT_TRUE(in.atEnd()) << kind;
        // This has to be a fatal check, because the loop below indexes both lists by the same
        // number. It ends only this call of the helper, so the kinds that follow are still tried.
        ASSERT_EQ(back.size(), list.size()) << kind;
        for (int i = 0; i < list.size(); ++i) {
            // Pasting must build new objects. If the reader handed back the originals, the XML
            // would match without proving anything.
            EXPECT_NE(back[i], list[i]) << kind << ": a fresh object";
            EXPECT_EQ(xmltest::Canonical(QString::fromStdWString(xml(back[i])).toStdString()),
                      xmltest::Canonical(QString::fromStdWString(xml(list[i])).toStdString()))
                << kind << " " << i;
        }
    }

    // Fetched while the fixture is being built, before SetUp runs, so the application object has
    // to exist by then.
    std::shared_ptr<OxelDocument> document = OxelApplication::Instance()->GetDocument();
    std::shared_ptr<project::AbstractPluginManager> saved;
    std::shared_ptr<project::testsupport::FakePluginManager> plugins =
        std::make_shared<project::testsupport::FakePluginManager>();
    // GoogleTest builds a new fixture for each test, so tokens added or plug-ins removed in one
    // test do not reach the next.
    DataTestObjects objects;
    project::LayerValidSet validLayers;
};

TEST_F(ObjectRecords, EveryKindComesBackAsAFreshObjectWithTheSameXml) {
    const project::ProjectTextureImageCache& cache = objects.project->TextureImageCache();
    // The pointer type is spelled out because a braced list gives the compiler nothing to deduce
    // it from.
    RoundTrip<project::LayerPtr>(
        "layers", {objects.assetLayer, objects.text, objects.camera, objects.effectLayer}, WriteLayers,
        ReadLayers, [&](const project::LayerPtr& layer) { return layer->Serialize(cache); });
    RoundTrip<project::MaskPtr>("masks", {objects.mask, project::Mask::Create(L"Second")}, WriteMasks,
                                ReadMasks, [](const project::MaskPtr& mask) { return mask->Serialize(); });
    // One effect belongs to each of the two plug-ins installed in SetUp. With either one missing,
    // the reader would leave that effect out and the sizes would differ.
    RoundTrip<project::EffectInstancePtr>(
        "effects", {objects.effect, objects.audioEffect}, WriteEffectInstances, ReadEffectInstances,
        [](const project::EffectInstancePtr& effect) { return effect->Serialize(); });
    RoundTrip<pyrel::ForcePtr>("forces", {objects.force}, WriteForces, ReadForces,
                               [](const pyrel::ForcePtr& force) { return force->Serialize(); });
    RoundTrip<pyrel::DeflectorPtr>(
        "deflectors", {objects.deflector}, WriteDeflectors, ReadDeflectors,
        [](const pyrel::DeflectorPtr& deflector) { return deflector->Serialize(); });
    RoundTrip<pyrel::EmitterSystemPtr>(
        "emitter systems", {objects.emitter}, WriteEmitterSystems, ReadEmitterSystems,
        [&](const pyrel::EmitterSystemPtr& system) { return system->Serialize(cache); });
    RoundTrip<pyrel::ParticleSystemPtr>(
        "particle systems", {objects.system, objects.freeSystem}, WriteParticleSystems, ReadParticleSystems,
        [&](const pyrel::ParticleSystemPtr& system) { return system->Serialize(cache); });
}

TEST_F(ObjectRecords, AnEmptyListIsItsCountAlone) {
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        EXPECT_EQ(WriteLayers(document, {}, out), kRecordOk);
    }
    // Unlike key frames, object lists carry no type code: four bytes of count are the whole
    // record. The reader must be told the kind by the function that is called.
    EXPECT_EQ(bytes, QByteArray::fromHex("00000000"));
    QDataStream in(bytes);
    QList<project::LayerPtr> layers;
    EXPECT_EQ(ReadLayers(document, in, validLayers, layers), kRecordOk);
    EXPECT_TRUE(layers.isEmpty());
}

TEST_F(ObjectRecords, PastedLayersLeaveOutThoseOverAssetsTheProjectLacks) {
    const project::LayerPtr b =
        project::AssetLayer::Create(objects.shot); // the shot is no asset of the project
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        WriteLayers(document, {objects.grade, b, objects.assetLayer}, out);
    }
    QDataStream in(bytes);
    QList<project::LayerPtr> layers;
    // The code and the list have to be read together: a code other than kRecordOk can still come
    // with usable layers. Of three written, the middle one is dropped and the other two keep their
    // order.
    EXPECT_EQ(ReadLayers(document, in, validLayers, layers), kRecordAssetMissing);
    ASSERT_EQ(layers.size(), 2);
    EXPECT_EQ(layers[0]->Type(), project::LayerType::GradeLayer);
    EXPECT_EQ(layers[1]->Type(), project::LayerType::AssetLayer);
    EXPECT_EQ(layers[1]->Name(), objects.assetLayer->Name());
}

TEST_F(ObjectRecords, AnEffectRecordIsItsXmlAndThenItsPluginsIdentifier) {
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        WriteEffectInstances(document, {objects.effect}, out);
    }
    QDataStream raw(bytes);
    quint32 count = 0;
    QString xml, plugin;
    // Reading by hand pins the format down: a 32-bit count, then two texts for each effect, the
    // XML before the plug-in's identifier. Changing that order would break data that is already on
    // a clipboard.
    raw >> count >> xml >> plugin;
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(xml.toStdWString(), objects.effect->Serialize());
    EXPECT_EQ(plugin.toStdString(), objects.effectPlugin->ID().ToStdString());
    EXPECT_TRUE(raw.atEnd());

    // Pasted where its plug-in is not installed, the effect is left out.
    plugins->Remove(objects.effectPlugin);
    QDataStream in(bytes);
    QList<project::EffectInstancePtr> effects;
    EXPECT_EQ(ReadEffectInstances(document, in, validLayers, effects), kRecordPluginMissing);
    EXPECT_TRUE(effects.isEmpty());
}

TEST_F(ObjectRecords, ForeignListsEndInACode) {
    // Writes whatever count it is given, whether or not it matches the number of texts. That is
    // how the cases below claim more records than they hold.
    const auto record = [](quint32 count, const QStringList& texts) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << count;
        for (const QString& text : texts)
            out << text;
        return bytes;
    };
    const QString effectXml = QString::fromStdWString(objects.effect->Serialize());
    const QString pluginId = QString::fromStdString(objects.effectPlugin->ID().ToStdString());
    // "Blur" is readable text but no identifier, so the data counts as unreadable. A proper
    // identifier whose plug-in is not installed gets kRecordPluginMissing, as the test before
    // shows.
    const std::vector<std::tuple<const char*, QByteArray, int>> effectCases{
        {"no data", QByteArray(), kRecordUnreadable},
        {"four billion over one record", record(0xffffffffu, {effectXml, pluginId}), kRecordUnreadable},
        {"no plug-in text", record(1, {effectXml}), kRecordUnreadable},
        {"a plug-in text that is no identifier", record(1, {effectXml, QStringLiteral("Blur")}),
         kRecordUnreadable},
    };
    for (const auto& [what, bytes, code] : effectCases) {
        QDataStream in(bytes);
        QList<project::EffectInstancePtr> effects;
        EXPECT_EQ(ReadEffectInstances(document, in, validLayers, effects), code) << what;
        // The huge count is followed by one complete record, so one effect may have been read
        // before the data ran out. The test allows it to stay or to be dropped.
        EXPECT_LE(effects.size(), 1) << what;
    }
    // The stream keeps its own shared copy of the array, so the temporary may go. The text is
    // well-formed XML, yet its element is not a layer, and the reader has to notice that.
    QDataStream notALayer(record(1, {QStringLiteral("<Picture/>")}));
    QList<project::LayerPtr> layers;
    EXPECT_EQ(ReadLayers(document, notALayer, validLayers, layers), kRecordUnreadable);
    EXPECT_TRUE(layers.isEmpty());
}

TEST_F(ObjectRecords, MediaDataNamesEachAssetOnce) {
    const auto text = [](const kcore::KtID& id) { return QString::fromStdString(id.ToStdString()); };
    const QString x = text(objects.plane->ID());
    const QString unknown = text(kcore::KtID::Generate());
    struct Case {
        const char* what;
        QString xml;
        int code;
        // Counts different assets, not elements. The first case names the plane twice and an
        // unknown asset once, three elements in all, and must give 1.
        int found;
    };
    const Case cases[] = {
        {"twice, once deeper, and an unknown one",
         QStringLiteral("<MediaData><Assets><Asset ID=\"%1\"/><Asset ID=\"%2\"/></Assets>"
                        "<Folders><Folder><Asset ID=\"%1\"/></Folder></Folders></MediaData>")
             .arg(x, unknown),
         kRecordAssetMissing, 1},
        {"all known", QStringLiteral("<Asset ID=\"%1\"/>").arg(x), kRecordOk, 1},
        {"an identifier that is none", QStringLiteral("<MediaData><Asset ID=\"clip-7\"/></MediaData>"),
         kRecordAssetMissing, 0},
        {"broken after the first", QStringLiteral("<MediaData><Asset ID=\"%1\"/><Asset ID=").arg(x),
         kRecordAssetMissing, 1},
        {"other elements' identifiers", QStringLiteral("<Folder ID=\"%1\"/>").arg(x), kRecordOk, 0},
    };
    for (const Case& c : cases) {
        QList<project::AssetPtr> assets;
        // Broken XML does not throw away what came before it: the asset named ahead of the break
        // is still returned, along with kRecordAssetMissing. An identifier on a Folder is ignored
        // and does not count as missing.
        EXPECT_EQ(AssetsFromMediaData(objects.project, c.xml.toUtf8(), assets), c.code) << c.what;
        ASSERT_EQ(assets.size(), c.found) << c.what;
        if (c.found == 1) {
            EXPECT_EQ(assets[0], objects.plane) << c.what;
        }
    }
}

TEST_F(ObjectRecords, TextTokensComeBackWithTheirFormats) {
    const project::TextLayer::FormatPtr format =
        objects.text->TextFormat(L"DejaVu Sans", L"Book", 31, {1, 1, 1, 1}, {0, 0, 0, 1}, 0.0f, 0.0f, 0.0f);
    for (const char c : std::string("Hey"))
        objects.text->AppendToken(project::TextLayer::CreateCharToken(c, format, kcore::KtID::Generate()));
    // Starts at the second token, so the record must hold just the given range. It relies on the
    // layer having no text before the loop above.
    const project::TextLayer::TokenPtr first = objects.text->Text().First()->Next(); // "ey"
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The range includes its last token: "y" has to come back as well.
        EXPECT_EQ(WriteTextTokens(objects.text, first, objects.text->Text().Last(), out), kRecordOk);
    }
    QDataStream in(bytes);
    project::TextLayer::TokenList tokens;
    project::TextLayer::FormatList formats;
    EXPECT_EQ(ReadTextTokens(objects.text, in, tokens, formats), kRecordOk);
    std::string read;
    for (project::TextLayer::TokenPtr token = tokens.First(); token; token = token->Next())
        read += static_cast<char>(token->Character());
    EXPECT_EQ(read, "ey");
    // Both tokens share one format, so it must be restored once and not once per character.
    ASSERT_EQ(formats.Count(), 1u);
    EXPECT_EQ(formats.Front()->Size, 31);

    QDataStream cut(bytes.left(bytes.size() / 2));
    project::TextLayer::TokenList none;
    // The formats list from the good read is passed in again on purpose. It must still hold one
    // entry, so a read that fails adds neither tokens nor formats.
    EXPECT_EQ(ReadTextTokens(objects.text, cut, none, formats), kRecordUnreadable);
    EXPECT_FALSE(none.First());
    EXPECT_EQ(formats.Count(), 1u);
}

} // namespace
