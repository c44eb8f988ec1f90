#pragma once
// The "IMAGE PROPERTIES" window of a still image of the media bin: its resolution, bit depth and
// file size, its name and an override of its pixel aspect ratio; for a missing or unreadable file
// only the name and, when missing, a relink. It never changes the project: accepting hands the
// values back as an ImageAssetInfo through SignalFinished, after the window has closed. It deletes
// itself when closed.

#include <common/document/OxelDocument.h>
#include <kit/FloatingWindow.h>
#include <model/AssetInfo.h>
#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/ImageAsset.h>
#include <project/Project.h>

#include <memory>

namespace oxel::ui::common {

class Button;
class CheckBox;
class ComboBox;
class Label;
class LineEdit;

class LORVEX_APP_API ImageSettingsDialog : public FloatingWindow {
    Q_OBJECT

public:
    // loadStatus and loadProblem: the two codes of the media bin's last load of the image (0 and 0
    // when the caller has none). The full form needs a load status of 0 or 10 and no problem; the
    // file's own status only chooses the relink form's message.
    ImageSettingsDialog(const project::ImageAssetPtr& asset, const project::ProjectPtr& project,
                        const OxelDocumentPtr& document, int loadStatus, int loadProblem, QWidget* parent);
    ~ImageSettingsDialog() override;

    void done(int result) override;

    bool IsRelinkForm() const;
    LineEdit* NameField() const;
    LineEdit* PathEdit() const;
    Button* OkButton() const;
    // Null in the full form.
    Button* RelinkButton() const;
    // The relink form's message; null in the full form.
    Label* MessageLabel() const;
    // Null in the relink form; the file size is null too when the file is not there.
    ComboBox* AspectList() const;
    CheckBox* AspectFromFile() const;
    Label* ResolutionLabel() const;
    Label* BitDepthLabel() const;
    Label* FileSizeLabel() const;

signals:
    void SignalFinished(const kcore::KtID& id, common::ImageAssetInfo info);

public slots:
    void SlotAspectRatioChanged(int index);
    void SlotAspectRatioCheckBoxChanged(int state);
    void SlotRelinkAsset();

private:
    void BuildFullForm();
    void ApplyAspectRatio(bool override);

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
