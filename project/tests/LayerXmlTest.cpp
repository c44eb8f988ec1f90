/*
 * Checks how layers are written to XML and read back, both through the shared LayerBase element
 * and through the factory that picks a reader by the root tag. Most tests serialize a live layer,
 * parse the text into a DOM document, damage or inspect a part of it, and read it again. The base
 * tests call Deserialize on a ProbeLayer directly, while the factory tests go through
 * AbstractLayer::CreateFromXml with the fixture's plugins, effect factory and texture cache. Two
 * kinds of failure are kept apart: text with no usable root or an unknown tag gives null, but
 * errors inside a recognised kind are thrown.
 */
#include <project/testing/LayerTestSupport.h>

#include "layers/LayerReaders.h"

#include <project/AssetLayer.h>
#include <project/CameraLayer.h>
#include <project/Effect3DLayer.h>
#include <project/GradeLayer.h>
#include <project/LightLayer.h>
#include <project/PointLayer.h>

#include <boost/lexical_cast/bad_lexical_cast.hpp>
#include <boost/variant/get.hpp>

using namespace layertest;

namespace {
// Supplies the probe and the DOM access that the base tests share. The tests change the returned
// elements in place, which works because a QDomElement is a handle into its document and not a
// copy of the subtree.
class LayerXml : public LayerFixture {
protected:
    // A probe layer with every base field set away from its default.
    std::shared_ptr<ProbeLayer> FullProbe() {
        // The name holds a non-ASCII letter and the characters & and <, so the round trip also
        // proves that text is escaped and decoded correctly.
        auto layer = std::make_shared<ProbeLayer>(L"Räder & <Co>");
        layer->SetParentComposition(composition->ID());
        // The generated identifier belongs to no layer in the composition. Reading must therefore
        // keep the parent as a bare ID and not depend on finding that layer.
        layer->SetParentLayer(KtID::Generate());
        layer->SetStartFrame(-5);
        layer->SetEndFrame(250);
        layer->SetBlendMode(Blend::Luminosity);
        layer->SetVisible(false);
        layer->SetSelected(true);
        layer->SetMuted(true);
        layer->SetLocked(true);
        layer->SetMotionBlur(true);
        layer->Animation().CreateProperty("opacity", 40.0f, PropertyManager::Animatable);
        return layer;
    }

    // The "LayerBase" element of a probe's text.
    QDomElement Base(QDomDocument& doc, const ProbeLayer& layer) {
        // The caller passes the document in because the returned element points into it; later
        // edits to the element change that same tree.
        return Root(doc, layer.Serialize(textureCache)).firstChildElement(QStringLiteral("LayerBase"));
    }

    // A fresh probe is read each time, so nothing from an earlier failed read can influence the
    // message that comes back.
    std::string ReadError(const QDomElement& base) {
        ProbeLayer reader;
        return ThrownMessage([&] { reader.Deserialize(base); });
    }
};
} // namespace

// The selection state is the one field set by FullProbe that is not stored: no tag for it appears
// in the list below, and reading resets it.
TEST_F(LayerXml, LayerBaseRoundTripsEveryFieldButSelection) {
    const auto layer = FullProbe();
    QDomDocument doc;
    const QDomElement base = Base(doc, *layer);
    EXPECT_EQ(base.attribute(QStringLiteral("Version")), QStringLiteral("0"));
    // Comparing the whole list fixes the order of the elements as well as their presence, so
    // adding, dropping or moving a field fails here.
    EXPECT_EQ(ChildTags(base),
              (std::vector<std::string>{"ID", "Name", "CompID", "ParentLayerID", "StartFrame", "EndFrame",
                                        "BlendMode", "Visible", "Muted", "Locked", "MotionBlurOn",
                                        "PropertyManager"}));
    // The blend mode is stored as its number, 19 for Luminosity. Renumbering the enumerators would
    // change the meaning of layers already saved.
    EXPECT_EQ(base.firstChildElement(QStringLiteral("BlendMode")).text(), QStringLiteral("19"));

    ProbeLayer read;
    // Selecting the reader first makes the later check meaningful: it ends up false because
    // Deserialize clears it, not because false was the starting value.
    read.SetSelected(true);
    read.Deserialize(base);
    EXPECT_EQ(read.ID(), layer->ID());
    EXPECT_EQ(read.Name(), layer->Name());
    EXPECT_EQ(read.ParentCompositionID(), composition->ID());
    EXPECT_EQ(read.ParentLayerID(), layer->ParentLayerID());
    EXPECT_EQ(read.StartFrame(), -5);
    EXPECT_EQ(read.EndFrame(), 250);
    EXPECT_EQ(read.BlendMode(), Blend::Luminosity);
    EXPECT_FALSE(read.IsVisible());
    EXPECT_FALSE(read.IsSelected());
    EXPECT_TRUE(read.IsMuted());
    EXPECT_TRUE(read.IsLocked());
    EXPECT_TRUE(read.IsMotionBlurEnabled());
    EXPECT_EQ(boost::get<float>(read.Animation().StaticValue("opacity")), 40.0f);
    // The value is equal but the manager is a separate object, so animating the read layer cannot
    // alter the one it was written from.
    EXPECT_NE(&read.Animation(), &layer->Animation());
}

// Covers both sides of the reader's tolerance. A start frame that is no number becomes 0 and an
// absent PropertyManager gives no properties, while a missing name, version or a malformed
// identifier throws.
TEST_F(LayerXml, LayerBaseToleratesWhatItMayAndRefusesTheRest) {
    const auto layer = FullProbe();
    {
        QDomDocument doc;
        QDomElement base = Base(doc, *layer);
        // The text lives in a child node of the element, so the value is changed on firstChild and
        // not on the element itself.
        base.firstChildElement(QStringLiteral("StartFrame")).firstChild().setNodeValue(QStringLiteral("abc"));
        base.removeChild(base.firstChildElement(QStringLiteral("PropertyManager")));
        base.setTagName(QStringLiteral("layerbase")); // the own tag is compared without case
        ProbeLayer read;
        read.Deserialize(base);
        EXPECT_EQ(read.StartFrame(), 0);
        EXPECT_EQ(read.Animation().PropertyCount(), 0u);
    }
    const struct {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; each one works
        // only on the element it is given.
        void (*damage)(QDomElement&);
        std::string error;
    } cases[] = {
        {"missing name", [](QDomElement& e) { e.removeChild(e.firstChildElement(QStringLiteral("Name"))); },
         "Missing element\nName"},
        {"missing version", [](QDomElement& e) { e.removeAttribute(QStringLiteral("Version")); },
         "LayerBase is missing attribute Version\n"},
        {"newer version, nothing else",
         [](QDomElement& e) {
             // With all children gone, a reader that looked at the fields before the version would
             // report a missing element. Expecting the version error proves that the version is
             // checked first.
             while (!e.firstChild().isNull())
                 e.removeChild(e.firstChild());
             e.setAttribute(QStringLiteral("Version"), QStringLiteral("1"));
         },
         InvalidProjectVersionException().what()},
        {"wrong tag", [](QDomElement& e) { e.setTagName(QStringLiteral("LayerBody")); },
         "Wrong tag name\nLayerBase"},
        {"bad identifier",
         [](QDomElement& e) {
             e.firstChildElement(QStringLiteral("CompID")).firstChild().setNodeValue(QStringLiteral("{x}"));
         },
         "Cannot construct KtID from string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDomDocument doc;
        // Each case parses its own document, since the damage is done in place and would otherwise
        // add up from case to case.
        QDomElement base = Base(doc, *layer);
        c.damage(base);
        EXPECT_EQ(ReadError(base), c.error);
    }
    QDomDocument doc;
    QDomElement base = Base(doc, *layer);
    // Flags are stricter than frame numbers: lexical_cast to bool takes 0 or 1, so the word "true"
    // throws where "abc" as a start frame was read as 0.
    base.firstChildElement(QStringLiteral("Visible")).firstChild().setNodeValue(QStringLiteral("true"));
    ProbeLayer read;
    EXPECT_THROW(read.Deserialize(base), boost::bad_lexical_cast);
}

// Reading is all or nothing: values must be parsed completely before any of them is stored in the
// layer.
TEST_F(LayerXml, AFailedReadLeavesTheLayerAsItWas) {
    const auto layer = FullProbe();
    QDomDocument doc;
    QDomElement base = Base(doc, *layer);
    // MotionBlurOn is written after the ID, name and start frame. A reader that stored each field
    // as it went would already have replaced those three before noticing the gap.
    base.removeChild(base.firstChildElement(QStringLiteral("MotionBlurOn")));
    ProbeLayer target(L"kept");
    target.SetStartFrame(7);
    const KtID id = target.ID();
    EXPECT_THROW(target.Deserialize(base), XmlParseException);
    EXPECT_EQ(target.ID(), id);
    EXPECT_EQ(target.Name(), L"kept");
    EXPECT_EQ(target.StartFrame(), 7);
}

// Each kind must survive the trip through the factory with its type, its ID and its exact text,
// and a root tag the factory does not know must give null.
TEST_F(LayerXml, TheFactoryBuildsTheKindItsRootNamesAndNothingElse) {
    auto asset = AddAsset(AssetType::SolidAsset, 10, 10);
    auto effect = std::make_shared<FakeEffect>();
    const LayerPtr layers[] = {AssetLayer::Create(asset),
                               Effect3DLayer::Create(effect, L"fx"),
                               CameraLayer::Create(L"cam", 10, 1000, 500, 50),
                               LightLayer::Create(L"light", LightLayer::Spot),
                               GradeLayer::Create(L"grade", 100, 50),
                               PointLayer::Create(L"point")};
    for (const LayerPtr& layer : layers) {
        const std::wstring text = layer->Serialize(textureCache);
        const LayerPtr read = AbstractLayer::CreateFromXml(text, plugins, effectFactory, textureCache);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Type(), layer->Type());
        EXPECT_EQ(read->ID(), layer->ID());
        // Writing the read layer again and comparing the text covers the fields of each kind
        // without naming them here.
        EXPECT_EQ(read->Serialize(textureCache), text);
    }

    const std::wstring camera = layers[2]->Serialize(textureCache);
    std::wstring lowered = camera;
    // Both tags have to be lowered, the opening one through find and the closing one through
    // rfind. If only one changed, the text would not be well formed and null would come back for
    // that reason instead of the tag's case. The 11 is the length of the tag, the same before and
    // after.
    lowered.replace(lowered.find(L"CameraLayer"), 11, L"cameralayer");
    lowered.replace(lowered.rfind(L"CameraLayer"), 11, L"cameralayer");
    EXPECT_EQ(AbstractLayer::CreateFromXml(lowered, plugins, effectFactory, textureCache), nullptr);
    // An element that is not closed fails to parse, and the factory answers with null instead of
    // an exception.
    EXPECT_EQ(
        AbstractLayer::CreateFromXml(L"<CameraLayer Version=\"0\">", plugins, effectFactory, textureCache),
        nullptr);
    EXPECT_EQ(AbstractLayer::CreateFromXml(L"", plugins, effectFactory, textureCache), nullptr);
    // The kind's own reader compares its tag without case.
    EXPECT_EQ(CameraLayer::CreateFromXml(lowered)->ID(), layers[2]->ID());
    // A kind's reader errors pass through.
    EXPECT_THROW(AbstractLayer::CreateFromXml(L"<PointLayer/>", plugins, effectFactory, textureCache),
                 XmlParseException);
}

// A pasted record or a damaged file may name another layer as the effect's: the effect is the
// layer's that holds it, as the composition's model finds its row by that name.
TEST_F(LayerXml, ThreeDEffectBelongsToTheLayerThatHoldsIt) {
    const auto layer = Effect3DLayer::Create(std::make_shared<FakeEffect>(), L"fx");
    QDomDocument doc;
    QDomElement root = Root(doc, layer->Serialize(textureCache));
    QDomElement effect =
        root.firstChildElement(QStringLiteral("Effect")).firstChildElement(QStringLiteral("FakeEffect"));
    // Setting an attribute on a null element does nothing, so without this stop a renamed element
    // would let the test pass with nothing changed.
    ASSERT_FALSE(effect.isNull());
    effect.setAttribute(QStringLiteral("ParentLayerID"),
                        QString::fromStdString(KtID::Generate().ToStdString()));
    const LayerPtr read = AbstractLayer::CreateFromXml(Text(doc), plugins, effectFactory, textureCache);
    ASSERT_TRUE(read);
    // The foreign identifier in the attribute loses to the ID of the enclosing layer.
    EXPECT_EQ(std::static_pointer_cast<Effect3DLayer>(read)->Effect()->ParentLayerID(), layer->ID());
}

// A tag without a reader gives null, and the same text yields a layer once a reader is registered
// for it.
TEST_F(LayerXml, KindsBuiltElsewhereJoinTheFactoryThroughTheirTag) {
    const std::wstring text = L"<ProbeLayer Version=\"0\"/>";
    EXPECT_EQ(AbstractLayer::CreateFromXml(text, plugins, effectFactory, textureCache), nullptr);
    auto made = std::make_shared<ProbeLayer>(L"probe");
    // The reader captures the shared pointer by value and hands out that same object, so the
    // comparison below shows that this very reader was called.
    LayerReaders::Register(QStringLiteral("ProbeLayer"),
                           [made](const QDomElement& element, const LayerReadContext&) -> LayerPtr {
                               // Returning null for another tag also checks that the factory
                               // passes the root element itself to the reader.
                               return element.tagName() == QLatin1String("ProbeLayer") ? made : nullptr;
                           });
    EXPECT_EQ(AbstractLayer::CreateFromXml(text, plugins, effectFactory, textureCache), made);
    // Registration is not tied to the fixture, so the test ends by giving the tag an empty reader.
    // A repeated run in the same process again expects null before it registers.
    LayerReaders::Register(QStringLiteral("ProbeLayer"), LayerReaders::Reader());
}

// The common part is mandatory for all six kinds, and the error leaves the factory with the same
// message whichever kind's reader met it.
TEST_F(LayerXml, EveryKindRefusesAnElementWithoutLayerBase) {
    auto asset = AddAsset(AssetType::SolidAsset, 10, 10);
    const LayerPtr layers[] = {AssetLayer::Create(asset),
                               Effect3DLayer::Create(std::make_shared<FakeEffect>(), L"fx"),
                               CameraLayer::Create(L"cam", 10, 1000, 500, 50),
                               LightLayer::Create(L"light", LightLayer::Point),
                               GradeLayer::Create(L"grade", 100, 50),
                               PointLayer::Create(L"point")};
    for (const LayerPtr& layer : layers) {
        QDomDocument doc;
        QDomElement root = Root(doc, layer->Serialize(textureCache));
        // The tag names the failing kind in the output, as the expected message is identical in
        // each pass.
        SCOPED_TRACE(root.tagName().toStdString());
        root.removeChild(root.firstChildElement(QStringLiteral("LayerBase")));
        EXPECT_EQ(ThrownMessage(
                      [&] { AbstractLayer::CreateFromXml(Text(doc), plugins, effectFactory, textureCache); }),
                  "Missing element\nLayerBase");
    }
}
