// Reads arbitrary text with the project's XML readers, chosen by the document element: "Project"
// (also with the fuzz plug-ins loaded, which brings the effects and the sequence's transitions in),
// "PropertyManager", a standalone "Key" (the keyframe clipboard's form), "ViewerState", an effect
// "Instance" of the fuzz plug-in, and the clipboard's "Mask", "MotionPath", "TextLayer",
// "TextTokens", sequence clips ("VisualObject", "AudioObject") and "Transition". Besides
// memory errors it stops on an exception that a reader's contract does not list, on any exception
// from evaluating the properties that were read, and on a read object that does not write, read
// back and write again to the same text and the same values, and on a refused read that changed
// the object it was read into.
#include "FuzzPlugin.h"

#include <project/testing/PropertyTestSupport.h>

#include <project/Abstract3DEffectFactory.h>
#include <project/AbstractExpressionEngine.h>
#include <project/AudioObject.h>
#include <project/DocumentCheck.h>
#include <project/EffectInstance.h>
#include <project/Exceptions.h>
#include <project/KeyFrameList.h>
#include <project/Mask.h>
#include <project/MotionPath.h>
#include <project/PanelRenderState.h>
#include <project/Project.h>
#include <project/PropertyManager.h>
#include <project/TextLayer.h>
#include <project/Transition.h>
#include <project/VisualObject.h>
#include <project/XmlHelpers.h>

#include <boost/lexical_cast.hpp>

#include <QDomDocument>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace oxel::project {
// The viewer state is read and written only by the documents that own one.
struct PanelRenderStateTestAccess {
    static bool Read(PanelRenderState& state, const QDomElement& element) {
        QDomElement copy = element;
        state.Deserialize(&copy);
        return true;
    }
    static QString Text(const PanelRenderState& state) {
        QDomDocument doc;
        QDomElement owner = doc.createElement(QStringLiteral("Owner"));
        doc.appendChild(owner);
        QDomNode parent = owner;
        state.Serialize(&doc, &parent);
        return xml::DocumentText(doc);
    }
};
} // namespace oxel::project

using namespace oxel::project;

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

// Runs a reader; true when it read, false when it refused the text in a way its contract lists.
bool Reads(const std::function<void()>& read) {
    try {
        read();
        return true;
    } catch (const XmlParseException&) {
    } catch (const InvalidProjectVersionException&) {
    } catch (const ProjectException&) {
    } catch (const boost::bad_lexical_cast&) {
        // a "bool" text other than "0" or "1"
    } catch (const InvalidPluginVersionException&) {
    } catch (const MissingPluginException&) {
    } catch (const std::runtime_error& e) {
        Require(std::strcmp(e.what(), "Cannot construct KtID from string") == 0 ||
                std::strcmp(e.what(), "Supplied plugin does not match deserialized PluginID") == 0);
    }
    return false;
}

// Every property at its keys, beside them, half way between them and far outside, in time order
// or in reverse (so that the curve tables are built in another order). A manager read from a file
// holds keys of one kind per property, so no evaluation may fail.
std::vector<std::string> Evaluate(const PropertyManager& manager, bool reverse) {
    std::vector<std::string> values;
    std::shared_ptr<AbstractExpressionEngine> engine;
    const std::uint32_t count = manager.PropertyCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        const PropertyManager::PropertyID id{i};
        const std::string name = manager.PropertyNames()[i];
        std::vector<int> times = {INT_MIN, -1, 0, 1, INT_MAX};
        const std::vector<int> keys = manager.KeyFrames(name.c_str()).Locations();
        for (std::size_t k = 0; k < keys.size(); ++k) {
            for (int d : {-1, 0, 1})
                if ((d < 0 && keys[k] > INT_MIN) || (d > 0 && keys[k] < INT_MAX) || d == 0)
                    times.push_back(keys[k] + d);
            if (k + 1 < keys.size())
                times.push_back(int((std::int64_t(keys[k]) + keys[k + 1]) / 2));
        }
        std::vector<std::string> results(times.size());
        for (std::size_t n = 0; n < times.size(); ++n) {
            const std::size_t at = reverse ? times.size() - 1 - n : n;
            try {
                results[at] = ValueBits(manager.ValueAtTime(id, times[at], engine, nullptr));
            } catch (...) {
                std::abort();
            }
        }
        values.insert(values.end(), results.begin(), results.end());
    }
    return values;
}

void PropertyManagerText(const std::wstring& text) {
    const auto manager = PropertyManager::Create();
    if (!Reads([&] { manager->Deserialize(text); }))
        return;
    const std::wstring written = manager->Serialize();
    const auto reread = PropertyManager::CreateFromXml(written);
    Require(reread->Serialize() == written);
    const std::vector<std::string> values = Evaluate(*manager, false);
    Require(Evaluate(*reread, true) == values);
    Require(Evaluate(*PropertyManager::Copy(manager), true) == values);
}

void KeyText(const std::wstring& text) {
    KeyFrame key;
    if (!Reads([&] { key = KeyFrameList::DeserializeKeyFrame(text); }))
        return;
    const std::wstring written = KeyFrameList::SerializeKeyFrame(key);
    const KeyFrame reread = KeyFrameList::DeserializeKeyFrame(written);
    Require(KeyFrameList::SerializeKeyFrame(reread) == written);
    Require(reread.Time() == key.Time() && reread.Type() == key.Type());
    Require(ValueBits(reread.Value()) == ValueBits(key.Value()));
}

void ViewerStateText(const QDomElement& element) {
    PanelRenderState state = PanelRenderState::Create();
    if (!Reads([&] { PanelRenderStateTestAccess::Read(state, element); }))
        return;
    const QString written = PanelRenderStateTestAccess::Text(state);
    QDomDocument doc;
    xml::ParseDocument(doc, written);
    PanelRenderState reread = PanelRenderState::Create();
    PanelRenderStateTestAccess::Read(reread, doc.documentElement().firstChildElement());
    Require(PanelRenderStateTestAccess::Text(reread) == written);
}

void InstanceText(const std::wstring& text) {
    const auto plugin = MakeFuzzPlugin();
    EffectInstancePtr instance;
    if (!Reads([&] { instance = EffectInstance::CreateFromXml(plugin, text, {}); }))
        return;
    const std::wstring written = instance->Serialize();
    const EffectInstancePtr reread = EffectInstance::CreateFromXml(plugin, written, {});
    Require(reread->Serialize() == written);
    const EffectInstancePtr copy = EffectInstance::Copy(instance);
    Require(copy && copy->Properties().PropertyNames() == instance->Properties().PropertyNames());
    // A picker that the file filled with something other than an identifier answers a bad-get.
    try {
        Require(!instance->IsLayerReferenced(kcore::KtID::Generate()));
        instance->ClearInvalidLayerReferences({{"none", true}});
        Require(boost::get<kcore::KtID>(instance->Properties().StaticValue("src")).IsNull());
    } catch (const boost::bad_get&) {
    }
}

class NoEffects : public Abstract3DEffectFactory {
public:
    Effect3DPtr CreateFromXml(void*, ProjectTextureImageCache&) const override { return {}; }
};

void ProjectText(const std::wstring& text) {
    // A folder that does not exist: texture references in a damaged file must lead nowhere.
    const std::wstring textures = L"/nonexistent/lorvex-fuzz-textures/";
    ProjectPtr project;
    if (!Reads([&] { project = Project::CreateFromXml(text, textures, nullptr, NoEffects()); }))
        return;
    const std::wstring written = project->Serialize();
    const ProjectPtr reread = Project::CreateFromXml(written, textures, nullptr, NoEffects());
    Require(reread->Serialize() == written);

    // With the plug-ins loaded the effects and the transitions are read as well. A transition
    // reference the file resolves to a clip whose transition names another clip can change once
    // on the first save, so the written text must read back and settle by the second.
    const auto plugins = MakeFuzzPluginManager();
    if (!Reads([&] { project = Project::CreateFromXml(text, textures, plugins, NoEffects()); }))
        return;
    const std::wstring first = project->Serialize();
    const std::wstring second = Project::CreateFromXml(first, textures, plugins, NoEffects())->Serialize();
    Require(Project::CreateFromXml(second, textures, plugins, NoEffects())->Serialize() == second);

    // The check at the door leaves nothing to repair, in the project or in its text read again.
    DocumentCheck::Repair(*project);
    Require(DocumentCheck::Repair(*project).empty());
    const std::wstring repaired = project->Serialize();
    const ProjectPtr again = Project::CreateFromXml(repaired, textures, plugins, NoEffects());
    Require(DocumentCheck::Repair(*again).empty());
    Require(again->Serialize() == repaired);
}

// A clip from the clipboard: read with the plug-ins, written, read again; copies of it write too.
template <typename Clip> void ClipText(const std::wstring& text) {
    const auto plugins = MakeFuzzPluginManager();
    std::shared_ptr<Clip> clip;
    if (!Reads([&] { clip = Clip::CreateFromXml(text, plugins); }))
        return;
    const std::wstring written = clip->Serialize();
    Require(Clip::CreateFromXml(written, plugins)->Serialize() == written);
    const std::shared_ptr<Clip> copy = Clip::Copy(clip, true);
    Require(copy->Effects().Count() == clip->Effects().Count() && copy->ID() != clip->ID());
    copy->Serialize();
    // Hand-edited values of another kind answer a bad-get, never anything worse.
    try {
        clip->Speed();
    } catch (const boost::bad_get&) {
    }
}

void TransitionText(const std::wstring& text) {
    const auto plugin = MakeFuzzTransition();
    TransitionPtr transition;
    if (!Reads([&] { transition = Transition::CreateFromXml(plugin, text); }))
        return;
    const std::wstring written = transition->Serialize();
    Require(Transition::CreateFromXml(plugin, written)->Serialize() == written);
    const TransitionPtr copy = Transition::Copy(transition);
    Require(copy && copy->Length() == transition->Length() && copy->ID() != transition->ID());
}

// Read into a live object, which a refusal must leave as it was, then into a new one.
template <typename Object> void ReadIntoLiveObject(Object& live, const std::wstring& text) {
    const std::wstring before = live.Serialize();
    if (!Reads([&] { live.Deserialize(text); }))
        Require(live.Serialize() == before);
}

void MaskText(const std::wstring& text) {
    MaskPtr live = Mask::Create(L"live");
    live->EditPath([&](auto& path) { path.Points().Append(PathPoint::Create(1, 2, live->Path().ID())); });
    ReadIntoLiveObject(*live, text);
    live->EditPath(
        [&](MotionPath& path) { ReadIntoLiveObject(path, text); }); // a mask is no path: always refused
    MaskPtr mask;
    if (!Reads([&] { mask = Mask::CreateFromXml(text); }))
        return;
    const std::wstring written = mask->Serialize();
    Require(Mask::CreateFromXml(written)->Serialize() == written);
    Require(Mask::Copy(mask)->PathPoints().Count() == mask->PathPoints().Count());
}

void MotionPathText(const std::wstring& text) {
    MotionPath live;
    live.Points().Append(PathPoint::Create(1, 2, live.ID()));
    ReadIntoLiveObject(live, text);
    MotionPath path;
    if (!Reads([&] { path.Deserialize(text); }))
        return;
    const std::wstring written = path.Serialize();
    MotionPath reread;
    reread.Deserialize(written);
    Require(reread.Serialize() == written);
}

std::size_t Count(const TextLayer::TokenList& tokens) {
    std::size_t count = 0;
    for (const TextLayer::Token* t = tokens.First().get(); t; t = t->Next().get())
        ++count;
    return count;
}

// The tokens of a list as a fragment written by an empty layer: every used format goes along.
std::wstring TokensText(const TextLayer::TokenList& tokens) {
    return TextLayer::Create(L"", 1, 1)->SerializeTokens(tokens.First(), nullptr);
}

void TextLayerText(const std::wstring& text) {
    std::shared_ptr<TextLayer> layer;
    if (!Reads([&] { layer = TextLayer::CreateFromXml(text, nullptr); }))
        return;
    ProjectTextureImageCache textures;
    const std::wstring written = layer->Serialize(textures);
    Require(TextLayer::CreateFromXml(written, nullptr)->Serialize(textures) == written);
    // The whole text as a fragment reads back.
    TextLayer::TokenList tokens;
    TextLayer::FormatList formats;
    layer->DeserializeTokens(layer->SerializeTokens(layer->Text().First(), nullptr), tokens, formats);
    Require(Count(tokens) == Count(layer->Text()));
    Require(layer->Clone(kcore::KtID())->Type() == LayerType::TextLayer);
}

void TextTokensText(const std::wstring& text) {
    const auto layer = TextLayer::Create(L"", 1, 1);
    layer->AppendToken(TextLayer::CreateParagraphToken(TextLayer::Left, kcore::KtID()));
    TextLayer::TokenList tokens;
    TextLayer::FormatList formats;
    layer->DeserializeTokens(layer->SerializeTokens(layer->Text().First(), nullptr), tokens, formats);
    const TextLayer::TokenPtr before = tokens.First();
    if (!Reads([&] { layer->DeserializeTokens(text, tokens, formats); })) {
        Require(tokens.First() == before && formats.IsEmpty());
        return;
    }
    const std::wstring written = TokensText(tokens);
    TextLayer::TokenList reread;
    layer->DeserializeTokens(written, reread, formats);
    Require(TokensText(reread) == written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QDomDocument doc;
    xml::ParseDocument(doc, text);
    // The readers compare their tags without regard to case.
    const QString tag = doc.documentElement().tagName().toLower();
    if (tag == QLatin1String("project"))
        ProjectText(text.toStdWString());
    else if (tag == QLatin1String("propertymanager"))
        PropertyManagerText(text.toStdWString());
    else if (tag == QLatin1String("key"))
        KeyText(text.toStdWString());
    else if (tag == QLatin1String("viewerstate"))
        ViewerStateText(doc.documentElement());
    else if (tag == QLatin1String("instance"))
        InstanceText(text.toStdWString());
    else if (tag == QLatin1String("mask"))
        MaskText(text.toStdWString());
    else if (tag == QLatin1String("motionpath"))
        MotionPathText(text.toStdWString());
    else if (tag == QLatin1String("textlayer"))
        TextLayerText(text.toStdWString());
    else if (tag == QLatin1String("texttokens"))
        TextTokensText(text.toStdWString());
    else if (tag == QLatin1String("visualobject"))
        ClipText<VisualObject>(text.toStdWString());
    else if (tag == QLatin1String("audioobject"))
        ClipText<AudioObject>(text.toStdWString());
    else if (tag == QLatin1String("transition"))
        TransitionText(text.toStdWString());
    return 0;
}
