// The readers of whole elements from their texts: emitter and particle systems with their colour
// settings, frame strategies and textures, forces, deflectors and the particle effect; the common
// rules of tags, versions, identifiers and lists; old versions and what they are upgraded to.

#include "ReaderTestSupport.h"

#include <pyrel/EffectGUID.h>
#include <pyrel/TextureList.h>

#include <project/KeyFrame.h>
#include <project/TextureImage.h>

namespace pyreltest {
namespace {

// The null identifier in the 36-character form without braces that the reader accepts, for the
// texts written out by hand below.
const std::wstring kNullID = L"00000000-0000-0000-0000-000000000000";

// Outcome turns a read into a short string that can be compared: "read" on success, otherwise the
// kind of failure with its details, such as "code 9 active" or "newer version". An empty layer set
// switches off the check of layer bindings.
std::string ReadEmitter(const std::wstring& text, const LayerValidSet& layers = {}) {
    return Outcome([&] { EmitterSystem::CreateFromXml(text, Cache(), layers); });
}
std::string ReadParticles(const std::wstring& text) {
    return Outcome([&] { ParticleSystem::CreateFromXml(text, Cache()); });
}
std::string ReadEffect(const std::wstring& text) {
    return Outcome([&] { Particle3DEffect::CreateFromXml(text, Cache()); });
}
// Forces need no texture cache, neither to be read nor to be written.
std::string ReadForce(const std::wstring& text) {
    return Outcome([&] { Force::CreateFromXml(text); });
}
std::string ReadDeflector(const std::wstring& text) {
    return Outcome([&] { Deflector::CreateFromXml(text, {}); });
}

// The starting text comes from the writer, so an edit made to it is the one thing that can cause a
// refusal. The new system holds one particle system, which some edits reach into.
std::wstring EmitterText() {
    return EmitterSystem::Create(EmitterShape::Point)->Serialize(Cache());
}
std::wstring ParticlesText() {
    return ParticleSystem::Create()->Serialize(Cache());
}

// --- the conventions -----------------------------------------------------------------------------------

TEST(ReaderConventions, OnlyTheTagCheckIgnoresLetterCase) {
    const Effect3DPtr effect = Particle3DEffect::Create(EmitterShape::Point);
    EXPECT_EQ(
        ReadEffect(Edited(effect->Serialize(Cache()), [](QDomElement e) { Rename(e, "PARTICLE3DEFFECT"); })),
        "read");
    // The detail after the line break names the tag that was expected, not the one that was found.
    EXPECT_EQ(ReadEmitter(L"<Foo Version=\"0\"/>"), "parse Wrong tag name\nEmitterSystem");
    EXPECT_EQ(ReadEmitter(L"<EmitterSystem Version=\"0\">"), "parse Wrong tag name\nEmitterSystem")
        << "text that does not parse has no element";
    // Empty text fails in the same way as malformed text: there is no root element, so the tag
    // check is the first to refuse it.
    EXPECT_EQ(ReadEmitter(L""), "parse Wrong tag name\nEmitterSystem");
    // Children are found by their exact names.
    EXPECT_EQ(ReadEmitter(
                  Edited(EmitterText(), [](QDomElement e) { Rename(e.firstChildElement("Name"), "name"); })),
              "parse Missing element\nName");
    // A missing Version attribute is an error. One that is present but not a number is accepted,
    // as the force and effect tests below show with "zero" and "abc".
    EXPECT_EQ(
        ReadEffect(Edited(effect->Serialize(Cache()), [](QDomElement e) { e.removeAttribute("Version"); })),
        "parse Particle3DEffect is missing attribute Version\n");
}

// The reader is lenient about letter case in an identifier but not about its form, and the writer
// brings it back to lower case.
TEST(ReaderConventions, IdentifiersReadInEitherCaseAndOnlyTheFirstCounts) {
    const EmitterSystemPtr source = EmitterSystem::Create(EmitterShape::Point);
    const std::wstring text = source->Serialize(Cache());
    // Replaces the text inside the ID element. The old text node has to be removed first, because
    // element text is the concatenation of its text nodes and the two identifiers would run
    // together.
    const auto withID = [&](const QString& id) {
        return Edited(text, [&](QDomElement e) {
            QDomElement element = e.firstChildElement("ID");
            element.removeChild(element.firstChild());
            element.appendChild(e.ownerDocument().createTextNode(id));
        });
    };
    // The form with braces is refused, and so is an empty element. Both fail while the identifier
    // is being built, so they appear as a runtime error and not as a parse error.
    const std::string id = source->ID().ToStdString();
    EXPECT_EQ(ReadEmitter(withID(QString::fromStdString("{" + id + "}"))),
              "runtime Cannot construct KtID from string");
    EXPECT_EQ(ReadEmitter(withID("")), "runtime Cannot construct KtID from string");
    const auto upper =
        EmitterSystem::CreateFromXml(withID(QString::fromStdString(id).toUpper()), Cache(), {});
    EXPECT_EQ(upper->ID(), source->ID());
    const std::wstring written = upper->Serialize(Cache());
    QDomDocument doc;
    EXPECT_EQ(ChildText(Root(doc, written), "ID"), id) << "written in lower case, 36 characters, no braces";
    EXPECT_EQ(id.size(), 36u);

    const KtID second = KtID::Generate();
    // The text now holds two ID elements. The lookup stops at the first, so the added one is
    // ignored without an error.
    const auto twice = EmitterSystem::CreateFromXml(Edited(text,
                                                           [&](QDomElement e) {
                                                               QDomDocument owner = e.ownerDocument();
                                                               xml::WriteIDElement(owner, e, "ID", second);
                                                           }),
                                                    Cache(), {});
    EXPECT_EQ(twice->ID(), source->ID());
}

// Outcome folds an exception into one string; here it is caught by hand so that code, detail and
// message can be checked one by one.
TEST(ReaderConventions, RefusalsCarryTheCodeAndTheKeyOrNothing) {
    try {
        // The last child of an emitter system is its property manager. Without it the required
        // properties are all absent, and the detail names the one at which the check stops,
        // "active".
        EmitterSystem::CreateFromXml(
            Edited(EmitterText(), [](QDomElement e) { Remove(e.lastChildElement()); }), Cache(), {});
        // Without this line a read that wrongly succeeds would skip the catch block and the test
        // would pass with nothing checked.
        ADD_FAILURE() << "an emitter system without properties read";
    } catch (const ProjectException& e) {
        EXPECT_EQ(e.Code(), 9);
        EXPECT_EQ(e.Detail(), "active");
        // Both codes share this message, so a caller who needs the cause must look at the code: 9
        // for a property, 10 for a missing part, which has no detail.
        EXPECT_STREQ(e.what(), "The contents of the project file cannot be read.");
    }
    try {
        EmitterSystem::CreateFromXml(
            Edited(EmitterText(), [](QDomElement e) { Remove(At(e, {"EmitterShape"})); }), Cache(), {});
        ADD_FAILURE() << "an emitter system without a shape read";
    } catch (const ProjectException& e) {
        EXPECT_EQ(e.Code(), 10);
        EXPECT_EQ(e.Detail(), "");
        EXPECT_STREQ(e.what(), "The contents of the project file cannot be read.");
    }
}

// A list skips elements of other classes, treats a missing container as empty, and is written even
// when it holds nothing.
TEST(ReaderConventions, ListsReadTheirItemClassOnlyAndAreAlwaysWritten) {
    const Effect3DPtr source = Particle3DEffect::Create(EmitterShape::Point);
    AsParticleEffect(source).AddForce(Force::Create(Collider::Global, ForceStrategy::Directional));
    const std::wstring text = source->Serialize(Cache());
    // A force among the emitter systems is passed over.
    const std::wstring mixed = Edited(text, [](QDomElement e) {
        QDomElement emitters = e.firstChildElement("EmitterSystems");
        // The deep clone leaves the original in Forces, so that list still counts one. The
        // stranger goes in front of the emitter system to show that reading carries on past it.
        emitters.insertBefore(At(e, {"Forces", "Force"}).cloneNode(true), emitters.firstChild());
    });
    const Effect3DPtr read = Particle3DEffect::CreateFromXml(mixed, Cache());
    EXPECT_EQ(AsParticleEffect(read).EmitterSystems().Count(), 1u);
    EXPECT_EQ(AsParticleEffect(read).Forces().Count(), 1u);

    // Absent containers are empty lists, and written again they are there, empty.
    const std::wstring bare = Edited(text, [](QDomElement e) {
        for (const char* list : {"EmitterSystems", "Forces", "Deflectors"})
            Remove(e.firstChildElement(list));
    });
    const Effect3DPtr empty = Particle3DEffect::CreateFromXml(bare, Cache());
    EXPECT_TRUE(AsParticleEffect(empty).EmitterSystems().IsEmpty());
    EXPECT_TRUE(AsParticleEffect(empty).Forces().IsEmpty());
    QDomDocument doc;
    const QDomElement rewritten = Root(doc, empty->Serialize(Cache()));
    // The comparison covers order as well as presence: all three containers are written between
    // ParentLayerID and PropertyManager although they are empty.
    EXPECT_EQ(ChildTags(rewritten), (std::vector<std::string>{"ID", "ParentLayerID", "EmitterSystems",
                                                              "Forces", "Deflectors", "PropertyManager"}));
    EXPECT_FALSE(rewritten.firstChildElement("Forces").hasChildNodes());

    // An item is a child element of its container: no document node, no declaration.
    const std::wstring written = read->Serialize(Cache());
    EXPECT_EQ(written.find(L"<?xml"), std::wstring::npos);
    QDomDocument again;
    // Items are written straight into the effect's document. If each were a document of its own, a
    // declaration or an extra node would turn up between the container and its item.
    const QDomElement forces = Root(again, written).firstChildElement("Forces");
    EXPECT_EQ(ChildTags(forces), std::vector<std::string>{"Force"});
    EXPECT_TRUE(forces.firstChild().isElement());
}

// --- textures and colour settings --------------------------------------------------------------------

TEST(TextureReader, ListsReadTheirTexturesInOrderWithTheirOwnHolders) {
    const TextureListPtr list = TextureList::Create();
    list->SetParentID(KtID::Generate());
    // The two textures differ in path, count and flag, so a swapped order or a value taken from
    // the neighbour would show.
    for (auto [path, count, installed] : {std::tuple{L"/nowhere/a.png", 4u, false}, {L"b.png", 1u, true}}) {
        PyrelTexturePtr texture = PyrelTexture::Create(path, Cache(), count, installed);
        texture->SetParentID(KtID::Generate()); // not the list's identity
        list->AddTexture(texture);
    }
    QDomDocument doc;
    QDomElement element = WrittenPart(doc, list, Cache());
    // A foreign element between the two textures must neither end the list nor be counted as an
    // item.
    element.insertAfter(doc.createElement("Note"), element.firstChildElement("Texture"));
    const TextureListPtr read = TextureList::CreateFromXmlElement(&element, Cache());
    EXPECT_EQ(read->ID(), list->ID());
    EXPECT_EQ(read->ParentID(), list->ParentID());
    // The count is asserted, not just expected, because the loop below indexes both entries.
    ASSERT_EQ(read->Textures().Count(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(read->Textures()[i]->ID(), list->Textures()[i]->ID());
        EXPECT_EQ(read->Textures()[i]->ParentID(), list->Textures()[i]->ParentID());
        EXPECT_EQ(read->Textures()[i]->ElementCount(), list->Textures()[i]->ElementCount());
        EXPECT_EQ(read->Textures()[i]->Image()->FilePath(), list->Textures()[i]->Image()->FilePath());
    }

    // Writes the first texture into a fresh document on each call, so edits do not add up. The
    // second half of the pair stays null when the read fails, so it may be dereferenced only where
    // success is expected.
    const auto readTexture = [&](const std::function<void(QDomElement)>& edit) {
        QDomDocument d;
        QDomElement texture = WrittenPart(d, list->Textures()[0], Cache());
        edit(texture);
        PyrelTexturePtr result;
        const std::string outcome =
            Outcome([&] { result = PyrelTexture::CreateFromXmlElement(&texture, Cache()); });
        return std::pair{outcome, result};
    };
    const auto setText = [](QDomElement e, const char* child, const char* text) {
        QDomElement c = e.firstChildElement(child);
        c.removeChild(c.firstChild());
        c.appendChild(e.ownerDocument().createTextNode(text));
    };
    // A count that is not a number becomes 0 without an error, while the flag on the next check is
    // strict: "true" is refused where a number would be read leniently.
    EXPECT_EQ(readTexture([&](QDomElement e) { setText(e, "ElementCount", "four"); }).second->ElementCount(),
              0u);
    EXPECT_EQ(readTexture([&](QDomElement e) { setText(e, "UseInstallerPath", "true"); }).first, "bad flag");
    EXPECT_EQ(readTexture([](QDomElement e) { e.setAttribute("Version", "1"); }).first, "newer version");
    // Both elements are missing, but the error names FilePath, because reading stops at the first
    // one it fails to find.
    EXPECT_EQ(readTexture([](QDomElement e) {
                  Remove(e.firstChildElement("FilePath"));
                  Remove(e.firstChildElement("UseInstallerPath"));
              }).first,
              "parse Missing element\nFilePath");

    QDomDocument bare;
    // Identity alone makes a complete list; having no textures is not an error.
    const QDomElement onlyIdentity =
        Root(bare, L"<TextureList Version=\"0\"><ID>" + kNullID + L"</ID><ParentID>" + kNullID +
                       L"</ParentID></TextureList>");
    EXPECT_TRUE(TextureList::CreateFromXmlElement(&onlyIdentity, Cache())->Textures().IsEmpty());
    QDomDocument newer;
    // This list has no ID either, yet the answer is "newer version": the version is checked before
    // any child is looked for.
    const QDomElement newerList = Root(newer, L"<TextureList Version=\"1\"/>");
    EXPECT_EQ(Outcome([&] { TextureList::CreateFromXmlElement(&newerList, Cache()); }), "newer version");
}

// Numbers that cannot be parsed fall back to 0, but flags, versions, tags and missing elements are
// refused.
TEST(ColorSettingsReader, ReadsEveryFieldAndFallsBackOnlyForNumbers) {
    ColorSettings written;
    written.ColorType = 2;
    written.AlphaType = 1;
    written.ColorMix = 3;
    written.AlphaMix = -4;
    written.ColorLoops = 7;
    // Above 2147483647, so it survives only if the field is written and read as unsigned. The
    // negative AlphaMix tests the opposite, a signed field.
    written.AlphaLoops = 4000000000u;
    written.ColorUseKey = true;
    QDomDocument doc;
    QDomNode parent = doc.appendChild(doc.createElement("ParticleSystem"));
    // The settings append their own element to the given parent, so they need a parent node in the
    // document before they can be written.
    written.Serialize(&doc, &parent);
    const QDomElement element = parent.firstChildElement();
    ColorSettings read;
    read.Deserialize(&element);
    EXPECT_EQ(std::tuple(read.ColorType, read.AlphaType, read.ColorMix, read.AlphaMix, read.ColorLoops,
                         read.AlphaLoops, read.ColorUseKey, read.AlphaUseKey),
              std::tuple(2, 1, 3, -4, 7u, 4000000000u, true, false));

    // Each call imports a deep copy of the written element into a new document, so one edit cannot
    // influence the next. The optional pointer receives the settings as they stood after the read,
    // whether or not it failed.
    const auto outcome = [&](const std::function<void(QDomElement)>& edit, ColorSettings* into = nullptr) {
        QDomDocument d;
        d.appendChild(d.importNode(element, true));
        edit(d.documentElement());
        const QDomElement e = d.documentElement();
        ColorSettings target;
        const std::string result = Outcome([&] { target.Deserialize(&e); });
        if (into)
            *into = target;
        return result;
    };
    const auto setText = [](const char* child, const char* text) {
        // The inner lambda captures by value because it runs after setText has returned, when
        // references to the parameters would dangle.
        return [=](QDomElement e) {
            QDomElement c = e.firstChildElement(child);
            c.removeChild(c.firstChild());
            c.appendChild(e.ownerDocument().createTextNode(text));
        };
    };
    // A fresh ColorSettings has one colour loop, so the 0 here shows that the failed parse
    // overwrote the default and did not just leave the field alone.
    ColorSettings loops;
    EXPECT_EQ(outcome(setText("ColorLoops", "x"), &loops), "read");
    EXPECT_EQ(loops.ColorLoops, 0u);
    EXPECT_EQ(outcome(setText("ColorUseKey", "true")), "bad flag");
    EXPECT_EQ(outcome([](QDomElement e) { e.setAttribute("Version", "1"); }), "newer version");
    EXPECT_EQ(outcome([](QDomElement e) { Remove(e.firstChildElement("AlphaMix")); }),
              "parse Missing element\nAlphaMix");
    EXPECT_EQ(outcome([](QDomElement e) { Rename(e, "Colour"); }), "parse Wrong tag name\nColorSettings");
}

// --- emitter and particle systems ----------------------------------------------------------------------

// A literal particle system of an older version with the given properties, without colour settings.
std::wstring OldParticleSystem(const char* version, const PropertyManager& properties) {
    // Only the version and the properties vary between callers. The frame strategy and the texture
    // list are there because a particle system without either is refused, and both name the
    // system's identifier as their parent.
    return L"<ParticleSystem Version=\"" + QString(version).toStdWString() +
           L"\">"
           L"<ID>0123abcd-0000-4000-8000-000000000001</ID><ParentID>" +
           kNullID +
           L"</ParentID>"
           L"<Name>Old</Name>"
           L"<FrameStrategy><SpecificFrameStrategy Version=\"0\"><BaseFrameStrategy Version=\"0\">"
           L"<ID>0123abcd-0000-4000-8000-000000000002</ID>"
           L"<ParentID>0123abcd-0000-4000-8000-000000000001</ParentID>"
           L"<PropertyManager Version=\"0\"><frameNumber Type=\"0\" Spatial=\"0\">"
           L"<Default><int32_t>0</int32_t></Default><Static><int32_t>3</int32_t></Static>"
           L"</frameNumber></PropertyManager></BaseFrameStrategy></SpecificFrameStrategy></FrameStrategy>"
           L"<TextureList Version=\"0\"><ID>0123abcd-0000-4000-8000-000000000003</ID>"
           L"<ParentID>0123abcd-0000-4000-8000-000000000001</ParentID></TextureList>" +
           properties.Serialize() + L"</ParticleSystem>";
}

PropertyManagerPtr CurrentProperties() {
    // The particle system is a temporary that dies at the end of this statement, so its properties
    // are copied into a manager the test can own and change.
    return PropertyManager::Copy(ParticleSystem::Create()->Animation());
}

// Two upgrades are covered: a missing alphaBoost is added, and masses below one are raised.
// Version 3 gets neither, so there the same texts are refused or read as they are.
TEST(ParticleSystemReader, OlderVersionsGainAlphaBoostAndAMassOfAtLeastOne) {
    // Rebuilds the current set of properties without alphaBoost, keeping each default and whether
    // it can be animated, so that the missing property is the one difference an upgrade has to
    // make good.
    const PropertyManagerPtr withoutBoost = PropertyManager::Create();
    const PropertyManagerPtr all = CurrentProperties();
    for (const std::string& key : all->PropertyNames())
        if (key != "alphaBoost")
            withoutBoost->CreateProperty(key.c_str(), all->DefaultValue(key.c_str()),
                                         all->CanAnimate(key.c_str()) ? PropertyManager::Animatable
                                                                      : PropertyManager::StaticSwitch);
    const ParticleSystemPtr v1 =
        ParticleSystem::CreateFromXml(OldParticleSystem("1", *withoutBoost), Cache());
    EXPECT_EQ(boost::get<float>(v1->Animation().StaticValue("alphaBoost")), 0.0f);
    EXPECT_FALSE(v1->Animation().CanAnimate("alphaBoost"));
    // Adding a property changes the manager after it was read. A handle looked up by name and the
    // one cached for the enum must agree, or access through the enum would reach another property.
    EXPECT_EQ(v1->Animation().GetPropertyID("alphaBoost").Index,
              v1->GetPropertyID(ParticleSystemProperty::AlphaBoost).Index)
        << "the handle table follows the upgraded manager";
    // From version 3 on alphaBoost is expected in the text, so the same properties are now
    // refused.
    EXPECT_EQ(ReadParticles(OldParticleSystem("3", *withoutBoost)), "code 9 alphaBoost");
    // Read without colour settings, the defaults stay and are written.
    EXPECT_EQ(std::tuple(v1->Color().ColorType, v1->Color().AlphaMix, v1->Color().ColorLoops,
                         v1->Color().AlphaUseKey),
              std::tuple(0, 0, 1u, false));
    QDomDocument doc;
    const QDomElement color = Root(doc, v1->Serialize(Cache())).firstChildElement("ColorSettings");
    EXPECT_EQ(color.attribute("Version"), "0");
    std::vector<std::string> values;
    for (QDomElement c = color.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        values.push_back(c.text().toStdString());
    // The values are compared in written order, one for each of the eight fields; flags are
    // written as 0 or 1, the form the reader demands.
    EXPECT_EQ(values, (std::vector<std::string>{"0", "0", "0", "0", "1", "1", "0", "0"}));

    // Light masses in both places a value can live: the static value and the keyframes. The key at
    // 500 is above one and must come through unchanged.
    const PropertyManagerPtr light = CurrentProperties();
    light->SetStaticValue("mass", 0.5f);
    Key(*light, "mass", 0, 0.2f);
    Key(*light, "mass", 500, 3.0f);
    // Puts the static value first and then the key values, so one comparison covers both.
    const auto masses = [](const ParticleSystemPtr& system) {
        std::vector<float> values = {boost::get<float>(system->Animation().StaticValue("mass"))};
        system->Animation().KeyFrames("mass").ForEach(
            [&](const KeyFrame& key) { values.push_back(boost::get<float>(key.Value())); });
        return values;
    };
    // Version 2 raises 0.5 and 0.2 to 1 and leaves 3 alone. Version 3 keeps 0.5 and 0.2, since by
    // then such masses are legitimate.
    EXPECT_EQ(masses(ParticleSystem::CreateFromXml(OldParticleSystem("2", *light), Cache())),
              (std::vector<float>{1.0f, 1.0f, 3.0f}));
    EXPECT_EQ(masses(ParticleSystem::CreateFromXml(OldParticleSystem("3", *light), Cache())),
              (std::vector<float>{0.5f, 0.2f, 3.0f}));
    EXPECT_EQ(ReadParticles(OldParticleSystem("4", *light)), "newer version");
    // A mass of another kind is not upgraded but refused like any property of the wrong kind.
    const PropertyManagerPtr wrong = CurrentProperties();
    // The literal is an int, so the property no longer holds a float. The upgrade must step over
    // it without a bad cast and leave the refusal to the ordinary type check.
    wrong->SetStaticValue("mass", 0);
    EXPECT_EQ(ReadParticles(OldParticleSystem("0", *wrong)), "code 9 mass");
}

TEST(ParticleSystemReader, RequiredPartsAndPropertiesAndTheFreeEmitterSystem) {
    const std::wstring text = ParticlesText();
    // A missing part gives code 10, with no word on which part; a missing or mistyped property
    // gives code 9 with its key.
    EXPECT_EQ(
        ReadParticles(Edited(text, [](QDomElement e) { Remove(e.firstChildElement("FrameStrategy")); })),
        "code 10");
    EXPECT_EQ(ReadParticles(Edited(text, [](QDomElement e) { Remove(e.firstChildElement("TextureList")); })),
              "code 10");
    // The wrapper is still there, but its child names no known frame strategy, which counts the
    // same as having none.
    EXPECT_EQ(ReadParticles(Edited(
                  text, [](QDomElement e) { Rename(At(e, {"FrameStrategy"}).firstChildElement(), "X"); })),
              "code 10");
    EXPECT_EQ(ReadParticles(Edited(text,
                                   [](QDomElement e) {
                                       Remove(At(e, {"PropertyManager", "spin"}));
                                   })),
              "code 9 spin");
    EXPECT_EQ(
        ReadParticles(Edited(text, [](QDomElement e) { Retype(At(e, {"PropertyManager"}), "blend", 0.0f); })),
        "code 9 blend");

    // A carrier's free emitter system is no root; the effect's emitter systems are.
    const Effect3DPtr effect = Particle3DEffect::Create(EmitterShape::Point);
    // A free emitter is a particle system that carries an emitter system of its own, so this
    // builds an effect with emitters nested two deep.
    AsParticleEffect(effect).EmitterSystems()[0]->AddFreeEmitter(ParticleSystem::CreateFreeEmitters());
    const Effect3DPtr read = Particle3DEffect::CreateFromXml(effect->Serialize(Cache()), Cache());
    // The reference points into the list of the effect that was read, so it is valid only while
    // that effect lives and its list is not changed.
    const EmitterSystemPtr& root = AsParticleEffect(read).EmitterSystems()[0];
    EXPECT_TRUE(root->IsRootEmitter());
    ASSERT_EQ(root->FreeEmitters().Count(), 1u);
    ASSERT_TRUE(root->FreeEmitters()[0]->FreeEmitterSystem());
    // Whether a system is a root is decided by where it hangs: directly in the effect it is one,
    // inside a carrier it is not.
    EXPECT_FALSE(root->FreeEmitters()[0]->FreeEmitterSystem()->IsRootEmitter());
    EXPECT_EQ(root->FreeEmitters()[0]->FreeEmitterSystem()->ParticleSystems().Count(), 1u);
    EXPECT_EQ(CanonicalText(read->Serialize(Cache())), CanonicalText(effect->Serialize(Cache())));
}

TEST(EmitterSystemReader, PartsListsAndTheValidLayerSet) {
    const std::wstring text = EmitterText();
    EXPECT_EQ(
        ReadEmitter(Edited(text, [](QDomElement e) { Remove(e.firstChildElement("DirectionStrategy")); })),
        "code 10");
    // An unknown kind inside the wrapper is refused like a missing wrapper; no default strategy is
    // put in its place.
    EXPECT_EQ(
        ReadEmitter(Edited(
            text, [](QDomElement e) { Rename(At(e, {"DirectionStrategy"}).firstChildElement(), "Up"); })),
        "code 10");
    EXPECT_EQ(ReadEmitter(Edited(text, [](QDomElement e) { e.setAttribute("Version", "1"); })),
              "newer version");
    // An item that fails fails the whole read.
    EXPECT_EQ(ReadEmitter(Edited(text,
                                 [](QDomElement e) {
                                     // The fault lies two levels down, in the particle system's
                                     // Name. Its error reaches the caller as it is, and no emitter
                                     // system with a shortened list is returned.
                                     Remove(At(e, {"ParticleSystems", "ParticleSystem", "Name"}));
                                 })),
              "parse Missing element\nName");
    const auto read =
        EmitterSystem::CreateFromXml(Edited(text,
                                            [](QDomElement e) {
                                                QDomElement list = e.firstChildElement("ParticleSystems");
                                                // A foreign element in the list is skipped, in
                                                // contrast to a broken item of the right class,
                                                // which fails the read.
                                                list.appendChild(e.ownerDocument().createElement("Force"));
                                            }),
                                     Cache(), {});
    EXPECT_EQ(read->ParticleSystems().Count(), 1u);
    EXPECT_TRUE(read->FreeEmitters().IsEmpty());

    const EmitterSystemPtr bound = EmitterSystem::Create(EmitterShape::Quad);
    const KtID a = KtID::Generate(), b = KtID::Generate();
    bound->Shape()->Animation().SetStaticValue("layerID", b);
    const std::wstring boundText = bound->Serialize(Cache());
    // Reads the same text against a given set of layers and returns the binding that is left, so
    // the cases below differ in the set alone.
    const auto layerAfter = [&](const LayerValidSet& layers) {
        return boost::get<KtID>(EmitterSystem::CreateFromXml(boundText, Cache(), layers)
                                    ->Shape()
                                    ->Animation()
                                    .StaticValue("layerID"));
    };
    // The set knows layer a, but the shape is bound to b, so the binding is cleared to the null
    // identifier and the read still succeeds.
    EXPECT_TRUE(layerAfter({{a.ToStdString(), true}}).IsNull());
    EXPECT_EQ(layerAfter({{b.ToStdString(), false}}), b) << "only the keys count";
    // An empty set means that nothing is checked, not that no layer is valid; otherwise the
    // binding would be cleared here too.
    EXPECT_EQ(layerAfter({}), b);
}

// --- forces and deflectors ----------------------------------------------------------------------------

TEST(ForceReader, RefusalsAndWhatReadsBack) {
    const ForcePtr force = Force::Create(Collider::Cuboid, ForceStrategy::Turbulence);
    // A letter outside ASCII, so that the name comparison below also covers the text encoding on
    // the way out and back.
    force->SetName(L"Wind \u00e9");
    force->SetParentID(KtID::Generate());
    force->Strategy()->Animation().SetStaticValue("seed", 9u);
    const std::wstring text = force->Serialize();
    // An edit to the written force and the outcome expected from reading it. Each edit is applied
    // to the original text, so the cases are independent of their order.
    struct Case {
        std::function<void(QDomElement)> edit;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {[](QDomElement) {}, "read"},
        {[](QDomElement e) { e.setAttribute("Version", "1"); }, "newer version"},
        {[](QDomElement e) { e.setAttribute("Version", "zero"); }, "read"},
        {[](QDomElement e) { Remove(e.firstChildElement("Collider")); }, "code 10"},
        {[](QDomElement e) {
             // The wrapper stays behind empty, which is refused just like a missing wrapper.
             Remove(At(e, {"Collider", "CuboidCollider"}));
         },
         "code 10"},
        {[](QDomElement e) { Remove(e.firstChildElement("ForceStrategy")); }, "code 10"},
        {[](QDomElement e) {
             QDomElement wrapper = e.firstChildElement("ForceStrategy");
             // An unknown kind is placed before the valid one. The first child decides, so the
             // turbulence strategy behind it does not rescue the read.
             wrapper.insertBefore(e.ownerDocument().createElement("GravityForceStrategy"),
                                  wrapper.firstChild());
         },
         "code 10"},
        {[](QDomElement e) { Remove(e.lastChildElement("PropertyManager")); }, "code 9 active"},
        {[](QDomElement e) { Retype(e.lastChildElement("PropertyManager"), "active", 1); }, "code 9 active"},
        {[](QDomElement e) {
             // Two properties are removed and the error names seed, so seed is checked before
             // smooth. Reordering the checks would change the reported key.
             const QDomElement pm =
                 At(e, {"ForceStrategy", "TurbulenceForceStrategy", "BaseForceStrategy", "PropertyManager"});
             Remove(pm.firstChildElement("seed"));
             Remove(pm.firstChildElement("smooth"));
         },
         "code 9 seed"},
        {[](QDomElement e) {
             // A missing base element is not an error in itself. It leaves the strategy without
             // properties, and the check for those then fails at seed; a base element under
             // another name ends the same way.
             Remove(At(e, {"ForceStrategy", "TurbulenceForceStrategy", "BaseForceStrategy"}));
         },
         "code 9 seed"},
        {[](QDomElement e) {
             At(e, {"ForceStrategy", "TurbulenceForceStrategy", "BaseForceStrategy"})
                 .setAttribute("Version", "1");
         },
         "newer version"},
        {[](QDomElement e) {
             Rename(At(e, {"ForceStrategy", "TurbulenceForceStrategy", "BaseForceStrategy"}), "Base");
         },
         "code 9 seed"},
        {[](QDomElement e) { Remove(e.firstChildElement("Name")); }, "parse Missing element\nName"},
        // Children in any order.
        {[](QDomElement e) {
             // Reverses the children. appendChild moves a node that is already in the tree, so the
             // one before it has to be remembered first. With A B C, moving B gives A C B, and
             // moving A gives C B A.
             for (QDomNode child = e.lastChild().previousSibling(); !child.isNull();) {
                 const QDomNode before = child.previousSibling();
                 e.appendChild(child);
                 child = before;
             }
         },
         "read"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadForce(Edited(text, c.edit)), c.outcome) << c.outcome;

    const ForcePtr read = Force::CreateFromXml(text);
    EXPECT_EQ(read->ID(), force->ID());
    EXPECT_EQ(read->ParentID(), force->ParentID());
    EXPECT_EQ(read->Name(), force->Name());
    EXPECT_EQ(read->Shape()->Type(), Collider::Cuboid);
    EXPECT_EQ(read->Strategy()->ID(), force->Strategy()->ID());
    // The strength is a value the strategy keeps outside the identity compared above, and it must
    // be right after reading without a call to Initialize.
    EXPECT_EQ(PyrelTestAccess::StrengthScalar(*read->Strategy()), 100.0f);
    EXPECT_EQ(CanonicalText(read->Serialize()), CanonicalText(text));
    // The noise field is not stored: the read law gives nothing until a run builds its field, then
    // what the written one gives.
    const ColliderPtr everywhere = Collider::Create(Collider::Global);
    const KtPoint3_32f at(12, -7, 30);
    // Before Initialize a turbulence law answers with a zero force and not with an error, so
    // forgetting the call would go unnoticed in a run.
    EXPECT_EQ(read->Strategy()->Force(at, everywhere, 5u, 0), KtVector3_32f(0, 0, 0));
    read->Strategy()->Initialize();
    // Both laws need the call before they can be compared. They carry the same seed, 9, and so
    // build the same field.
    force->Strategy()->Initialize();
    const KtVector3_32f built = read->Strategy()->Force(at, everywhere, 5u, 0);
    // Checking the length as well rules out that the two laws agree merely because both return
    // zero.
    EXPECT_NEAR(built.Length(), 2500.0f, 0.01f);
    EXPECT_EQ(built, force->Strategy()->Force(at, everywhere, 5u, 0));
}

// Covers the choice of collider kind from the wrapper's first element, the check of layer bindings
// against a set, and how little a global collider needs.
TEST(DeflectorReader, CollidersReadByKindAndLayerBindingsChecked) {
    const DeflectorPtr deflector = Deflector::Create(Collider::Layer);
    const KtID a = KtID::Generate(), b = KtID::Generate();
    deflector->Shape()->Animation().SetStaticValue("layerID", b);
    const std::wstring text = deflector->Serialize();
    QDomDocument doc;
    EXPECT_EQ(ChildTags(Root(doc, text)),
              (std::vector<std::string>{"ID", "ParentID", "Name", "Collider", "PropertyManager"}));
    const DeflectorPtr read = Deflector::CreateFromXml(text, {});
    EXPECT_EQ(read->Shape()->ID(), deflector->Shape()->ID());
    EXPECT_EQ(CanonicalText(read->Serialize()), CanonicalText(text));

    // Reads the deflector against a given set and returns its binding. The rules match those for
    // emitter shapes: a layer not in the set is cleared, and an empty set checks nothing.
    const auto layerAfter = [&](const LayerValidSet& layers) {
        return boost::get<KtID>(
            Deflector::CreateFromXml(text, layers)->Shape()->Animation().StaticValue("layerID"));
    };
    EXPECT_TRUE(layerAfter({{a.ToStdString(), true}}).IsNull());
    EXPECT_EQ(layerAfter({{b.ToStdString(), true}}), b);
    EXPECT_EQ(layerAfter({}), b);
    // A cuboid has no layer binding, so a set that lists some other layer must leave its text
    // unchanged.
    const std::wstring cuboid = Deflector::Create(Collider::Cuboid)->Serialize();
    EXPECT_EQ(CanonicalText(Deflector::CreateFromXml(cuboid, {{a.ToStdString(), true}})->Serialize()),
              CanonicalText(cuboid));

    // A collider keeps its identity and properties in this inner element, not directly under the
    // element that names its kind.
    const auto base = [](QDomElement e) { return At(e, {"Collider", "LayerCollider", "BaseCollider"}); };
    EXPECT_EQ(ReadDeflector(
                  Edited(text, [&](QDomElement e) { Remove(base(e).firstChildElement("PropertyManager")); })),
              "code 9 mask");
    // Removing the whole base element gives the same answer as removing just the property manager:
    // in both cases mask is the first property found missing.
    EXPECT_EQ(ReadDeflector(Edited(text, [&](QDomElement e) { Remove(base(e)); })), "code 9 mask");
    EXPECT_EQ(ReadDeflector(Edited(text,
                                   [&](QDomElement e) {
                                       // The property is present but holds an unsigned number
                                       // where an identifier is needed. Wrong kind and absence
                                       // share code 9.
                                       Retype(base(e).firstChildElement("PropertyManager"), "layerID", 3u);
                                   })),
              "code 9 layerID");
    EXPECT_EQ(ReadDeflector(Edited(text,
                                   [](QDomElement e) {
                                       Rename(At(e, {"Collider", "LayerCollider"}), "PlaneCollider");
                                   })),
              "code 10");
    EXPECT_EQ(ReadDeflector(Edited(text,
                                   [](QDomElement e) {
                                       Remove(At(e, {"Collider", "LayerCollider"}));
                                   })),
              "code 10");
    EXPECT_EQ(ReadDeflector(Edited(text, [](QDomElement e) { Remove(e.firstChildElement("Collider")); })),
              "code 10");
    // Only the first element of the wrapper decides, even when a later one names a kind.
    EXPECT_EQ(ReadDeflector(Edited(text,
                                   [](QDomElement e) {
                                       // The edit starts with LayerCollider alone, adds
                                       // GlobalCollider at the end and Plane at the front, then
                                       // removes LayerCollider. What remains is Plane,
                                       // GlobalCollider, and the unknown Plane comes first.
                                       QDomElement wrapper = e.firstChildElement("Collider");
                                       QDomDocument owner = e.ownerDocument();
                                       wrapper.appendChild(owner.createElement("GlobalCollider"))
                                           .toElement()
                                           .setAttribute("Version", "0");
                                       wrapper.insertBefore(owner.createElement("Plane"),
                                                            wrapper.firstChild());
                                       Remove(wrapper.firstChildElement("LayerCollider"));
                                   })),
              "code 10");
    EXPECT_EQ(ReadDeflector(Edited(text, [](QDomElement e) { e.setAttribute("Version", "1"); })),
              "newer version");
    // The lookup sees direct children only, so this removes the deflector's own property manager
    // and leaves the one nested inside the collider.
    EXPECT_EQ(
        ReadDeflector(Edited(text, [](QDomElement e) { Remove(e.lastChildElement("PropertyManager")); })),
        "code 9 active");

    // A global collider needs neither properties nor its base element.
    const std::wstring global = Deflector::Create(Collider::Global)->Serialize();
    // The kind comes from the element's tag, so it survives the loss of the base. The identity was
    // stored in the base, so the parent is now the null identifier.
    const DeflectorPtr bare =
        Deflector::CreateFromXml(Edited(global,
                                        [](QDomElement e) {
                                            Remove(At(e, {"Collider", "GlobalCollider", "BaseCollider"}));
                                        }),
                                 {});
    EXPECT_EQ(bare->Shape()->Type(), Collider::Global);
    EXPECT_TRUE(bare->Shape()->ParentID().IsNull());
    EXPECT_EQ(bare->Shape()->Animation().PropertyCount(), 0u);
    // The unedited text is read as the reference: when just the property manager is gone, both
    // identifiers must still match it.
    const DeflectorPtr globalSource = Deflector::CreateFromXml(global, {});
    const DeflectorPtr withoutProperties = Deflector::CreateFromXml(
        Edited(global,
               [](QDomElement e) {
                   Remove(At(e, {"Collider", "GlobalCollider", "BaseCollider", "PropertyManager"}));
               }),
        {});
    EXPECT_EQ(withoutProperties->Shape()->ID(), globalSource->Shape()->ID());
    EXPECT_EQ(withoutProperties->Shape()->ParentID(), globalSource->Shape()->ParentID());
    EXPECT_EQ(withoutProperties->Shape()->Animation().PropertyCount(), 0u);
}

// --- the particle effect -------------------------------------------------------------------------------

TEST(Particle3DEffectReader, VersionsTheTimeScaleFixUpAndTheRoundTrip) {
    const Effect3DPtr source = Particle3DEffect::Create(EmitterShape::Sphere);
    // A reference into the object that source owns; changes made through it below are part of what
    // source writes.
    Particle3DEffect& effect = AsParticleEffect(source);
    effect.SetParentLayerID(KtID::Generate());
    effect.AddForce(Force::Create(Collider::Global, ForceStrategy::Attraction));
    effect.AddDeflector(Deflector::Create(Collider::Cuboid));
    effect.AddDeflector(Deflector::Create(Collider::Layer));
    // Layer bindings inside an effect are not checked while reading.
    const KtID layer = KtID::Generate();
    effect.EmitterSystems()[0]->Shape()->Animation().SetStaticValue("layerID", layer);
    effect.Deflectors()[1]->Shape()->Animation().SetStaticValue("layerID", layer);
    // Gives timeScale a key, so that the version 0 case below can tell a property that was kept
    // from one that was created anew.
    Key(effect.Animation(), "timeScale", 100, 50.0f);
    const std::wstring text = source->Serialize(Cache());

    const Effect3DPtr read = Particle3DEffect::CreateFromXml(text, Cache());
    EXPECT_EQ(read->ID(), source->ID());
    EXPECT_EQ(read->EffectID(), EffectGUID::Particle3DEffect);
    EXPECT_EQ(read->ParentLayerID(), source->ParentLayerID());
    EXPECT_EQ(CanonicalText(read->Serialize(Cache())), CanonicalText(text));
    const auto layerOf = [](const auto& part) {
        return boost::get<KtID>(part->Animation().StaticValue("layerID"));
    };
    EXPECT_EQ(layerOf(AsParticleEffect(read).EmitterSystems()[0]->Shape()), layer);
    EXPECT_EQ(layerOf(AsParticleEffect(read).Deflectors()[1]->Shape()), layer);
    // The solver of an effect just read has a reset waiting, so a run does not start from leftover
    // particle state.
    EXPECT_TRUE(PyrelTestAccess::Solver(read).ResetPending);
    // Compares addresses, not contents: a solver holding a copy would look right now and miss
    // later changes to the effect.
    EXPECT_EQ(&PyrelTestAccess::Solver(read).DeflectorList, &AsParticleEffect(read).Deflectors())
        << "the solver works on the effect's own lists";
    // An addition made through the effect is visible in the solver without any further call, and
    // the count goes from one to two.
    AsParticleEffect(read).AddEmitterSystem(EmitterSystem::Create(EmitterShape::Point));
    EXPECT_EQ(PyrelTestAccess::Solver(read).EmitterSystemList.Count(), 2u);
    EXPECT_EQ(PyrelTestAccess::Solver(read).ForceList.Count(), 1u);

    // Sets the version and, on request, drops timeScale, which gives the combinations the upgrade
    // has to tell apart.
    const auto version = [&](const char* v, bool withTimeScale) {
        return Edited(text, [&](QDomElement e) {
            e.setAttribute("Version", v);
            if (!withTimeScale)
                Remove(At(e, {"PropertyManager", "timeScale"}));
        });
    };
    // Version 0 may lack timeScale. It is then created with 100 and can be animated, unlike the
    // alphaBoost added to old particle systems. From version 1 on its absence is an error.
    const Effect3DPtr v0 = Particle3DEffect::CreateFromXml(version("0", false), Cache());
    EXPECT_EQ(boost::get<float>(v0->Animation().StaticValue("timeScale")), 100.0f);
    EXPECT_TRUE(v0->Animation().CanAnimate("timeScale"));
    EXPECT_EQ(ReadEffect(version("1", false)), "code 9 timeScale");
    // A version 0 text that does have timeScale keeps it with its key; the upgrade fills a gap and
    // does not overwrite.
    const Effect3DPtr kept = Particle3DEffect::CreateFromXml(version("0", true), Cache());
    EXPECT_EQ(kept->Animation().KeyFrames("timeScale").Count(), 1u);
    EXPECT_EQ(ReadEffect(version("2", true)), "newer version");
    // A version that is not a number is read as an old one, not refused. The text still has
    // timeScale, so no upgrade is needed for it to succeed.
    EXPECT_EQ(ReadEffect(version("abc", true)), "read");
    // Without properties the effect fails at preview, the first one it checks, before it gets to
    // timeScale.
    EXPECT_EQ(ReadEffect(Edited(text, [](QDomElement e) { Remove(e.lastChildElement("PropertyManager")); })),
              "code 9 preview");
    EXPECT_EQ(ReadEffect(Edited(text, [](QDomElement e) { Remove(e.firstChildElement("ParentLayerID")); })),
              "parse Missing element\nParentLayerID");
    // An item's failure passes through unchanged.
    EXPECT_EQ(ReadEffect(Edited(text,
                                [](QDomElement e) {
                                    Remove(At(e, {"Deflectors", "Deflector", "Collider"}));
                                })),
              "code 10");
}

// Pins identifier, display name and position of each kind. Identifiers are compared as text, so a
// changed digit in a constant is caught even if code uses that constant consistently.
TEST(EffectGUID, ThirteenKindsInFactoryOrderWithTheirNames) {
    const std::vector<std::pair<std::string, std::wstring>> expected = {
        {"c376a57a-5cbe-44f4-a685-d8713793f306", L"Particle Simulator"},
        {"204c3e34-b8db-4dd9-b545-30d2513774f6", L"Gunfire"},
        {"e6836d1f-0f34-4531-97bb-6a8bc5c99275", L"Smoke"},
        {"487686c9-9fba-44fa-b6a7-12bb9b2ccc3e", L"Bonfire"},
        {"c4da2494-663a-427d-ae21-151a95e7242e", L"Fire Explosion"},
        {"25809751-9b98-4322-9b90-873386d86334", L"Sci-Fi Shockwave"},
        {"9cf5dd92-9420-4462-8d47-40273a458406", L"Falling Debris"},
        {"bb9c0b09-4a52-49d8-a9b7-59e01c5ef15d", L"Exploding Debris"},
        {"8b3a5212-080b-40bf-a860-e3112cea8e01", L"Sparks"},
        {"327dda52-71a3-445b-a411-c78a0d9df68d", L"Fluffy Cloud"},
        {"9f0ad8e8-bdaf-4fd2-b0b4-f8bff7cab14f", L"Storm Cloud"},
        {"9b57b9ee-1362-477e-b846-e7e783ab35ab", L"Rain"},
        {"2c2303a6-8bc0-463e-ba4f-14126cbb375d", L"Missile Smoke"},
    };
    const auto& kinds = EffectKinds();
    // Asserted because the loop indexes both lists with the same number; a shorter expected list
    // would be read past its end.
    ASSERT_EQ(kinds.size(), expected.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(kinds[i].ID->ToStdString(), expected[i].first);
        EXPECT_EQ(KtID(kinds[i].ID->ToStdString()), *kinds[i].ID) << "the text round trip";
        EXPECT_EQ(kinds[i].DisplayName, expected[i].second);
    }
    // Spot checks that tie a position to its named constant and to its element tag: index 3 is the
    // bonfire and index 12 the last entry.
    EXPECT_EQ(*kinds[3].ID, EffectGUID::Bonfire3DEffect);
    EXPECT_STREQ(kinds[12].Tag, "MissileSmoke3DEffect");
}

} // namespace
} // namespace pyreltest
