#pragma once
// The one effect plug-in of the fuzz target and its seeds: a fixed identity and version, a slider,
// a layer picker in a group and a choice, and module bytes that it saves for every instance.

#include <project/AbstractPlugin.h>
#include <project/PluginUITree.h>
#include <project/PropertyManager.h>

#include <map>
#include <memory>
#include <vector>

namespace oxel::project {

class FuzzPlugin final : public AbstractPlugin2D {
public:
    FuzzPlugin() {
        properties_->CreateProperty("radius", 5.0f, PropertyManager::Animatable);
        properties_->CreateProperty("src", KtID(), PropertyManager::StaticSwitch);
        properties_->CreateProperty("mode", 2, PropertyManager::StaticSwitch);
        const PluginUITreeNodePtr group = PluginUINode::CreatePropertyGroup(ui_, L"G");
        ui_->ChildNodes().Append(group);
        group->ChildNodes().Append(
            std::make_shared<PluginUISliderFloat>(group, L"Radius", L"px", "radius", 1, 0.0f, 100.0f, 1));
        group->ChildNodes().Append(std::make_shared<PluginUILayerPicker>(group, L"Source", "src", 2));
        const int modes[] = {0, 1, 2};
        ui_->ChildNodes().Append(
            std::make_shared<PluginUIComboBox>(ui_, L"Mode", "mode", 0, L"A|B|C", modes));
    }

    const KtID& ID() const override { return id_; }
    PluginType Type() const override { return TypeVideoEffect; }
    const std::wstring& Path() const override { return text_; }
    const std::wstring& Name() const override { return name_; }
    const std::wstring& Author() const override { return text_; }
    const std::wstring& Copyright() const override { return text_; }
    const std::wstring& CategoryPath() const override { return text_; }
    const VersionInfo& Version() const override { return version_; }
    int RequiredFeatures() const override { return 0; }
    PropertyManager& Properties() override { return *properties_; }
    const PropertyManager& Properties() const override { return *properties_; }
    const PluginUITreeNodePtr& UI() const override { return ui_; }
    void SetupInstance(AbstractPluginInstance*) override {}
    void ShutdownInstance(AbstractPluginInstance* instance) override { bytes_.erase(instance); }
    // Saves what it was given, else three bytes of its own.
    void SerializeInstanceData(AbstractPluginInstance* instance, void* document, void* parent) override {
        const auto found = bytes_.find(instance);
        std::vector<unsigned char> bytes =
            found != bytes_.end() ? found->second : std::vector<unsigned char>{1, 2, 3};
        instance->SerializeInstanceDataBytes(bytes.data(), int(bytes.size()), document, parent);
    }
    void DeserializeInstanceData(AbstractPluginInstance* instance, unsigned char* bytes,
                                 int length) override {
        bytes_[instance].assign(bytes, bytes + length);
    }
    void NotifyInstanceRestored(AbstractPluginInstance*, const VersionInfo&) const override {}
    void NotifyPropertyChanged(AbstractPluginInstance*, const char*) override {}
    int GetRenderGrowth(EffectInstance*, const tagOxelTexture&, int, int, float, float, bool, int, int* l,
                        int* r, int* t, int* b) override {
        *l = *r = *t = *b = 0;
        return 0;
    }
    int Render(EffectInstance*, glaro::lib::Renderer*, unsigned int, const tagOxelTexture&,
               const tagOxelTexture&, int, int, float, float, bool, float*, float*, float*, float*, float*,
               int, int, int, int, int) override {
        return 0;
    }

private:
    KtID id_ = KtID(std::string("6d1f4a52-0c3e-4b8e-9a55-2f0e7c1d9b30"));
    std::wstring name_ = L"Fuzz Glow";
    std::wstring text_;
    VersionInfo version_{1, 0, 1, 9};
    PropertyManagerPtr properties_ = PropertyManager::Create();
    PluginUITreeNodePtr ui_ = PluginUINode::CreateTreeRoot();
    std::map<const AbstractPluginInstance*, std::vector<unsigned char>> bytes_;
};

} // namespace oxel::project
