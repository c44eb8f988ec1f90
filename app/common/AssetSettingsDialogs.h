#pragma once
// The property windows of the media bin's assets: one per kind (media file, image, plane,
// composite shot). Each is a floating window opened without blocking (open()); it never changes
// the project: when the user confirms, it hands the entered values back as the kind's record
// through SignalFinished, with the identifier of the asset it was opened for, and the receiver
// turns them into an undoable edit. For now each offers the asset's name only and hands back the
// asset's other values as they are (a new plane or composite shot takes the editor sequence's
// frame); the full pages of settings come later behind the same constructors and signals.

#include <common/AssetInfo.h>
#include <common/NamedSettingsWindow.h>
#include <common/OxelDocument.h>

#include <kcore/KtID.h>
#include <project/AbstractAsset.h>
#include <project/CompositionAsset.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/Project.h>
#include <project/SolidAsset.h>

#include <memory>

namespace oxel::ui::common {

// What the four windows share: the name field with OK and Cancel.
class AssetSettingsDialog : public NamedSettingsWindow {
    Q_OBJECT

protected:
    AssetSettingsDialog(const QString& title, const std::wstring& name, QWidget* parent);
};

class MediaSettingsDialog : public AssetSettingsDialog {
    Q_OBJECT

public:
    // status and frameCode: what the bin's worker reported for the asset's last thumbnail.
    MediaSettingsDialog(const project::MediaAssetPtr& asset, const project::ProjectPtr& project,
                        const OxelDocumentPtr& document, int status, int frameCode, QWidget* parent);
    void done(int result) override;

signals:
    void SignalFinished(const kcore::KtID& id, common::MediaAssetInfo info);

private:
    project::MediaAssetPtr m_asset;
};

class ImageSettingsDialog : public AssetSettingsDialog {
    Q_OBJECT

public:
    ImageSettingsDialog(const project::ImageAssetPtr& asset, const project::ProjectPtr& project,
                        const OxelDocumentPtr& document, int status, int frameCode, QWidget* parent);
    void done(int result) override;

signals:
    void SignalFinished(const kcore::KtID& id, common::ImageAssetInfo info);

private:
    project::ImageAssetPtr m_asset;
};

class PlaneSettingsDialog : public AssetSettingsDialog {
    Q_OBJECT

public:
    // plane: null for a new plane.
    PlaneSettingsDialog(const project::ProjectPtr& project, const project::SolidAssetPtr& plane,
                        QWidget* parent);
    void done(int result) override;

signals:
    void SignalFinished(const kcore::KtID& id, common::SolidAssetInfo info);

private:
    kcore::KtID m_id;
    SolidAssetInfo m_info;
};

class CompositionSettingsDialog : public AssetSettingsDialog {
    Q_OBJECT

public:
    // asset: the composite shot edited (editing set), the source that a new composite shot starts
    // from, or null for a new empty one.
    CompositionSettingsDialog(const project::ProjectPtr& project, const project::AssetPtr& asset,
                              bool editing, QWidget* parent);
    void done(int result) override;
    bool IsEditing() const { return m_editing; }

signals:
    void SignalFinished(const kcore::KtID& id, common::CompositionAssetInfo info);

private:
    kcore::KtID m_id;
    bool m_editing;
    CompositionAssetInfo m_info;
};

} // namespace oxel::ui::common
