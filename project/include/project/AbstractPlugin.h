#pragma once
// The document's view of a loaded effect module: the plug-in interfaces that the plug-in host
// implements over its modules, and the instance interface through which host and modules reach
// the document object that carries an applied effect. The document never creates or destroys a
// plug-in; instances hold their plug-in weakly.

#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <project/ProjectApi.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace oxel::glaro::lib {
class Renderer;
}

namespace oxel::project {

class AbstractPluginInstance;
class AbstractPluginUITreeNode;
class EffectInstance;
class PropertyManager;
class Transition;

// The plug-in module interface's texture record, handed to 2D effects unchanged. Its layout is part
// of the module interface: eleven 32-bit words in this order.
struct tagOxelTexture {
    std::uint32_t name = 0;   // GL texture name, 0 for none
    std::uint32_t type = 0;   // pixel type, e.g. 5121 (GL_UNSIGNED_BYTE)
    std::uint32_t format = 0; // pixel format, e.g. 6408 (GL_RGBA)
    std::int32_t width = 0;   // allocated size
    std::int32_t height = 0;
    std::int32_t usedWidth = 0; // the part that holds the picture
    std::int32_t usedHeight = 0;
    float minS = 0.0f; // texture-coordinate range of the used part
    float minT = 0.0f;
    float maxS = 1.0f;
    float maxT = 1.0f;
};
static_assert(sizeof(tagOxelTexture) == 11 * 4, "the module interface expects eleven 32-bit words");

class PROJECT_API AbstractPlugin {
public:
    // Which interface the object also implements; test it before converting the pointer.
    enum PluginType : std::int32_t {
        TypeVideoEffect = 0,     // AbstractPlugin2D
        TypeAudioEffect = 1,     // AbstractPluginAudio
        TypeVideoTransition = 2, // AbstractPluginVideoTransition
        TypeAudioTransition = 3, // AbstractPluginAudioTransition
    };
    // Ordered part by part, major first.
    struct VersionInfo {
        std::uint32_t major = 0;
        std::uint32_t minor = 0;
        std::uint32_t revision = 0;
        std::uint32_t build = 0;
    };

    AbstractPlugin() = default;
    AbstractPlugin(const AbstractPlugin&) {}
    AbstractPlugin& operator=(const AbstractPlugin&) { return *this; }
    virtual ~AbstractPlugin() {}

    virtual const kcore::KtID& ID() const = 0;
    virtual PluginType Type() const = 0;
    virtual const std::wstring& Path() const = 0;
    virtual const std::wstring& Name() const = 0;
    virtual const std::wstring& Author() const = 0;
    virtual const std::wstring& Copyright() const = 0;
    virtual const std::wstring& CategoryPath() const = 0;
    virtual const VersionInfo& Version() const = 0;
    virtual int RequiredFeatures() const = 0;
    // The parameter template: new instances start from a copy of it.
    virtual PropertyManager& Properties() = 0;
    virtual const PropertyManager& Properties() const = 0;
    virtual const std::shared_ptr<AbstractPluginUITreeNode>& UI() const = 0;
    virtual void SetupInstance(AbstractPluginInstance* instance) = 0;
    virtual void ShutdownInstance(AbstractPluginInstance* instance) = 0;
    virtual void SerializeInstanceData(AbstractPluginInstance* instance, void* doc, void* parent) = 0;
    virtual void DeserializeInstanceData(AbstractPluginInstance* instance, unsigned char* bytes,
                                         int length) = 0;
    virtual void NotifyInstanceRestored(AbstractPluginInstance* instance, const VersionInfo& saved) const = 0;
    virtual void NotifyPropertyChanged(AbstractPluginInstance* instance, const char* key) = 0;
};

// A 2D video effect.
class PROJECT_API AbstractPlugin2D : public AbstractPlugin {
public:
    // How far the effect grows the frame: the first two outputs add to the width (the first also
    // moves the origin in x), the last two to the height (the fourth also moves it in y). The
    // result is always 0.
    virtual int GetRenderGrowth(EffectInstance* instance, const tagOxelTexture& texture, int width,
                                int height, float downsample, float pixelAspect, bool flag, int time,
                                int* growLeft, int* growRight, int* growTop, int* growBottom) = 0;
    virtual int Render(EffectInstance* instance, glaro::lib::Renderer* renderer, unsigned int target,
                       const tagOxelTexture& source, const tagOxelTexture& destination, int width, int height,
                       float downsample, float pixelAspect, bool flag, float* matrix0, float* matrix1,
                       float* matrix2, float* matrix3, float* matrix4, int value0, int time, int value2,
                       int value3, int value4) = 0;
};

// What the host and the modules see of a document object that carries an applied effect.
class PROJECT_API AbstractPluginInstance {
public:
    enum InstanceType : std::int32_t { InstanceEffect = 0, InstanceTransition = 1 };
    // The user-interface state of one parameter.
    struct UIState {
        bool visible = true;
    };

    AbstractPluginInstance() = default;
    AbstractPluginInstance(const AbstractPluginInstance&) {}
    AbstractPluginInstance& operator=(const AbstractPluginInstance&) { return *this; }
    virtual ~AbstractPluginInstance() {}

    virtual InstanceType Type() const = 0;
    virtual const kcore::KtID& ID() const = 0;
    virtual const kcore::KtID& PluginID() const = 0;
    virtual std::shared_ptr<AbstractPlugin> Plugin() const = 0;
    virtual PropertyManager& Properties() = 0;
    virtual const PropertyManager& Properties() const = 0;
    virtual const UIState& PropertyUIState(const char* key) const = 0;
    virtual void SetPropertyUIState(const char* key, const UIState& state) = 0;
    virtual void NotifyPropertyChanged(const char* key) = 0;
    virtual void* InstanceData() const = 0;
    virtual void SetInstanceData(void* data) = 0;
    virtual void* HostInstanceData() const = 0;
    virtual void SetHostInstanceData(void* data) = 0;
    virtual std::wstring Serialize() const = 0;
    virtual void SerializeInstanceDataBytes(unsigned char* bytes, int length, void* doc, void* parent) = 0;
};

// One node of a plug-in's parameter UI tree: a group, or a control bound to a property key.
class PROJECT_API AbstractPluginUITreeNode {
public:
    enum NodeType : std::int32_t {
        Root = 0,
        PropertyGroup = 1,
        SliderInt = 2,
        SliderFloat = 3,
        CheckBox = 4,
        ComboBox = 5,
        Point = 6,
        Angle = 7,
        ColorPicker = 8,
        LayerPicker = 9, // its property holds the KtID of a layer
        ColorWheels = 10,
        Histogram = 11,
    };
    using NodeList = kcore::KtList<std::shared_ptr<AbstractPluginUITreeNode>, std::vector>;

    AbstractPluginUITreeNode() = default;
    AbstractPluginUITreeNode(const AbstractPluginUITreeNode&) {}
    AbstractPluginUITreeNode& operator=(const AbstractPluginUITreeNode&) { return *this; }
    virtual ~AbstractPluginUITreeNode() {}

    virtual NodeType Type() const = 0;
    virtual const std::wstring& Name() const = 0;
    virtual std::shared_ptr<AbstractPluginUITreeNode> ParentNode() const = 0;
    virtual NodeList& ChildNodes() = 0;
    virtual const NodeList& ChildNodes() const = 0;
    virtual const char* PropertyManagerName() const = 0;
    virtual int Options() const = 0;
};

} // namespace oxel::project
