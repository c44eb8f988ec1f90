// The factory that reads effects from project files, makes new effect layers and names the kinds.

#include "PresetCaseSupport.h"
#include "PresetTestSupport.h"
#include "PyrelTestSupport.h"

#include <pyrel/EffectGUID.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/MuzzleFlash3DEffect.h>
#include <pyrel/PyrelFactory.h>
#include <pyrel/TextureList.h>

#include <project/Exceptions.h>
#include <project/ProjectTextureImageCache.h>
#include <project/PropertyValue.h>

#include <boost/variant/get.hpp>

#include <QDomDocument>
#include <QRegularExpression>

namespace oxel::pyrel {
namespace {

using project::ProjectTextureImageCache;

// The effect read from the document's root element, which stands for a project's "Effect" element.
project::Effect3DPtr Read(const QString& xml, ProjectTextureImageCache& cache) {
    QDomDocument document;
    // An ASSERT macro needs a function returning void, so broken XML only marks the test as failed
    // here and the read still runs.
    EXPECT_TRUE(bool(document.setContent(xml))) << xml.toStdString();
    QDomElement root = document.documentElement();
    return PyrelFactory().CreateFromXml(&root, cache);
}

// Gives the serialized text of a fresh particle effect with a point emitter, which the tests wrap
// in an "Effect" element or edit as a string. The cache is local because only the text leaves the
// function.
QString EffectText() {
    const auto effect = Particle3DEffect::Create(EmitterShape::Point);
    ProjectTextureImageCache cache;
    return QString::fromStdWString(std::static_pointer_cast<Particle3DEffect>(effect)->Serialize(cache));
}

TEST(PyrelFactory, ReadsOnlyTheFirstChildOfAnExactEffectElementWithAnExactTag) {
    ProjectTextureImageCache cache;
    const QString effect = EffectText();
    // Opening and closing tags change together, so the text stays well-formed XML and only the
    // comparison of the tag name can turn it away.
    QString lowerTag = effect;
    lowerTag.replace("<Particle3DEffect", "<particle3deffect")
        .replace("</Particle3DEffect", "</particle3deffect");

    // The unknown element comes after the effect and must do no harm, since only the first child
    // element is looked at. The table below holds the reverse order, which yields nothing.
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
    // Each of these is well-formed XML, and the expected answer is a null pointer, not an
    // exception. The last case holds a readable effect in second place, so it fails if the factory
    // ever starts searching on past an unknown first child.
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
    // The pattern replaces every Version attribute in the text, not just the one on the effect's
    // own tag. The exception therefore shows that version 2 is refused somewhere in the element,
    // without telling which reader refused it.
    newer.replace(QRegularExpression("Version=\"[0-9]+\""), "Version=\"2\"");
    EXPECT_THROW(Read("<Effect>" + newer + "</Effect>", cache), project::InvalidProjectVersionException);
    QString noId = EffectText();
    // This removes every plain ID element in the text, nested ones too. A missing ID is an error
    // for the caller, unlike an unknown tag, which gives a null effect.
    noId.replace(QRegularExpression("<ID>[^<]*</ID>"), "");
    EXPECT_THROW(Read("<Effect>" + noId + "</Effect>", cache), project::XmlParseException);
}

TEST(PyrelFactory, CreateMakesANamedLayerOfTheKind) {
    ProjectTextureImageCache cache;
    const auto layer = PyrelFactory::Create(EffectGUID::Particle3DEffect, cache);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->Name(), L"New Particle Simulator Effect");
    // The dynamic cast yields null if the factory made an effect of another class, and the
    // assertion then stops the test before the members are used.
    const auto effect = std::dynamic_pointer_cast<Particle3DEffect>(layer->Effect());
    ASSERT_TRUE(effect);
    ASSERT_EQ(effect->EmitterSystems().size(), 1u);
    EXPECT_EQ(effect->EmitterSystems()[0]->Shape()->Type(), EmitterShape::Point);
    EXPECT_EQ(effect->EmitterSystems()[0]->ParticleSystems().size(), 1u);
    EXPECT_TRUE(effect->Forces().IsEmpty());
    EXPECT_TRUE(effect->Deflectors().IsEmpty());

    EXPECT_EQ(PyrelFactory::EffectName(EffectGUID::FlameExplosion3DEffect), L"Fire Explosion");
    EXPECT_EQ(PyrelFactory::EffectName(EffectGUID::MuzzleFlash3DEffect), L"Gunfire");
    // Neither a default-constructed ID nor a freshly generated one belongs to a kind. Both calls
    // answer quietly, with a null layer and an empty name, so callers have to test the layer
    // before using it.
    for (const kcore::KtID& unknown : {kcore::KtID(), kcore::KtID::Generate()}) {
        EXPECT_FALSE(PyrelFactory::Create(unknown, cache));
        EXPECT_EQ(PyrelFactory::EffectName(unknown), L"");
    }
}

TEST(PyrelFactory, AProjectWithAnEffectLayerReadsBackAsItWasWritten) {
    pyreltest::CompositionFixture fixture;
    const std::wstring written = fixture.project->Serialize();
    // Without this check the comparison below could pass for a project that wrote no effect at
    // all, because losing nothing on the way back proves nothing.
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
    // As the program makes them: in a project whose textures folder is the one it is read with.
    fixture.project->TextureImageCache().SetTexturesFolderPath(L"/textures/");
    // The layers are made with a cache of their own, not with the project's, so the textures
    // folder has to be set on both.
    ProjectTextureImageCache cache;
    cache.SetTexturesFolderPath(L"/textures/");
    std::vector<kcore::KtID> made;
    for (const EffectKind& kind : EffectKinds()) {
        const auto layer = PyrelFactory::Create(*kind.ID, cache);
        ASSERT_TRUE(layer) << kind.Tag;
        layer->Effect()->Animation().SetStaticValue("preview", true);
        layer->SetParentComposition(fixture.composition);
        fixture.composition->AddLayer(layer);
        made.push_back(*kind.ID);
    }
    // One plain particle effect and twelve presets. A new entry in the kind table is picked up by
    // the loop, but this number has to be raised with it.
    ASSERT_EQ(made.size(), 13u);
    const std::wstring written = fixture.project->Serialize();
    const auto read = project::Project::CreateFromXml(written, L"/textures/", nullptr, PyrelFactory());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Serialize(), written);
}

} // namespace
} // namespace oxel::pyrel

namespace oxel::pyrel {
namespace {

using kcore::KtID;
using project::PropertyManager;

// Every texture list of the inner model, free emitter systems included.
void CollectLists(const EmitterSystem& emitter, std::vector<TextureListPtr>& lists) {
    // Goes depth first in a fixed order: the lists of the emitter's particle systems, then for
    // each free emitter its own list followed by those of its nested emitter system. Two particle
    // systems and one free emitter with a single nested particle system give four lists. The tests
    // pair the lists of two effects by index and depend on this order.
    for (std::size_t i = 0; i < emitter.ParticleSystems().size(); ++i)
        lists.push_back(emitter.ParticleSystems()[i]->TextureList());
    for (std::size_t i = 0; i < emitter.FreeEmitters().size(); ++i) {
        lists.push_back(emitter.FreeEmitters()[i]->TextureList());
        CollectLists(*emitter.FreeEmitters()[i]->FreeEmitterSystem(), lists);
    }
}
// The flash hands over its single list directly, while the other kinds are walked through their
// inner particle effect. The static cast is valid only because the effect ID has been compared
// first.
std::vector<TextureListPtr> TextureLists(const project::Effect3DPtr& effect) {
    if (effect->EffectID() == EffectGUID::MuzzleFlash3DEffect)
        return {std::static_pointer_cast<MuzzleFlash3DEffect>(effect)->TextureList()};
    std::vector<TextureListPtr> lists;
    for (const auto& emitter : PresetTestAccess::Inner(effect).EmitterSystems())
        CollectLists(*emitter, lists);
    return lists;
}

// A snapshot of the inner effect as text, so that two states can be compared without listing
// properties. The flash never gets here: its branch in the clone test leaves the loop iteration
// earlier.
std::wstring InnerText(const project::Effect3DPtr& effect, const ProjectTextureImageCache& cache) {
    return PresetTestAccess::Inner(effect).Serialize(cache);
}

// The twelve preset kinds made through the factory, one case each.
std::vector<EffectKind> PresetKinds() {
    // Skips the first table entry, so the one kind that is not a preset must stay in front.
    // Presets added behind it are covered by the tests below without further edits.
    std::vector<EffectKind> kinds(EffectKinds().begin() + 1, EffectKinds().end());
    return kinds;
}

// Puts the given word into every Version attribute of the text. It is not checked, so a caller can
// pass something that is no number, such as "abc".
QString WithVersion(const std::wstring& text, const QString& version) {
    QString edited = QString::fromStdWString(text);
    edited.replace(QRegularExpression("Version=\"[0-9]+\""), "Version=\"" + version + "\"");
    return edited;
}

TEST(PresetFrame, TwoNewPresetsShareTheKindAndTheImagesButNoIdentity) {
    ProjectTextureImageCache cache;
    for (const EffectKind& kind : PresetKinds()) {
        SCOPED_TRACE(kind.Tag);
        const auto a = PyrelFactory::Create(*kind.ID, cache)->Effect();
        const auto b = PyrelFactory::Create(*kind.ID, cache)->Effect();
        // ID() tells two effects of the same kind apart, while EffectID() names the kind and has
        // to be equal for both.
        EXPECT_NE(a->ID(), b->ID());
        EXPECT_EQ(a->EffectID(), *kind.ID);
        EXPECT_EQ(b->EffectID(), *kind.ID);
        const auto listsA = TextureLists(a);
        const auto listsB = TextureLists(b);
        // The loops below index both sides with the same counter, so differing sizes must end the
        // test here.
        ASSERT_EQ(listsA.size(), listsB.size());
        std::size_t textures = 0;
        for (std::size_t l = 0; l < listsA.size(); ++l) {
            ASSERT_EQ(listsA[l]->Textures().Count(), listsB[l]->Textures().Count());
            for (std::size_t t = 0; t < listsA[l]->Textures().Count(); ++t, ++textures) {
                const PyrelTexture& x = *listsA[l]->Textures()[t];
                const PyrelTexture& y = *listsB[l]->Textures()[t];
                // Both presets are made with the same cache and show equal images, yet each has
                // texture objects with IDs of its own.
                EXPECT_EQ(x.Image(), y.Image());
                EXPECT_NE(x.ID(), y.ID());
            }
        }
        // Guards against an empty pass: if the lists held no textures, the loops above would
        // finish without comparing anything.
        EXPECT_GT(textures, 0u);
        // Only the flash holds a texture list the project sees; the others answer no for theirs.
        const bool own = kind.ID == &EffectGUID::MuzzleFlash3DEffect;
        for (const TextureListPtr& list : listsA) {
            // The question is answered by the ID of the list. The ID of a texture inside it gets a
            // no for each kind, the flash included.
            EXPECT_EQ(a->IsTextureListReferenced(list->ID()), own);
            for (std::size_t t = 0; t < list->Textures().Count(); ++t)
                EXPECT_FALSE(a->IsTextureListReferenced(list->Textures()[t]->ID()));
        }
    }
}

TEST(PresetFrame, ACloneOwnsItsInnerEffectAndItsEditsStayThere) {
    ProjectTextureImageCache cache;
    const KtID parent = KtID::Generate();
    for (const EffectKind& kind : PresetKinds()) {
        SCOPED_TRACE(kind.Tag);
        const auto source = PyrelFactory::Create(*kind.ID, cache)->Effect();
        // Set before cloning, so that the check on the clone can tell a copied parent from a
        // default one.
        source->SetParentLayerID(parent);
        const auto clone = source->Clone();
        pyreltest::ExpectCloneIdentity(source, clone);
        EXPECT_EQ(clone->ParentLayerID(), parent);
        const auto sourceLists = TextureLists(source);
        const auto cloneLists = TextureLists(clone);
        // The lists are then compared as pointers. If source and clone shared one list, a change
        // of textures in the clone would show up in the source.
        ASSERT_EQ(sourceLists.size(), cloneLists.size());
        for (std::size_t l = 0; l < sourceLists.size(); ++l)
            EXPECT_NE(sourceLists[l], cloneLists[l]);

        // Every float the user sees changes in the clone alone.
        const std::wstring userBefore = source->Serialize(cache);
        for (const std::string& key : clone->Animation().PropertyNames()) {
            project::PropertyValue value = std::as_const(clone->Animation()).StaticValue(key.c_str());
            // The pointer form of get returns null for another type instead of throwing, so bools,
            // integers and colours are left alone. The formula moves zero as well: 0 becomes 1 and
            // 10 becomes 16. Only a value of -2 would map onto itself.
            if (float* f = boost::get<float>(&value)) {
                *f = *f * 1.5f + 1.0f;
                clone->Animation().SetStaticValue(key.c_str(), value);
            }
        }
        // This compares addresses, not ID values: the kind table points at the EffectGUID
        // constants themselves, and a copy of a constant would not match. For the flash only the
        // user-level text is compared, since the checks below need an inner effect.
        if (kind.ID == &EffectGUID::MuzzleFlash3DEffect) {
            clone->DataChanged();
            EXPECT_EQ(source->Serialize(cache), userBefore);
            continue;
        }
        const auto& sourceInner = PresetTestAccess::InnerEffect(source);
        const auto& cloneInner = PresetTestAccess::InnerEffect(clone);
        // InnerText works on the inner effect, so both must exist before the snapshots are taken.
        ASSERT_TRUE(sourceInner && cloneInner);
        const std::wstring innerBefore = InnerText(source, cache);
        // Taken after the user values were edited but before DataChanged. The inequality below
        // thus shows that DataChanged is the step that carries the edits into the inner effect; if
        // setting a value did so at once, the two texts would be equal.
        const std::wstring cloneBefore = InnerText(clone, cache);
        clone->DataChanged();
        EXPECT_NE(InnerText(clone, cache), cloneBefore);
        EXPECT_EQ(InnerText(source, cache), innerBefore);
        EXPECT_EQ(source->Serialize(cache), userBefore);
    }
}

// Create ends with the first tuning, and a clone is complete without one: both draw at once, the
// clone exactly as its source.
TEST(PresetFrame, ANewPresetAndItsCloneDrawWithoutADataChangeFromOutside) {
    pyreltest::CompositionFixture fixture;
    ProjectTextureImageCache cache;
    for (const EffectKind& kind : PresetKinds()) {
        SCOPED_TRACE(kind.Tag);
        const auto layer = PyrelFactory::Create(*kind.ID, cache);
        const auto clone = layer->Effect()->Clone();
        std::size_t drawn = 0;
        // The particle count is summed over both frames, so a kind that has nothing to show at
        // frame 0 still passes if it draws at frame 10.
        for (int frame : {0, 10}) {
            std::vector<project::ParticleLayerPtr> source, copy;
            layer->Effect()->GetParticleLayers(fixture.project, fixture.composition, layer, frame, source);
            // The clone is drawn with the source's layer, so a difference can only come from the
            // effects themselves. Positions and scales are compared exactly, which requires the
            // simulation to repeat itself for equal settings.
            clone->GetParticleLayers(fixture.project, fixture.composition, layer, frame, copy);
            ASSERT_EQ(copy.size(), source.size()) << frame;
            for (std::size_t i = 0; i < source.size(); ++i) {
                EXPECT_EQ(copy[i]->Position, source[i]->Position);
                EXPECT_EQ(copy[i]->Scale, source[i]->Scale);
            }
            drawn += source.size();
        }
        EXPECT_GT(drawn, 0u);
    }
}

TEST(PresetFrame, TheElementHoldsThePresetOnlyAndReadsBackThroughTheFactory) {
    ProjectTextureImageCache cache;
    for (const EffectKind& kind : PresetKinds()) {
        SCOPED_TRACE(kind.Tag);
        const auto effect = PyrelFactory::Create(*kind.ID, cache)->Effect();
        effect->SetParentLayerID(KtID::Generate());
        // The first animatable property goes key-framed, so that key frames make the round trip too.
        PropertyManager& user = effect->Animation();
        for (const std::string& key : user.PropertyNames())
            if (user.CanAnimate(key.c_str())) {
                // Both keys take the static value, so the element gains key frames while the
                // property keeps the same value over time.
                const project::PropertyValue value = user.StaticValue(key.c_str());
                user.SetKeyFrame(key.c_str(), 0, value);
                user.SetKeyFrame(key.c_str(), 400, value);
                break;
            }
        const std::wstring text = effect->Serialize(cache);
        // Fails if no property of the kind could be animated, in which case the loop above would
        // have set no keys and the round trip would not cover them.
        EXPECT_NE(text.find(L"<Key "), std::wstring::npos);
        const bool flash = kind.ID == &EffectGUID::MuzzleFlash3DEffect;
        // The flash and the rain write version 1, the other presets version 0. A kind whose
        // version is raised needs a change here and in the refused version further down.
        const bool versioned = flash || kind.ID == &EffectGUID::Rain3DEffect;
        QDomDocument doc;
        const QDomElement root = pyreltest::Root(doc, text);
        EXPECT_EQ(root.tagName().toStdString(), kind.Tag);
        EXPECT_EQ(root.attribute("Version"), versioned ? "1" : "0");
        const std::vector<std::string> children =
            flash ? std::vector<std::string>{"ID", "ParentLayerID", "TextureList", "PropertyManager"}
                  : std::vector<std::string>{"ID", "ParentLayerID", "PropertyManager"};
        // The list is compared as a whole and in order, so an inner effect that slipped into the
        // saved element would fail here. Only the flash writes its texture list.
        EXPECT_EQ(pyreltest::ChildTags(root), children);

        const QString element = QString::fromStdWString(text);
        const auto read = Read("<Effect>" + element + "</Effect>", cache);
        ASSERT_TRUE(read);
        // Reading restores the saved ID, whereas cloning hands out a new one.
        EXPECT_EQ(read->ID(), effect->ID());
        EXPECT_EQ(read->ParentLayerID(), effect->ParentLayerID());
        EXPECT_EQ(pyreltest::CanonicalText(read->Serialize(cache)), pyreltest::CanonicalText(text));

        // A version word that is not a number reads as 0; a newer version is refused.
        EXPECT_TRUE(Read("<Effect>" + WithVersion(text, "abc") + "</Effect>", cache));
        // The refused version is one above what the kind writes: 2 for the flash and the rain, 1
        // for the rest.
        EXPECT_THROW(Read("<Effect>" + WithVersion(text, versioned ? "2" : "1") + "</Effect>", cache),
                     project::InvalidProjectVersionException);
        QString noProperties = element;
        // The dot must match line breaks too, or a manager spread over several lines would stay in
        // the text. The match is greedy and runs to the last closing tag.
        noProperties.replace(QRegularExpression("<PropertyManager.*</PropertyManager>",
                                                QRegularExpression::DotMatchesEverythingOption),
                             "");
        presetcase::ExpectRefused([&] { Read("<Effect>" + noProperties + "</Effect>", cache); }, "preview");
    }
}

} // namespace
} // namespace oxel::pyrel
