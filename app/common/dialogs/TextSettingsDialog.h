#pragma once
// The "TEXT PROPERTIES" window: the box size of a new text layer, or of an existing one. Accepting
// hands the size back as a TextLayerInfo through SignalFinished, after the window has closed, and
// remembers it in the project's metadata as the size of the next new text box. It deletes itself
// when closed.

#include <kit/FloatingWindow.h>
#include <model/LayerSettingsInfo.h>
#include <settings/LorvexAppApi.h>

#include <project/Project.h>
#include <project/TextLayer.h>

#include <memory>

namespace oxel::ui::common {

class Button;
class LineEdit;

class LORVEX_APP_API TextSettingsDialog : public FloatingWindow {
    Q_OBJECT

public:
    // layer: null for a new text layer. x and y are passed through to the record unchanged.
    TextSettingsDialog(const project::ProjectPtr& project, const project::TextLayerPtr& layer,
                       QWidget* parent, int x, int y);
    ~TextSettingsDialog() override;

    void done(int result) override;

    LineEdit* WidthEdit() const;
    LineEdit* HeightEdit() const;
    Button* OkButton() const;

signals:
    void SignalFinished(common::TextLayerInfo info);

public slots:
    void SlotWidthTextChanged(const QString& text);
    void SlotHeightTextChanged(const QString& text);
    void SlotWidthEditingFinished();
    void SlotHeightEditingFinished();

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
