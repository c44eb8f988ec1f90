/*
 * Groups the builders by preset in stateless classes, so a preset is no more than a set of static
 * functions and no factory object is ever created. Because the functions share one signature,
 * PresetGroupBuilders can hand them out as plain function pointers, and its caller can run them
 * without knowing which class they come from. Control goes from the effect's kind to a list of
 * pointers, then through each pointer with the effect itself.
 */
#pragma once
// The property groups of the twelve preset 3D effects, one factory per preset. Each builder takes
// the effect, reads only its identifier, and returns one group row with its property rows; the
// 3D-effect builder appends a preset's groups in the order its factory lists them.

#include <model/TreeItem.h>

#include <project/Abstract3DEffect.h>

#include <QCoreApplication>

#include <vector>

namespace oxel::ui::composition {

using common::TreeItemPtr;
using Effect3DGroupBuilder = TreeItemPtr (*)(const project::Effect3DPtr& effect);

class MuzzleFlash3DEffectGroupFactory {
    // Gives the class its own static tr(), with the class name as translation context. The same
    // English label in two factories can therefore be translated separately, and renaming a class
    // detaches its labels from their existing translations.
    Q_DECLARE_TR_FUNCTIONS(MuzzleFlash3DEffectGroupFactory)

public:
    // Must stay static and keep exactly this parameter and return type: a non-static member would
    // not convert to Effect3DGroupBuilder.
    static TreeItemPtr CreateAppearanceGroup(const project::Effect3DPtr& effect);
    static TreeItemPtr CreateCoreFlareGroup(const project::Effect3DPtr& effect);
    static TreeItemPtr CreateSideFlaresGroup(const project::Effect3DPtr& effect);
};

class Smoke3DEffectGroupFactory {
    Q_DECLARE_TR_FUNCTIONS(Smoke3DEffectGroupFactory)

public:
    static TreeItemPtr CreateGeneralGroup(const project::Effect3DPtr& effect);
    static TreeItemPtr CreateSmokeGroup(const project::Effect3DPtr& effect);
};

class Bonfire3DEffectGroupFactory {
    Q_DECLARE_TR_FUNCTIONS(Bonfire3DEffectGroupFactory)

public:
    static TreeItemPtr CreateGeneralGroup(const project::Effect3DPtr& effect);
    static TreeItemPtr CreateFireGroup(const project::Effect3DPtr& effect);
    static TreeItemPtr CreateSmokeGroup(const project::Effect3DPtr& effect);
    static TreeItemPtr CreateEmbersGroup(const project::Effect3DPtr& effect);
};

class FlameExplosion3DEffectGroupFactory {
    Q_DECLARE_TR_FUNCTIONS(FlameExplosion3DEffectGroupFactory)

public:
    static TreeItemPtr CreateGeneralGroup(const project::Effect3DPtr& effect);
    static TreeItemPtr CreateFlameExplosionGroup(const project::Effect3DPtr& effect);
};

class SciFiShockwave3DEffectGroupFactory {
    Q_DECLARE_TR_FUNCTIONS(SciFiShockwave3DEffectGroupFactory)

public:
    static TreeItemPtr CreateGeneralGroup(const project::Effect3DPtr& effect);
    static TreeItemPtr CreateBandGroup(const project::Effect3DPtr& effect);
    static TreeItemPtr CreateTrailGroup(const project::Effect3DPtr& effect);
};

// Declares the same three function names as the exploding variant below. The class name alone
// tells them apart, so take care which one is listed for a kind.
class FallingDebris3DEffectGroupFactory {
    Q_DECLARE_TR_FUNCTIONS(FallingDebris3DEffectGroupFactory)

public:
    static TreeItemPtr CreateGeneralGroup(const project::Effect3DPtr& effect);
    static TreeItemPtr CreateDebrisGroup(const project::Effect3DPtr& effect);
    static TreeItemPtr CreateDustGroup(const project::Effect3DPtr& effect);
};

class ExplodingDebris3DEffectGroupFactory {
    Q_DECLARE_TR_FUNCTIONS(ExplodingDebris3DEffectGroupFactory)

public:
    static TreeItemPtr CreateGeneralGroup(const project::Effect3DPtr& effect);
    static TreeItemPtr CreateDebrisGroup(const project::Effect3DPtr& effect);
    static TreeItemPtr CreateDustGroup(const project::Effect3DPtr& effect);
};

class Sparks3DEffectGroupFactory {
    Q_DECLARE_TR_FUNCTIONS(Sparks3DEffectGroupFactory)

public:
    static TreeItemPtr CreateGeneralGroup(const project::Effect3DPtr& effect);
    static TreeItemPtr CreateSparksGroup(const project::Effect3DPtr& effect);
};

// A preset may have a single group; nothing here requires a general group beside it.
class FluffyCloud3DEffectGroupFactory {
    Q_DECLARE_TR_FUNCTIONS(FluffyCloud3DEffectGroupFactory)

public:
    static TreeItemPtr CreateCloudGroup(const project::Effect3DPtr& effect);
};

class StormCloud3DEffectGroupFactory {
    Q_DECLARE_TR_FUNCTIONS(StormCloud3DEffectGroupFactory)

public:
    static TreeItemPtr CreateCloudGroup(const project::Effect3DPtr& effect);
};

class Rain3DEffectGroupFactory {
    Q_DECLARE_TR_FUNCTIONS(Rain3DEffectGroupFactory)

public:
    static TreeItemPtr CreateRainGroup(const project::Effect3DPtr& effect);
};

class MissileSmoke3DEffectGroupFactory {
    Q_DECLARE_TR_FUNCTIONS(MissileSmoke3DEffectGroupFactory)

public:
    static TreeItemPtr CreateGeneralGroup(const project::Effect3DPtr& effect);
    static TreeItemPtr CreateSmokeGroup(const project::Effect3DPtr& effect);
};

// The group builders of the preset whose kind is effectKind, in group order; empty for a kind
// that is no preset.
std::vector<Effect3DGroupBuilder> PresetGroupBuilders(const kcore::KtID& effectKind);

} // namespace oxel::ui::composition
