#pragma once
// A whole colour: a pipette, in the property panels the red, green and blue numbers, and a swatch
// that opens the colour dialog. The value is the document's float colour, kept exactly: only a
// channel the user edits changes, and the clamped Qt colour serves the swatch and the dialog.

#include <kit/AbstractControl.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtColor.h>

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace oxel::ui::common {

class ColorBlockWidget;
class LabelScrubber;
class PipetteButton;

class LORVEX_APP_API ColorControlWidget : public QWidget, public AbstractControl {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::common::AbstractControl)

public:
    // Tree mode 1001 gives the full layout with numbers, any other the compact one. The depth is
    // only stored: the numbers start in the 8-bit display.
    ColorControlWidget(int treeMode, int colorDepth, QWidget* parent = nullptr);
    ~ColorControlWidget() override;

    using AbstractControl::CommittedValue;
    using AbstractControl::SetValue;
    using AbstractControl::Value;
    // A kcore::KtColorRGBA_32f.
    QVariant Value() const override;
    QVariant CommittedValue() const override;
    void SetValue(const QVariant& value) override;

    // Nothing in the compact layout.
    void SetColorBitDepth(int colorDepth);
    // Shows the colour and makes it current; emits nothing.
    void ApplyColor(const QColor& color);

    PipetteButton* Pipette() const;
    ColorBlockWidget* Block() const;
    // None in the compact layout.
    LabelScrubber* Field(int channel) const;

signals:
    void SignalEditingFinished();
    void SignalValueChanged(int32_t notifyChangedType);

public slots:
    void SlotColorChosen(const QColor& color);
    void SlotColorValueChanged(int32_t notifyChangedType);
    void SlotColorValueChanged(const QColor& color);
    void SlotColorSlideModeFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply(const kcore::KtColorRGBA_32f& color);
    void ReadField(LabelScrubber* field);
    int ChannelOf(const QObject* object) const;

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
