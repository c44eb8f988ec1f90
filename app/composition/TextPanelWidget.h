#pragma once
// The text panel's content: the character format (family, style, size, leading, tracking, stroke
// width, fill and stroke colour) and the paragraph justification of the text being edited in a
// text layer of the current composite shot. It follows the caret and selection of that text while
// the layer is in its editing mode and changes the selected characters; whenever it shows one
// format, that format and justification become the model's current ones, which new text takes.
// Drags and pipette picks change the characters live without undo; the commit that ends them is
// one "Set Text Format" step.

#include <composition/CompositionModel.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>

#include <kcore/KtID.h>
#include <project/TextLayer.h>

#include <QWidget>

#include <cstdint>
#include <memory>

class QAction;

namespace oxel::project {
class FontCache;
}

namespace oxel::ui::common {
class PropertyContainerWidget;
}

namespace oxel::ui::composition {

class LORVEX_APP_API TextPanelWidget : public QWidget, public common::ModelObserverAdaptor<CompositionModel> {
    Q_OBJECT

public:
    // Which format fields differ across the selected text.
    enum MixedFormatField : int {
        MixedFamily = 1,
        MixedStyle = 2,
        MixedSize = 4,
        MixedFillColor = 8,
        MixedStrokeColor = 16,
        MixedStrokeWidth = 32,
        MixedTracking = 64,
        MixedLeading = 128,
        MixedJustification = 256,
    };

    // panelId is the composite shot the hosting panel remembers.
    explicit TextPanelWidget(const kcore::KtID& panelId, QWidget* parent = nullptr);
    ~TextPanelWidget() override;

    const kcore::KtID& PanelId() const { return m_panelId; }
    // A composite-shot timeline became current: follow its model.
    virtual void SetCompositionModel(const CompositionModelPtr& model);
    // No composite-shot timeline is current.
    virtual void ShowUnavailable();
    // The text layer the panel follows; typed keys go to it only while there is one.
    virtual project::TextLayerPtr CurrentTextLayer() const;

    using common::CommonModel::Observer::OnDataChanged;
    using common::CommonModel::Observer::OnSelectionChanged;
    void OnDataChanged(const common::CommonModel::Notification& n) override;
    void OnSelectionChanged(const common::CommonModel::DataRecord& record) override;

    // Where the panel takes its font families and faces from; the document's font cache when none
    // is set.
    void SetFontCache(const std::shared_ptr<project::FontCache>& cache);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void SlotSetJustification(QAction* action);
    void SlotFontFamilyChanged();
    void SlotSizeActionChanged(QAction* action);
    void SlotTrackingActionChanged(QAction* action);
    void SlotLeadingActionChanged(QAction* action);
    void SlotStrokeActionChanged(QAction* action);
    void SlotControlEditingFinished();
    void SlotLabelScrubberValueChanged(int32_t notifyChangedType);
    void SlotPipetteValueChanged();

private:
    struct Private;
    struct FormatIcons;

    // The constructor's steps, in the order it takes them.
    void BuildJustificationActions();
    void BuildFormatControls();
    static FormatIcons BuildFormatIcons();
    void LayOutPanel(const FormatIcons& icons);
    common::PropertyContainerWidget* BuildCharacterBox(const FormatIcons& icons);
    common::PropertyContainerWidget* BuildParagraphBox();
    void ConnectControls();
    void LinkIconsAndTabOrder(const FormatIcons& icons);
    void WatchControls();

    void DisableControls();
    void EnableControls();
    void ShowFormat(const project::TextLayer::Format& format);
    void ShowJustification(int justification);
    void LoadFontFamilies();
    void LoadFontStyles(const QString& family);
    bool HasFontStyle(const QString& family, const QString& style) const;
    void StoreCurrentFormat();
    bool IsEditing() const;
    void ApplyLive(int field, const QVariant& value, int mode);
    void SetNoColor(bool fill);
    std::shared_ptr<project::FontCache> Fonts() const;
    CompositionModelPtr Shot() const;

    kcore::KtID m_panelId;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::composition
