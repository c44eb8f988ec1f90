// Texts that no writer produces: every reader ends in an object or one of its documented refusals,
// and the structures that would cost without bound (type declarations, deep nesting, long chains of
// carried emitter systems) are refused before they are built.

#include "ReaderTestSupport.h"

#include <project/XmlHelpers.h>

namespace pyreltest {
namespace {

// The four text readers of the library, each on the same text.
std::vector<std::pair<const char*, std::string>> EveryReader(const std::wstring& text) {
    return {
        {"effect", Outcome([&] { Particle3DEffect::CreateFromXml(text, Cache()); })},
        {"emitter system", Outcome([&] { EmitterSystem::CreateFromXml(text, Cache(), {}); })},
        {"particle system", Outcome([&] { ParticleSystem::CreateFromXml(text, Cache()); })},
        {"force", Outcome([&] { Force::CreateFromXml(text); })},
        {"deflector", Outcome([&] { Deflector::CreateFromXml(text, {}); })},
    };
}

// An emitter system at the head of a chain of count emitter systems, each after the first carried by
// a particle system of the one before.
std::wstring EmitterChain(int count) {
    QDomDocument doc;
    const QDomElement root = Root(doc, EmitterSystem::Create(EmitterShape::Point)->Serialize(Cache()));
    QDomDocument carrierDoc;
    const QDomElement carrier = Root(carrierDoc, ParticleSystem::CreateFreeEmitters()->Serialize(Cache()));
    // Each emitter system holds only the next carrier, which keeps the text (and the test) short.
    QDomElement emitter = root;
    for (int i = 1; i < count; ++i) {
        QDomElement list = emitter.firstChildElement("ParticleSystems");
        Remove(list.firstChildElement("ParticleSystem"));
        QDomElement copy = doc.importNode(carrier, true).toElement();
        list.appendChild(copy);
        emitter = copy.firstChildElement("EmitterSystem");
    }
    return doc.toString(1).toStdWString();
}

// The effect with an unknown child nested to make the document depth elements deep.
std::wstring EffectOfDepth(int depth) {
    const std::wstring text = Particle3DEffect::Create(EmitterShape::Point)->Serialize(Cache());
    return Edited(text, [&](QDomElement e) {
        QDomElement at = e;
        for (int level = 1; level < depth; ++level)
            at = at.appendChild(e.ownerDocument().createElement("Note")).toElement();
    });
}

TEST(HostileText, TypeDeclarationsAreRefusedByEveryReader) {
    const std::wstring laughs =
        L"<?xml version=\"1.0\"?><!DOCTYPE Force [<!ENTITY a \"aaaaaaaaaa\">"
        L"<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
        L"<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]><Force Version=\"0\"><Name>&d;</Name></Force>";
    for (const auto& [reader, outcome] : EveryReader(laughs))
        EXPECT_EQ(outcome, "code 10") << reader;
    const std::wstring plain =
        Edited(Force::Create(Collider::Global, ForceStrategy::Directional)->Serialize(), [](QDomElement) {});
    EXPECT_EQ(Outcome([&] { Force::CreateFromXml(L"<!DOCTYPE Force>" + plain); }), "code 10");
    // An entity that no declaration defines leaves the text malformed.
    for (const auto& [reader, outcome] : EveryReader(L"<Force Version=\"0\"><Name>&d;</Name></Force>"))
        EXPECT_EQ(outcome.rfind("parse Wrong tag name\n", 0), 0u) << reader << ": " << outcome;
}

TEST(HostileText, NestingIsCappedAtTheReadersLimit) {
    const int limit = oxel::project::xml::kMaxElementDepth;
    EXPECT_EQ(Outcome([&] { Particle3DEffect::CreateFromXml(EffectOfDepth(limit), Cache()); }), "read");
    EXPECT_EQ(Outcome([&] { Particle3DEffect::CreateFromXml(EffectOfDepth(limit + 1), Cache()); }),
              "code 10");
    // Nesting inside a list item is counted in the whole document as in the item's own text.
    const std::wstring deepItem = Edited(EmitterChain(1), [&](QDomElement e) {
        QDomElement at = At(e, {"ParticleSystems", "ParticleSystem"});
        for (int level = 0; level < limit; ++level)
            at = at.appendChild(e.ownerDocument().createElement("Note")).toElement();
    });
    EXPECT_EQ(Outcome([&] { EmitterSystem::CreateFromXml(deepItem, Cache(), {}); }), "code 10");
}

TEST(HostileText, ChainsOfCarriedEmitterSystemsEndAtSixteen) {
    const EmitterSystemPtr sixteen = EmitterSystem::CreateFromXml(EmitterChain(16), Cache(), {});
    int length = 1;
    for (EmitterSystemPtr at = sixteen;
         !at->ParticleSystems().IsEmpty() && at->ParticleSystems().Back()->FreeEmitterSystem();
         at = at->ParticleSystems().Back()->FreeEmitterSystem())
        ++length;
    EXPECT_EQ(length, 16);
    EXPECT_EQ(Outcome([] { EmitterSystem::CreateFromXml(EmitterChain(17), Cache(), {}); }), "code 10");
    // A particle system read alone counts the emitter systems it carries from its own.
    QDomDocument doc;
    const QDomElement carrier =
        At(Root(doc, EmitterChain(17)), {"ParticleSystems"}).lastChildElement("ParticleSystem");
    QDomDocument alone;
    alone.appendChild(alone.importNode(carrier, true));
    EXPECT_EQ(Outcome([&] { ParticleSystem::CreateFromXml(alone.toString(1).toStdWString(), Cache()); }),
              "read")
        << "sixteen emitter systems below it";
}

TEST(HostileText, CutTextsAreRefusedAsNoElement) {
    const Effect3DPtr effect = Particle3DEffect::Create(EmitterShape::Cuboid);
    AsParticleEffect(effect).AddForce(Force::Create(Collider::Cuboid, ForceStrategy::Turbulence));
    AsParticleEffect(effect).AddDeflector(Deflector::Create(Collider::Layer));
    const std::wstring text = effect->Serialize(Cache());
    for (std::size_t length = 0; length < text.size(); length += text.size() / 97 + 1)
        ASSERT_EQ(Outcome([&] { Particle3DEffect::CreateFromXml(text.substr(0, length), Cache()); }),
                  "parse Wrong tag name\nParticle3DEffect")
            << length;
}

} // namespace
} // namespace pyreltest
