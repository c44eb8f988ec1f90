#pragma once
// The "New Effect" menu: one submenu per category of the loaded plug-ins and one entry per plug-in,
// limited to the kinds the caller asks for. Choosing an entry does nothing by itself: each entry
// carries the plug-in's kind and identifier as its data, which the menu's owner reads to make the
// effect. One menu built once can serve objects of different kinds: EnableEffectActions enables
// the entries of the kinds that fit the object at hand. GUI thread only.

#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/AbstractPluginManager.h>
#include <project/PluginCategoryTree.h>

#include <QCoreApplication>
#include <QMetaType>

#include <cstdint>
#include <memory>

class QMenu;

namespace oxel::ui::common {

class MenuUtilities {
    Q_DECLARE_TR_FUNCTIONS(MenuUtilities)

public:
    // Bits of a kind filter.
    enum KindFilter : int {
        VideoEffects = 1,
        AudioEffects = 2,
        VideoTransitions = 4,
    };

    struct ActionData {
        std::int32_t kind = 0;
        kcore::KtID pluginId;
    };

    // A new menu without parent, owned by the caller. Without plug-ins it holds only a disabled
    // "<None>".
    LORVEX_APP_API static QMenu*
    CreateNewEffectMenu(const std::shared_ptr<project::AbstractPluginManager>& plugins, int filter);
    // Adds the node and everything below it to the menu. A category is admitted by the kind of the
    // first plug-in found below it, and left out when it holds no live plug-in at all.
    static void AddPluginTreeNode(QMenu* menu, const project::PluginTreeNodePtr& node, int filter);
    // Enables the entries of the kinds the filter admits and disables the others and those without
    // data; submenu entries stay enabled.
    LORVEX_APP_API static void EnableEffectActions(QMenu* menu, int filter);
    static bool AcceptsPluginType(int kind, int filter);
};

// Registers ActionData under "oxel::ui::common::MenuUtilities::ActionData"; later calls do nothing.
void RegisterMenuUtilitiesMetaTypes();

} // namespace oxel::ui::common

Q_DECLARE_METATYPE(oxel::ui::common::MenuUtilities::ActionData)
