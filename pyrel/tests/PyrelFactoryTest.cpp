// The factory that reads effects from project files, makes new effect layers and names the kinds.

#include "PyrelTestSupport.h"

#include <pyrel/EffectGUID.h>
#include <pyrel/PyrelFactory.h>

#include <project/Exceptions.h>
#include <project/ProjectTextureImageCache.h>

#include <QDomDocument>
#include <QRegularExpression>

namespace oxel::pyrel {
namespace {

using project::ProjectTextureImageCache;

// The effect read from the document's root element, which stands for a project's "Effect" element.
project::Effect3DPtr Read(const QString& xml, ProjectTextureImageCache& cache) {
    QDomDocument document;
    EXPECT_TRUE(bool(document.setContent(xml))) << xml.toStdString();
    QDomElement root = document.documentElement();
    return PyrelFactory().CreateFromXml(&root, cache);
}

QString EffectText() {
    const auto effect = Particle3DEffect::Create(EmitterShape::Point);
    ProjectTextureImageCache cache;
    return QString::fromStdWString(std::static_pointer_cast<Particle3DEffect>(effect)->Serialize(cache));
}

TEST(PyrelFactory, ReadsOnlyTheFirstChildOfAnExactEffectElementWithAnExactTag) {
    ProjectTextureImageCache cache;
    const QString effect = EffectText();
    QString lowerTag = effect;
    lowerTag.replace("<Particle3DEffect", "<particle3deffect")
        .replace("</Particle3DEffect", "</particle3deffect");

    const auto read = Read("<Effect>" + effect + "<Unknown/></Effect>", cache);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->EffectID(), EffectGUID::Particle3DEffect);
    EXPECT_EQ(std::static_pointer_cast<Particle3DEffect>(read)->EmitterSystems().size(), 1u);
    // Text and comments before the child are passed over.
    EXPECT_TRUE(Read("<Effect> text <!-- note -->" + effect + "</Effect>", cache));

    struct Case {
        const char* what;
        QString xml;
    };
    const std::vector<Case> empty = {
        {"outer tag in lower case", "<effect>" + effect + "</effect>"},
        {"only text", "<Effect>Particle3DEffect</Effect>"},
        {"child tag in lower case", "<Effect>" + lowerTag + "</Effect>"},
        {"unknown tag first", "<Effect><Unknown/>" + effect + "</Effect>"},
    };
    for (const Case& c : empty)
        EXPECT_FALSE(Read(c.xml, cache)) << c.what;
}

TEST(PyrelFactory, ReaderErrorsReachTheCaller) {
    ProjectTextureImageCache cache;
    QString newer = EffectText();
    newer.replace(QRegularExpression("Version=\"[0-9]+\""), "Version=\"2\"");
    EXPECT_THROW(Read("<Effect>" + newer + "</Effect>", cache), project::InvalidProjectVersionException);
    QString noId = EffectText();
    noId.replace(QRegularExpression("<ID>[^<]*</ID>"), "");
    EXPECT_THROW(Read("<Effect>" + noId + "</Effect>", cache), project::XmlParseException);
}

TEST(PyrelFactory, CreateMakesANamedLayerOfTheKind) {
    ProjectTextureImageCache cache;
    const auto layer = PyrelFactory::Create(EffectGUID::Particle3DEffect, cache);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->Name(), L"New Particle Simulator Effect");
    const auto effect = std::dynamic_pointer_cast<Particle3DEffect>(layer->Effect());
    ASSERT_TRUE(effect);
    ASSERT_EQ(effect->EmitterSystems().size(), 1u);
    EXPECT_EQ(effect->EmitterSystems()[0]->Shape()->Type(), EmitterShape::Point);
    EXPECT_EQ(effect->EmitterSystems()[0]->ParticleSystems().size(), 1u);
    EXPECT_TRUE(effect->Forces().IsEmpty());
    EXPECT_TRUE(effect->Deflectors().IsEmpty());

    EXPECT_EQ(PyrelFactory::EffectName(EffectGUID::FlameExplosion3DEffect), L"Fire Explosion");
    EXPECT_EQ(PyrelFactory::EffectName(EffectGUID::MuzzleFlash3DEffect), L"Gunfire");
    for (const kcore::KtID& unknown : {kcore::KtID(), kcore::KtID::Generate()}) {
        EXPECT_FALSE(PyrelFactory::Create(unknown, cache));
        EXPECT_EQ(PyrelFactory::EffectName(unknown), L"");
    }
}

TEST(PyrelFactory, AProjectWithAnEffectLayerReadsBackAsItWasWritten) {
    pyreltest::CompositionFixture fixture;
    const std::wstring written = fixture.project->Serialize();
    ASSERT_NE(written.find(L"<Particle3DEffect"), std::wstring::npos);
    const PyrelFactory factory;
    const auto read = project::Project::CreateFromXml(written, L"/textures/", nullptr, factory);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Serialize(), written);
}

} // namespace
} // namespace oxel::pyrel

namespace oxel::pyrel {
namespace {

TEST(PyrelFactory, EveryKindItMakesComesBackFromAProjectFile) {
    pyreltest::CompositionFixture fixture;
    ProjectTextureImageCache cache;
    std::vector<kcore::KtID> made;
    for (const EffectKind& kind : EffectKinds()) {
        const auto layer = PyrelFactory::Create(*kind.ID, cache);
        ASSERT_TRUE(layer) << kind.Tag;
        layer->Effect()->Animation().StaticValue("preview") = true;
        layer->SetParentComposition(fixture.composition);
        fixture.composition->Layers().Append(layer);
        made.push_back(*kind.ID);
    }
    ASSERT_EQ(made.size(), 13u);
    const std::wstring written = fixture.project->Serialize();
    const auto read = project::Project::CreateFromXml(written, L"/textures/", nullptr, PyrelFactory());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Serialize(), written);
}

} // namespace
} // namespace oxel::pyrel
