#pragma once
// The commands that change a layer of a composite shot as a whole, or the set of layers, assets
// and composite-shot models: the layer's dimensions (with the 3D properties and the layer links
// brought in line in the same step), its place in time, its insertion into this or another shot,
// the insertion of an asset (and of a composite shot's model), and the settings of the camera and
// text layer dialogs. Also the parent-chain test of the set-parent operation.
//
// Every check runs before a command joins the open transaction.

#include <composition/CompositionCommand.h>
#include <settings/LorvexAppApi.h>

#include <model/LayerSettingsInfo.h>

#include <project/AbstractAsset.h>
#include <project/CameraLayer.h>
#include <project/TextLayer.h>

namespace oxel::ui::composition {

// All its work lies in children: on "2D" a layer with video loses the key frames and the value of
// its rotations and its depth (scale Z 100, anchor point and position Z 0, in the static value and
// every key frame); on "3D Unrolled" a composite-shot layer takes back the other layers' effect
// links to it; last the dimensions themselves. A property without a row counts as not visible.
class SetLayerDimensionsCmd : public CompositionCommand {
public:
    LORVEX_APP_API SetLayerDimensionsCmd(const CompositionModelPtr& model, const project::LayerPtr& layer,
                                         int dimensions, QUndoCommand* parent = nullptr);
    ~SetLayerDimensionsCmd() override;

private:
    struct Plan;
    LORVEX_APP_API SetLayerDimensionsCmd(const CompositionModelPtr& model, const Plan& plan,
                                         QUndoCommand* parent);
    static Plan MakePlan(const CompositionModelPtr& model, const project::LayerPtr& layer, int dimensions);
};

// Moves a layer in time, keeping its length.
class OffsetLayerCmd : public CompositionCommand {
public:
    LORVEX_APP_API OffsetLayerCmd(const CompositionModelPtr& model, const project::LayerPtr& layer,
                                  int newStart, int oldStart, QUndoCommand* parent = nullptr);
    ~OffsetLayerCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    void MoveTo(int start);

    project::LayerPtr m_layer;
    int m_newStart;
    int m_oldStart;
};

// Inserts a layer into the composite shot named by its identifier, which need not be the model's
// own; that shot's model hears of it through the main window. An asset layer joins its asset's
// instances. Refused (std::logic_error) when the project holds no such shot or the index is past
// the end of its layers.
class InsertLayerCmdEx : public CompositionCommand {
public:
    LORVEX_APP_API InsertLayerCmdEx(const CompositionModelPtr& model, const project::LayerPtr& layer,
                                    const kcore::KtID& composition, int index,
                                    QUndoCommand* parent = nullptr);
    ~InsertLayerCmdEx() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    project::LayerPtr m_layer;
    kcore::KtID m_composition;
    int m_index;
};

// Makes the model of a composite shot and registers it with the media bin's model.
class InsertCompositionModelCmd : public CompositionCommand {
public:
    LORVEX_APP_API InsertCompositionModelCmd(const CompositionModelPtr& model,
                                             const project::AssetPtr& composition,
                                             QUndoCommand* parent = nullptr);
    ~InsertCompositionModelCmd() override;

    const CompositionModelPtr& CreatedModel() const { return m_created; }

protected:
    void Apply() override;
    void Revert() override;

private:
    CompositionModelPtr m_created;
};

// Whether layer lies on the parent chain that begins at start (start itself included). A chain
// that comes back to a layer it passed answers true, so that no parent joins a loop.
LORVEX_APP_API bool IsInParentChain(const CompositionModelPtr& model, const kcore::KtID& layer,
                                    const kcore::KtID& start);

// Inserts a layer into the model's own composite shot.
class InsertLayerCmd : public CompositionCommand {
public:
    // std::logic_error "null pointer passed to command" or "insertion index out of range".
    LORVEX_APP_API InsertLayerCmd(const CompositionModelPtr& model, const project::LayerPtr& layer,
                                  unsigned index, QUndoCommand* parent = nullptr);
    ~InsertLayerCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    CommonModel::Notification Notice() const;

    project::LayerPtr m_layer;
    unsigned m_index;
};

// Adds an asset to the project's assets and the top bin folder and tells the media bin's model; a
// composite shot gets its own model first (a child command).
class InsertAssetCmd : public CompositionCommand {
public:
    LORVEX_APP_API InsertAssetCmd(const CompositionModelPtr& model, const project::AssetPtr& asset,
                                  QUndoCommand* parent = nullptr);
    ~InsertAssetCmd() override;

protected:
    void Apply() override;
    // std::domain_error "Could not find asset index" when the top bin folder does not list it.
    void Revert() override;

private:
    project::AssetPtr m_asset;
};

// One SetDataCmd child per setting of the dialog that differs from the layer.
class EditCameraLayerCmd : public CompositionCommand {
public:
    LORVEX_APP_API EditCameraLayerCmd(const CompositionModelPtr& model, const project::CameraLayerPtr& layer,
                                      const common::CameraLayerInfo& info);
    LORVEX_APP_API ~EditCameraLayerCmd() override;

private:
    project::CameraLayerPtr m_layer;
};

// A new width moves the right edge, a new height the bottom edge.
class EditTextLayerCmd : public CompositionCommand {
public:
    LORVEX_APP_API EditTextLayerCmd(const CompositionModelPtr& model, const project::TextLayerPtr& layer,
                                    const common::TextLayerInfo& info);
    ~EditTextLayerCmd() override;

private:
    project::TextLayerPtr m_layer;
};

} // namespace oxel::ui::composition
