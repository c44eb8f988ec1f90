#include <propertytree/MenuUtilities.h>

#include <project/AbstractPlugin.h>

#include <QAction>
#include <QIcon>
#include <QMenu>

#include <mutex>
#include <optional>

namespace oxel::ui::common {

namespace {

// The four icons are made once and shared by every menu; they go when the application object
// does, before the program's statics, which no pixmap may outlive.
struct MenuIcons {
    QIcon folder{QStringLiteral(":/Icons/16/folder_open.png")};
    QIcon videoEffect{QStringLiteral(":/Icons/16/2d_effect.png")};
    QIcon audioEffect{QStringLiteral(":/Icons/16/audio_effect.png")};
    QIcon transition{QStringLiteral(":/Icons/16/transition.png")};
};

std::optional<MenuIcons>& IconHolder() {
    static std::optional<MenuIcons> icons;
    return icons;
}

const MenuIcons& Icons() {
    std::optional<MenuIcons>& icons = IconHolder();
    if (!icons) {
        icons.emplace();
        qAddPostRoutine([] { IconHolder().reset(); });
    }
    return *icons;
}

const QIcon& KindIcon(int kind) {
    const MenuIcons& icons = Icons();
    switch (kind) {
    case project::AbstractPlugin::TypeVideoEffect:
        return icons.videoEffect;
    case project::AbstractPlugin::TypeAudioEffect:
        return icons.audioEffect;
    default:
        return icons.transition;
    }
}

// Shows an ampersand as itself rather than as a shortcut marker.
QString MenuText(const std::wstring& name) {
    return QString::fromStdWString(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The live plug-in of the first plug-in node below node (depth first); empty when there is none.
project::AbstractPluginPtr FirstPluginBelow(const project::PluginTreeNodePtr& node) {
    for (const project::PluginTreeNodePtr& child : node->ChildNodes()) {
        if (!child)
            continue;
        if (child->Type() == project::AbstractPluginTreeNode::PluginNode) {
            if (auto plugin = std::static_pointer_cast<project::PluginTreePluginNode>(child)->Plugin())
                return plugin;
        } else if (auto plugin = FirstPluginBelow(child)) {
            return plugin;
        }
    }
    return nullptr;
}

} // namespace

void RegisterMenuUtilitiesMetaTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<MenuUtilities::ActionData>("oxel::ui::common::MenuUtilities::ActionData");
    });
}

bool MenuUtilities::AcceptsPluginType(int kind, int filter) {
    switch (kind) {
    case project::AbstractPlugin::TypeVideoEffect:
        return (filter & VideoEffects) != 0;
    case project::AbstractPlugin::TypeAudioEffect:
        return (filter & AudioEffects) != 0;
    case project::AbstractPlugin::TypeVideoTransition:
        return (filter & VideoTransitions) != 0;
    default:
        return false;
    }
}

QMenu* MenuUtilities::CreateNewEffectMenu(const std::shared_ptr<project::AbstractPluginManager>& plugins,
                                          int filter) {
    RegisterMenuUtilitiesMetaTypes();
    auto* menu = new QMenu(QObject::tr("New Effect"));
    if (!plugins || plugins->Plugins().IsEmpty()) {
        QAction* none = menu->addAction(tr("<None>"));
        none->setEnabled(false);
        return menu;
    }
    if (const project::PluginTreeNodePtr root = plugins->PluginCategoryTree())
        AddPluginTreeNode(menu, root, filter);
    return menu;
}

void MenuUtilities::AddPluginTreeNode(QMenu* menu, const project::PluginTreeNodePtr& node, int filter) {
    if (!menu || !node)
        return;
    QMenu* into = menu;
    switch (node->Type()) {
    case project::AbstractPluginTreeNode::CategoryNode: {
        const project::AbstractPluginPtr first = FirstPluginBelow(node);
        if (!first || !AcceptsPluginType(first->Type(), filter))
            return;
        into = menu->addMenu(Icons().folder, MenuText(node->Name()));
        break;
    }
    case project::AbstractPluginTreeNode::PluginNode: {
        const project::AbstractPluginPtr plugin =
            std::static_pointer_cast<project::PluginTreePluginNode>(node)->Plugin();
        if (!plugin || !AcceptsPluginType(plugin->Type(), filter))
            return;
        auto* action = new QAction(KindIcon(plugin->Type()), MenuText(plugin->Name()), menu);
        action->setData(QVariant::fromValue(ActionData{std::int32_t(plugin->Type()), plugin->ID()}));
        menu->addAction(action);
        break;
    }
    default:
        break;
    }
    for (const project::PluginTreeNodePtr& child : node->ChildNodes())
        AddPluginTreeNode(into, child, filter);
}

void MenuUtilities::EnableEffectActions(QMenu* menu, int filter) {
    if (!menu)
        return;
    for (QAction* action : menu->actions()) {
        action->setEnabled(true);
        if (QMenu* submenu = action->menu()) {
            EnableEffectActions(submenu, filter);
        } else if (!action->data().isValid()) {
            action->setEnabled(false);
        } else if (!action->data().canConvert<ActionData>() ||
                   !AcceptsPluginType(action->data().value<ActionData>().kind, filter)) {
            action->setEnabled(false);
        }
    }
}

} // namespace oxel::ui::common
