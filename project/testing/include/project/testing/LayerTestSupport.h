/*
 * Builds small layer models in memory and reports what happens to them as plain values and text
 * that a test can compare. LayerFixture owns the project, its composition, an empty plug-in
 * manager, a texture cache and an effect factory; a test adds layers and fake assets to it and
 * appends plug-ins to the manager. FakeEffect and FakeEffectFactory form a pair: the effect writes
 * its IDs as XML attributes and the factory reads the same ones back. FakePlugin and ProbeLayer
 * return values the test has set and record the arguments or times they were asked for.
 */
#pragma once
// Doubles and fixtures shared by the layer-model suites: a project holding one composition, assets
// answering the interface from plain fields, effect plug-ins with layer pickers and render growth,
// and a 3D effect with one layer reference and its factory.

#include <project/testing/ThrownMessage.h>

#include <project/Abstract3DEffect.h>
#include <project/Abstract3DEffectFactory.h>
#include <project/AbstractLayer.h>
#include <project/AbstractPlugin.h>
#include <project/AbstractPluginManager.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/Exceptions.h>
#include <project/Project.h>
#include <project/PropertyManager.h>
#include <project/XmlHelpers.h>

#include <gtest/gtest.h>

#include <QDomDocument>

#include <boost/lexical_cast/bad_lexical_cast.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace layertest {

using namespace oxel::project;
using kcore::KtID;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;

inline void ExpectMatrixNear(const KtMatrix44_32f& actual, const KtMatrix44_32f& expected,
                             float tolerance = 1e-4f) {
    // EXPECT_NEAR does not stop the test, so one call reports each of the 16 elements that is off,
    // with its index.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

inline KtMatrix44_32f T(float x, float y, float z) {
    return KtMatrix44_32f::Translation(x, y, z);
}
inline KtMatrix44_32f S(float x, float y, float z) {
    return KtMatrix44_32f::Scaling(x, y, z);
}
// The rotation the layers build for an angle property of the given degrees: the angle negated.
inline KtMatrix44_32f RzDeg(float degrees) {
    // The factor turns degrees into radians: RzDeg(90) rotates by -90 * 0.017453292, about
    // -1.5708, around the z axis.
    return KtMatrix44_32f().Rotate(0, 0, 1, -degrees * 0.017453292f);
}
// Same sign and unit as RzDeg, around the x axis.
inline KtMatrix44_32f RxDeg(float degrees) {
    return KtMatrix44_32f().Rotate(1, 0, 0, -degrees * 0.017453292f);
}

// The ProjectException a call throws, as "code detail", or a note that it threw something else.
template <typename Fn> std::string ProjectError(Fn&& fn) {
    // Handlers are tried in order, so the one that keeps the code and detail stands before the
    // general one. A ProjectException with code 5 and detail "x" gives "5 x". Something thrown
    // that is not a std::exception or a ProjectException passes through to the caller.
    try {
        fn();
    } catch (const ProjectException& e) {
        return std::to_string(e.Code()) + " " + e.Detail();
    } catch (const std::exception& e) {
        return std::string("other: ") + e.what();
    }
    return "<no exception>";
}

// What a reader threw, as one text: "code detail" for ProjectException, "newer" for a version
// refusal, "bad_lexical_cast" for a flag text that is not "0" or "1", and what() for the rest.
inline std::string ReadFailure(const std::function<void()>& read) {
    // The general handler must stay last: bad_lexical_cast is itself a std::exception and would
    // otherwise be reported by its what() text. Unlike ProjectError, the general case has no
    // "other: " prefix, so the two results are not interchangeable in a comparison.
    try {
        read();
    } catch (const ProjectException& e) {
        return std::to_string(e.Code()) + " " + e.Detail();
    } catch (const boost::bad_lexical_cast&) {
        return "bad_lexical_cast";
    } catch (const InvalidProjectVersionException&) {
        return "newer";
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no exception>";
}

// Lists direct children in document order and skips text and comments: for a root holding b and c,
// where c holds d, the result is b, c. An element without child elements, or a null element, gives
// an empty list.
inline std::vector<std::string> ChildTags(const QDomElement& element) {
    std::vector<std::string> tags;
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        tags.push_back(e.tagName().toStdString());
    return tags;
}

// The caller supplies the document because the returned element is a handle into it: a change made
// through the element shows up in a later Text(doc).
inline QDomElement Root(QDomDocument& doc, const std::wstring& text) {
    xml::ParseDocument(doc, QString::fromStdWString(text));
    return doc.documentElement();
}

inline std::wstring Text(const QDomDocument& doc) {
    return xml::DocumentText(doc).toStdWString();
}

// An asset of any kind answering the interface from plain fields.
class FakeAsset : public AbstractAsset {
public:
    // Each fake gets a newly generated ID, so several of them can be told apart within one project
    // although they share a name.
    FakeAsset(AssetType type, int width, int height, bool video = true, bool audio = false)
        : video_(video), audio_(audio), type_(type), width_(width), height_(height) {
        common_.id = KtID::Generate();
        common_.name = L"fake asset";
    }

    // Public and not const, so a test can switch video, audio or offline on an asset that is
    // already in the project and see how its layers react.
    bool video_;
    bool audio_;
    bool offline_ = false;

    // Cloning and serializing are stubs: a copy is null, the text is empty and Deserialize leaves
    // the fields as they are. A test that copies or saves the project's assets needs another asset
    // type.
    AssetPtr Clone() const override { return nullptr; }
    AssetType Type() const override { return type_; }
    bool HasAudio() const override { return audio_; }
    bool HasVideo() const override { return video_; }
    bool IsOffline() const override { return offline_; }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    std::wstring Serialize(const ProjectTextureImageCache&) const override { return {}; }
    void Deserialize(const std::wstring&, const std::shared_ptr<AbstractPluginManager>&,
                     const Abstract3DEffectFactory&, ProjectTextureImageCache&) override {}

private:
    void Serialize(void*, void*, const ProjectTextureImageCache&) const override {}
    Common& CommonFields() override { return common_; }
    const Common& CommonFields() const override { return common_; }

    Common common_;
    AssetType type_;
    int width_, height_;
};

// A parameter UI node; a layer picker when built with a key.
class FakeNode : public AbstractPluginUITreeNode {
public:
    // The type alone decides what the node is; the key is just the name of the property it edits.
    // A slider can have a key too, as "amount" in FakePlugin does.
    FakeNode(NodeType type, std::string key = {}) : type_(type), key_(std::move(key)) {}
    NodeType Type() const override { return type_; }
    const std::wstring& Name() const override { return name_; }
    // Nodes know their children but not their parent, so code under test can walk this tree
    // downwards but not up.
    std::shared_ptr<AbstractPluginUITreeNode> ParentNode() const override { return nullptr; }
    NodeList& ChildNodes() override { return children_; }
    const NodeList& ChildNodes() const override { return children_; }
    // A node without a key, such as the root or a group, reports null and not an empty string. The
    // returned pointer refers to key_, so it is valid no longer than the node.
    const char* PropertyManagerName() const override { return key_.empty() ? nullptr : key_.c_str(); }
    int Options() const override { return 0; }

private:
    NodeType type_;
    std::string key_;
    std::wstring name_;
    NodeList children_;
};

// A video effect whose layer pickers and render growth are set by the test.
class FakePlugin : public AbstractPlugin2D {
public:
    // Builds a root with one group, which holds the "amount" slider followed by one picker per key
    // in the order given. With the keys "a" and "b" the group has three children: amount, a, b.
    explicit FakePlugin(PluginType type = TypeVideoEffect, std::vector<std::string> layerPickers = {})
        : id_(KtID::Generate()), type_(type), properties_(PropertyManager::Create()) {
        auto root = std::make_shared<FakeNode>(AbstractPluginUITreeNode::Root);
        auto group = std::make_shared<FakeNode>(AbstractPluginUITreeNode::PropertyGroup);
        root->ChildNodes().Append(group);
        // The property and its node must use the same key, since the node refers to its property
        // by name alone.
        properties_->CreateProperty("amount", 1.0f, PropertyManager::Animatable);
        group->ChildNodes().Append(
            std::make_shared<FakeNode>(AbstractPluginUITreeNode::SliderFloat, "amount"));
        for (const std::string& key : layerPickers) {
            // A picker's value is a layer ID that starts as a default KtID, and the property is a
            // static switch where "amount" is animatable.
            properties_->CreateProperty(key.c_str(), KtID(), PropertyManager::StaticSwitch);
            group->ChildNodes().Append(
                std::make_shared<FakeNode>(AbstractPluginUITreeNode::LayerPicker, key));
        }
        ui_ = root;
    }

    // Handed out unchanged through g1 to g4, in index order, on each GetRenderGrowth call. The
    // test may alter the numbers between calls.
    int growth[4] = {0, 0, 0, 0};
    // What each GetRenderGrowth call saw: width, height and the texture's allocated and used sizes.
    struct Call {
        int width, height, textureWidth, textureHeight, usedWidth, usedHeight;
        float aspect;
        int time;
    };
    std::vector<Call> calls;

    const KtID& ID() const override { return id_; }
    PluginType Type() const override { return type_; }
    const std::wstring& Path() const override { return text_; }
    const std::wstring& Name() const override { return name_; }
    const std::wstring& Author() const override { return text_; }
    const std::wstring& Copyright() const override { return text_; }
    const std::wstring& CategoryPath() const override { return text_; }
    const VersionInfo& Version() const override { return version_; }
    int RequiredFeatures() const override { return 0; }
    PropertyManager& Properties() override { return *properties_; }
    const PropertyManager& Properties() const override { return *properties_; }
    const std::shared_ptr<AbstractPluginUITreeNode>& UI() const override { return ui_; }
    void SetupInstance(AbstractPluginInstance*) override {}
    void ShutdownInstance(AbstractPluginInstance*) override {}
    void SerializeInstanceData(AbstractPluginInstance*, void*, void*) override {}
    void DeserializeInstanceData(AbstractPluginInstance*, unsigned char*, int) override {}
    void NotifyInstanceRestored(AbstractPluginInstance*, const VersionInfo&) const override {}
    void NotifyPropertyChanged(AbstractPluginInstance*, const char*) override {}
    int GetRenderGrowth(EffectInstance*, const tagOxelTexture& texture, int width, int height, float,
                        float aspect, bool, int time, int* g1, int* g2, int* g3, int* g4) override {
        // The allocated size and the used size are kept apart: a 100 x 50 image in a 128 x 64
        // texture is logged with textureWidth 128, textureHeight 64, usedWidth 100 and usedHeight
        // 50. The unnamed float before aspect and the bool after it are not recorded. The vector
        // has no lock, so calls must not come from two threads at once.
        calls.push_back({width, height, texture.allocatedWidth, texture.allocatedHeight, texture.width,
                         texture.height, aspect, time});
        *g1 = growth[0];
        *g2 = growth[1];
        *g3 = growth[2];
        *g4 = growth[3];
        return 0;
    }
    int Render(EffectInstance*, PluginRenderHandle*, unsigned, const tagOxelTexture&, const tagOxelTexture&,
               int, int, float, float, bool, float*, float*, float*, float*, float*, int, int, int, int,
               int) override {
        // Draws nothing and does not log the call; the target texture stays as it was.
        return 0;
    }

private:
    KtID id_;
    PluginType type_;
    PropertyManagerPtr properties_;
    std::shared_ptr<AbstractPluginUITreeNode> ui_;
    std::wstring name_ = L"Fake Blur";
    std::wstring text_;
    VersionInfo version_;
};

class FakePluginManager : public AbstractPluginManager {
public:
    // The manager does not keep a project: SetCurrentProject is ignored and this stays null, so
    // code under test has to be given its project as an argument.
    ProjectPtr CurrentProject() const override { return nullptr; }
    void SetCurrentProject(const ProjectPtr&) override {}
    const kcore::KtList<std::shared_ptr<AbstractPlugin>>& Plugins() const override { return plugins; }
    // A linear search that returns the first match, or null for an ID that was not appended, which
    // is how a test can act out a plug-in that is not installed.
    std::shared_ptr<AbstractPlugin> PluginByID(const KtID& id) const override {
        for (const auto& plugin : plugins)
            if (plugin->ID() == id)
                return plugin;
        return nullptr;
    }
    std::shared_ptr<AbstractPluginTreeNode> PluginCategoryTree() const override { return nullptr; }

    // Tests append to this list directly; it starts empty.
    kcore::KtList<std::shared_ptr<AbstractPlugin>> plugins;
};

// A 3D effect with one layer reference ("Ref") that uses the ancestor walk for its query.
class FakeEffect : public Abstract3DEffect {
public:
    FakeEffect() : id_(KtID::Generate()), properties_(PropertyManager::Create()) {}

    KtID reference;

    // The copy keeps the parent layer and the reference but has the new ID its constructor
    // generated, so original and copy can stand side by side. Values set in properties_ are not
    // carried over.
    Effect3DPtr Clone() const override {
        auto copy = std::make_shared<FakeEffect>();
        copy->parent_ = parent_;
        copy->reference = reference;
        return copy;
    }
    const KtID& ID() const override { return id_; }
    const KtID& EffectID() const override { return kind_; }
    const KtID& ParentLayerID() const override { return parent_; }
    void SetParentLayerID(const KtID& layer) override { parent_ = layer; }
    void ClearParentLayerID() override { parent_ = KtID(); }
    void GetParticleLayers(const ProjectPtr&, const CompositionAssetPtr&,
                           const std::shared_ptr<Effect3DLayer>&, int, int, int,
                           std::vector<ParticleLayerPtr>&) override {}
    void GetParticleLayers(const ProjectPtr&, const CompositionAssetPtr&,
                           const std::shared_ptr<Effect3DLayer>&, int,
                           std::vector<ParticleLayerPtr>&) override {}
    void DataChanged() override {}
    PropertyManager& Animation() override { return *properties_; }
    const PropertyManager& Animation() const override { return *properties_; }
    std::wstring Serialize(const ProjectTextureImageCache&) const override { return {}; }

    // Reports one object, the effect itself under its own ID, with the single name "Ref". The
    // value behind that name is the reference field, not an entry in properties_.
    ObjectPropertyLists LayerReferencePropertyNames() override { return {{id_, {"Ref"}}}; }
    void ChangeLayerReferences(const LayerRedirectionMap& map) override {
        // One lookup, not a chain: with a map of A to B and B to C, a reference to A becomes B and
        // stays there. A reference the map does not hold is left alone.
        const auto found = map.find(reference.ToStdString());
        if (found != map.end())
            reference = KtID(found->second);
    }
    void ClearInvalidLayerReferences(const LayerValidSet& valid) override {
        // The set holds the IDs that may still be referred to, as text; a reference outside it is
        // reset to a default KtID.
        if (!valid.count(reference.ToStdString()))
            reference = KtID();
    }
    bool IsLayerReferenced(const CompositionAssetPtr& composition, const KtID& layer) const override {
        // Tested first, since an unset reference would otherwise equal a null layer ID and count
        // as a use of it. After that a direct match answers without the ancestor walk.
        if (reference.IsNull())
            return false;
        return reference == layer || IsAncestorOfReferencedLayer(composition, reference, layer);
    }
    // Runs the ancestor walk for IDs the test chooses, whatever the reference field holds.
    bool AncestorQuery(const CompositionAssetPtr& composition, const KtID& referenced,
                       const KtID& candidate) const {
        return IsAncestorOfReferencedLayer(composition, referenced, candidate);
    }

    // Lets the factory replace the generated ID with the saved one, so an effect keeps its
    // identity through a save and a load.
    void SetID(const KtID& id) { id_ = id; }

private:
    void Serialize(void* doc, void* parent, const ProjectTextureImageCache&) const override {
        // The pointers are untyped, so the caller must pass a QDomDocument and a QDomElement; the
        // casts check nothing. The tag and the three attribute names have to match what
        // FakeEffectFactory reads.
        QDomElement element = static_cast<QDomDocument*>(doc)->createElement(QStringLiteral("FakeEffect"));
        element.setAttribute(QStringLiteral("ID"), QString::fromStdString(id_.ToStdString()));
        element.setAttribute(QStringLiteral("ParentLayerID"), QString::fromStdString(parent_.ToStdString()));
        element.setAttribute(QStringLiteral("Ref"), QString::fromStdString(reference.ToStdString()));
        static_cast<QDomElement*>(parent)->appendChild(element);
    }

    KtID id_;
    KtID kind_;
    KtID parent_;
    PropertyManagerPtr properties_;
};

// Makes a FakeEffect from "Effect" holding "FakeEffect"; empty for anything else.
class FakeEffectFactory : public Abstract3DEffectFactory {
public:
    Effect3DPtr CreateFromXml(void* elementPointer, ProjectTextureImageCache&) const override {
        // The pointer must be to a QDomElement, as the cast cannot verify it.
        const QDomElement& element = *static_cast<QDomElement*>(elementPointer);
        if (element.tagName() != QLatin1String("Effect"))
            return nullptr;
        // Just the first child element counts: an Effect whose first child is something else gives
        // null even if a FakeEffect follows. An Effect without children yields a null element,
        // whose tag name is empty, so it gives null as well.
        const QDomElement child = element.firstChildElement();
        if (child.tagName() != QLatin1String("FakeEffect"))
            return nullptr;
        auto effect = std::make_shared<FakeEffect>();
        effect->SetID(KtID(child.attribute(QStringLiteral("ID")).toStdString()));
        effect->SetParentLayerID(KtID(child.attribute(QStringLiteral("ParentLayerID")).toStdString()));
        effect->reference = KtID(child.attribute(QStringLiteral("Ref")).toStdString());
        return effect;
    }
};

// A layer kind whose own matrices are fixed by the test, recording the times it is evaluated at.
class ProbeLayer : public AbstractLayer {
public:
    explicit ProbeLayer(const std::wstring& name = L"probe") : AbstractLayer(name) {}

    // Written out because a std::mutex cannot be copied, which would delete the implicit copy
    // constructor. The mutex and times are left out on purpose of the list, so a copy starts with
    // an empty record of its own. A new field that copies should share must be added here.
    ProbeLayer(const ProbeLayer& other)
        : AbstractLayer(other), transformation(other.transformation), origin(other.origin),
          alignment(other.alignment) {}

    KtMatrix44_32f transformation, origin, alignment;
    // Mutable because the const TransformationAtTime records into times, and locked because layers
    // may be evaluated from several threads. A test that reads times while evaluation is still
    // running must take this mutex too.
    mutable std::mutex timesMutex;
    mutable std::vector<int> times;

    using AbstractLayer::Deserialize;
    using AbstractLayer::SetID;

    // Clone and Keep both go through the copy constructor and differ in the base-class step that
    // follows it. The ID passed to Clone is not used.
    LayerPtr Clone(const KtID&) const override {
        auto copy = std::make_shared<ProbeLayer>(*this);
        copy->BecomeIndependentCopy();
        return copy;
    }
    LayerPtr Keep(EffectCopy) const override {
        auto copy = std::make_shared<ProbeLayer>(*this);
        copy->BecomeKeptCopy();
        return copy;
    }
    LayerType Type() const override { return LayerType::PointLayer; }
    bool HasAudio() const override { return false; }
    bool HasVideo() const override { return false; }
    LayerDimensions Dimensions() const override { return LayerDimensions::Dimensions2D; }
    void SetDimensions(LayerDimensions) override {}
    KtMatrix44_32f TransformationAtTime(int time, const ProjectPtr&, bool) const override {
        // Times are logged in call order with repeats kept, so a test can count evaluations.
        // OriginAtTime and AlignToMotion do not log.
        std::lock_guard lock(timesMutex);
        times.push_back(time);
        return transformation;
    }
    KtMatrix44_32f OriginAtTime(int, const ProjectPtr&) const override { return origin; }
    std::wstring Serialize(const ProjectTextureImageCache& cache) const override {
        return StandaloneText(cache);
    }
    KtMatrix44_32f AlignToMotion(const KtMatrix44_32f&, int, const ProjectPtr&, bool) const override {
        return alignment;
    }
    // Writes only the "LayerBase" element, into a "Probe" element.
    void Serialize(void* doc, void* parent, const ProjectTextureImageCache& cache) const override {
        QDomElement element = static_cast<QDomDocument*>(doc)->createElement(QStringLiteral("Probe"));
        static_cast<QDomNode*>(parent)->appendChild(element);
        // The base class gets the address of the local handle. QDom handles share their node, so
        // what it adds lands inside the Probe element already attached to the parent.
        AbstractLayer::Serialize(doc, &element, cache);
    }
};

// A project holding one composition of 100 frames at 25 frames per second (40 ms a frame).
class LayerFixture : public testing::Test {
protected:
    // Google Test makes a new fixture object for each test, so the project and composition are not
    // shared between tests. At 40 ms a frame, frame 10 starts at 400 ms.
    LayerFixture() : project(std::make_shared<Project>()) {
        composition = CompositionAsset::Create(L"Comp", AudioVideoSettings::Preset_None, 100);
        composition->Settings().SetFrameRate(25.0);
        project->Assets().AddAsset(composition);
    }

    // Links both ways: the composition receives the layer, and the layer is told its composition.
    // The pointer comes back with its own type, so a test can create, add and keep a ProbeLayer in
    // one expression without a cast.
    template <typename LayerPointer> LayerPointer Add(LayerPointer layer) {
        composition->AddLayer(layer);
        layer->SetParentComposition(composition);
        return layer;
    }

    // Returns the fake itself, so the test can take its generated ID for a layer or change its
    // flags later.
    std::shared_ptr<FakeAsset> AddAsset(AssetType type, int width, int height, bool video = true,
                                        bool audio = false) {
        auto asset = std::make_shared<FakeAsset>(type, width, height, video, audio);
        project->Assets().AddAsset(asset);
        return asset;
    }

    ProjectPtr project;
    CompositionAssetPtr composition;
    ProjectTextureImageCache textureCache;
    FakeEffectFactory effectFactory;
    std::shared_ptr<FakePluginManager> plugins = std::make_shared<FakePluginManager>();
};

} // namespace layertest
