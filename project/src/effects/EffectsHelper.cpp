#include <project/EffectsHelper.h>

#include <project/AbstractPluginManager.h>
#include <project/PropertyManager.h>
#include <project/XmlHelpers.h>

#include <unordered_map>

namespace oxel::project {

namespace {

using Node = AbstractPluginUITreeNode;

bool IsControl(Node::NodeType type) {
    return type >= Node::SliderInt && type <= Node::LayerPicker;
}

void CollectUIState(const Node& node, PluginUIStateMap& states) {
    if (IsControl(node.Type()) && node.PropertyManagerName())
        states.emplace(node.PropertyManagerName(),
                       AbstractPluginInstance::UIState{(node.Options() & Node::OptionHidden) == 0});
    for (const PluginUITreeNodePtr& child : node.ChildNodes())
        if (child)
            CollectUIState(*child, states);
}

} // namespace

PluginUIStateMap EffectsHelper::CreateUIState(const std::shared_ptr<AbstractPlugin>& plugin) {
    PluginUIStateMap states;
    if (plugin->UI())
        CollectUIState(*plugin->UI(), states);
    return states;
}

void EffectsHelper::SerializeUIState(QDomDocument* document, QDomElement* parent,
                                     const PluginUIStateMap& states) {
    QDomElement list = document->createElement(QStringLiteral("UIState"));
    parent->appendChild(list);
    for (const auto& [key, state] : states) {
        QDomElement property = document->createElement(QStringLiteral("Property"));
        property.setAttribute(QStringLiteral("name"), QString::fromStdString(key));
        property.setAttribute(QStringLiteral("vis"), QString::number(state.visible ? 1 : 0));
        list.appendChild(property);
    }
}

void EffectsHelper::SynchronizeUIState(const QDomElement* element, PluginUIStateMap& states) {
    const QDomElement list = element->firstChildElement(QStringLiteral("UIState"));
    if (list.isNull())
        return;
    std::unordered_map<std::string, bool> stored;
    for (QDomElement property = list.firstChildElement(QStringLiteral("Property")); !property.isNull();
         property = property.nextSiblingElement(QStringLiteral("Property"))) {
        const std::string name = property.attribute(QStringLiteral("name")).toStdString();
        stored[name] = xml::ParseInt(property.attribute(QStringLiteral("vis"), QStringLiteral("1"))) != 0;
    }
    for (auto& [key, state] : states) {
        const auto found = stored.find(key);
        if (found != stored.end())
            state.visible = found->second;
    }
}

void EffectsHelper::SynchronizeSourceWithDest(PropertyManager& source, const PropertyManager& dest) {
    for (const std::string& name : source.PropertyNames()) {
        if (!dest.HasProperty(name.c_str()))
            continue;
        source.SetStaticValue(name.c_str(), dest.StaticValue(name.c_str()));
        source.SetKeyFrames(name.c_str(), dest.KeyFrames(name.c_str()));
    }
}

int EffectsHelper::ComparePluginVersions(const AbstractPlugin::VersionInfo& lhs,
                                         const AbstractPlugin::VersionInfo& rhs) {
    const std::uint32_t left[] = {lhs.major, lhs.minor, lhs.revision, lhs.build};
    const std::uint32_t right[] = {rhs.major, rhs.minor, rhs.revision, rhs.build};
    for (int i = 0; i < 4; ++i)
        if (left[i] != right[i])
            return left[i] > right[i] ? 1 : -1;
    return 0;
}

void EffectsHelper::SerializeEffects(QDomDocument* document, QDomElement* parent,
                                     const EffectInstanceList& effects) {
    QDomElement list = document->createElement(QStringLiteral("Effects"));
    parent->appendChild(list);
    QDomNode listNode = list;
    for (const EffectInstancePtr& effect : effects)
        effect->Serialize(document, &listNode);
}

void EffectsHelper::DeserializeEffects(const QDomElement* element, EffectInstanceList& effects,
                                       const std::shared_ptr<AbstractPluginManager>& pluginManager) {
    effects.Clear();
    if (!pluginManager)
        return;
    const QDomElement list = element->firstChildElement(QStringLiteral("Effects"));
    if (list.isNull())
        return;
    for (QDomElement instance = list.firstChildElement(QStringLiteral("Instance")); !instance.isNull();
         instance = instance.nextSiblingElement(QStringLiteral("Instance"))) {
        kcore::KtID pluginId;
        xml::ReadIDElement(instance, QStringLiteral("PluginID"), pluginId);
        const std::shared_ptr<AbstractPlugin> plugin = pluginManager->PluginByID(pluginId);
        if (!plugin) {
            std::wstring name;
            xml::ReadStringElement(instance, QStringLiteral("PluginName"), name);
            throw MissingPluginException(name);
        }
        effects.Append(EffectInstancePtr(new EffectInstance(plugin, &instance)));
    }
}

namespace xml {

void AppendVersionInfoElement(QDomDocument& document, QDomNode& parent, const QString& name,
                              const AbstractPlugin::VersionInfo& version) {
    QDomElement element = document.createElement(name);
    element.setAttribute(QStringLiteral("Ma"), QString::number(version.major));
    element.setAttribute(QStringLiteral("Mi"), QString::number(version.minor));
    element.setAttribute(QStringLiteral("Re"), QString::number(version.revision));
    element.setAttribute(QStringLiteral("Bu"), QString::number(version.build));
    parent.appendChild(element);
}

void ReadVersionInfoElement(const QDomElement& parent, const QString& name,
                            AbstractPlugin::VersionInfo& out) {
    const QDomElement element = RequiredChild(parent, name);
    AbstractPlugin::VersionInfo read;
    std::uint32_t* parts[] = {&read.major, &read.minor, &read.revision, &read.build};
    const char* attributes[] = {"Ma", "Mi", "Re", "Bu"};
    for (int i = 0; i < 4; ++i) {
        const QString attribute = QString::fromLatin1(attributes[i]);
        CheckAttribute(element, attribute);
        *parts[i] = ParseUInt(element.attribute(attribute));
    }
    out = read;
}

} // namespace xml

} // namespace oxel::project
