#pragma once
// The friend through which the preset suites inspect a preset's inner effect, and the readings of
// its properties and textures that they compare.

#include <pyrel/Particle3DEffect.h>
#include <pyrel/ParticleSystem.h>
#include <pyrel/Preset3DEffect.h>
#include <pyrel/TextureList.h>

#include <project/KeyFrame.h>
#include <project/KeyFrameList.h>
#include <project/TextureImage.h>

#include <project/XmlHelpers.h>

#include <QDomDocument>
#include <QDomElement>

#include <gtest/gtest.h>

#include <boost/variant/get.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace oxel::pyrel {

struct PresetTestAccess {
    static Particle3DEffect& Inner(const project::Effect3DPtr& preset) {
        return std::static_pointer_cast<Preset3DEffect>(preset)->Inner();
    }
    static const project::Effect3DPtr& InnerEffect(const project::Effect3DPtr& preset) {
        return std::static_pointer_cast<Preset3DEffect>(preset)->inner_;
    }
};

} // namespace oxel::pyrel

namespace pyreltest {

// A clone's identity: a new ID, the source's kind and parent layer, its own properties and its own
// inner effect.
inline void ExpectCloneIdentity(const oxel::project::Effect3DPtr& source,
                                const oxel::project::Effect3DPtr& clone) {
    EXPECT_NE(clone->ID(), source->ID());
    EXPECT_EQ(clone->EffectID(), source->EffectID());
    EXPECT_EQ(clone->ParentLayerID(), source->ParentLayerID());
    EXPECT_NE(&clone->Animation(), &source->Animation());
    const auto& sourceInner = oxel::pyrel::PresetTestAccess::InnerEffect(source);
    const auto& cloneInner = oxel::pyrel::PresetTestAccess::InnerEffect(clone);
    EXPECT_TRUE(sourceInner == nullptr || sourceInner != cloneInner);
}

inline float Static(const oxel::project::PropertyManager& p, const char* key) {
    return boost::get<float>(p.StaticValue(key));
}

// (time, value) of every key frame of a property whose values are T.
template <typename T>
std::vector<std::pair<int, T>> Keys(const oxel::project::PropertyManager& p, const char* key) {
    std::vector<std::pair<int, T>> keys;
    p.KeyFrames(key).ForEach(
        [&](const oxel::project::KeyFrame& k) { keys.emplace_back(k.Time(), boost::get<T>(k.Value())); });
    return keys;
}

// The file names, without their folder, of the list's textures in order.
inline std::vector<std::wstring> Files(const oxel::pyrel::TextureList& list) {
    std::vector<std::wstring> files;
    for (const oxel::pyrel::PyrelTexturePtr& texture : list.Textures()) {
        const std::wstring& path = texture->Image()->FilePath();
        files.push_back(path.substr(path.find_last_of(L'/') + 1));
    }
    return files;
}
inline std::vector<std::wstring> Files(const oxel::pyrel::ParticleSystem& system) {
    return Files(*system.TextureList());
}
// The file name of the system's one texture; empty unless it holds exactly one.
inline std::wstring OnlyFile(const oxel::pyrel::ParticleSystem& system) {
    const std::vector<std::wstring> files = Files(system);
    return files.size() == 1 ? files[0] : std::wstring();
}

// The preset element text with the static value of the user property key turned into a float, as a
// hand edit would leave it.
inline std::wstring WithStaticFloat(const std::wstring& text, const char* key) {
    QDomDocument doc;
    oxel::project::xml::ParseDocument(doc, QString::fromStdWString(text));
    QDomElement value = doc.documentElement()
                            .firstChildElement("PropertyManager")
                            .firstChildElement(key)
                            .firstChildElement("Static");
    while (value.hasChildNodes())
        value.removeChild(value.firstChild());
    QDomElement number = doc.createElement("float");
    number.appendChild(doc.createTextNode("1"));
    value.appendChild(number);
    return doc.toString(1).toStdWString();
}

} // namespace pyreltest
