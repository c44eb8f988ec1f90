#pragma once
// The edits of the asset property dialogs: one command per asset kind whose children each write
// one field that the record changes (a composite shot's new duration or rate also rescales its
// layers and time marks). After redo and after undo the command tells the other screens' models
// of the changed fields. The model pushes one only when the record changes something.

#include <media/MediaModelCmd.h>
#include <settings/LorvexAppApi.h>

#include <model/AssetInfo.h>
#include <model/WindowMessages.h>

#include <project/CompositionAsset.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/SolidAsset.h>

#include <QList>
#include <QVariant>

#include <vector>

namespace oxel::ui::media {

// One field child of an edit: the field and the value it writes.
struct FieldChange {
    common::DataField field;
    QVariant value;
    bool customAspect = false; // a composite shot's custom pixel aspect, which has no field of its own
};

// The base of the four: the changed fields and the after-steps.
class EditAssetCmd : public MediaModelCmd {
public:
    const QList<int>& ChangedFields() const { return m_changed; }

protected:
    // Every field child is checked before the command exists: a field that cannot be read refuses
    // the whole edit.
    EditAssetCmd(const MediaModelPtr& model, const project::AssetPtr& asset, common::DataType type,
                 const std::vector<FieldChange>& changes);
    ~EditAssetCmd() override;
    void AfterRedo() override;
    void AfterUndo() override;
    // Makes the field children in order and fills the changed list.
    void AddFieldChildren(const std::vector<FieldChange>& changes);

    project::AssetPtr m_asset;
    common::DataType m_type;
    QList<int> m_changed;

    // What a kind tells before the instances hear of the change; nothing by default.
    virtual void SendOwnMessages(common::WindowHandle) {}

private:
    void TellOtherScreens();
};

class EditCompositionAssetCmd : public EditAssetCmd {
public:
    // std::domain_error "Unknown comp model id" when a rescale is needed and the composite shot has
    // no model.
    LORVEX_APP_API EditCompositionAssetCmd(const MediaModelPtr& model,
                                           const project::CompositionAssetPtr& composition,
                                           const common::CompositionAssetInfo& info);
    ~EditCompositionAssetCmd() override;

    // The field children the record calls for, in order; the rescaling children go after 2604.
    LORVEX_APP_API static std::vector<FieldChange> Changes(const project::CompositionAsset& composition,
                                                           const common::CompositionAssetInfo& info);

protected:
    void SendOwnMessages(common::WindowHandle window) override;

private:
    void AddRescaleChildren(const project::CompositionAssetPtr& composition, double ratio, int frameCount);
};

class EditSolidAssetCmd : public EditAssetCmd {
public:
    LORVEX_APP_API EditSolidAssetCmd(const MediaModelPtr& model, const project::SolidAssetPtr& plane,
                                     const common::SolidAssetInfo& info);
    ~EditSolidAssetCmd() override;
    static std::vector<FieldChange> Changes(const project::SolidAsset& plane,
                                            const common::SolidAssetInfo& info);
};

class EditImageAssetCmd : public EditAssetCmd {
public:
    LORVEX_APP_API EditImageAssetCmd(const MediaModelPtr& model, const project::ImageAssetPtr& image,
                                     const common::ImageAssetInfo& info);
    ~EditImageAssetCmd() override;
    static std::vector<FieldChange> Changes(const project::ImageAsset& image,
                                            const common::ImageAssetInfo& info);
};

class EditMediaAssetCmd : public EditAssetCmd {
public:
    LORVEX_APP_API EditMediaAssetCmd(const MediaModelPtr& model, const project::MediaAssetPtr& media,
                                     const common::MediaAssetInfo& info);
    LORVEX_APP_API ~EditMediaAssetCmd() override;
    LORVEX_APP_API static std::vector<FieldChange> Changes(const project::MediaAsset& media,
                                                           const common::MediaAssetInfo& info);
};

} // namespace oxel::ui::media
