#pragma once
// Asks how to turn a clip of the editor sequence, or layers of a composite shot, into a new
// composite shot: its name, where its frame size and rate come from, and whether the effects and
// transform properties (for layers also the masks) move into it or stay where the object was. It
// emits the answers and edits nothing itself; its opener performs the change. It deletes itself
// when closed.

#include <kit/FloatingWindow.h>
#include <settings/LorvexAppApi.h>

#include <QString>

#include <cstdint>
#include <memory>

namespace oxel::ui::common {

class Button;
class LineEdit;

class LORVEX_APP_API ConvertToCompositionDialog : public FloatingWindow {
    Q_OBJECT

public:
    // The answers of SignalConvertLayerToComp.
    enum Code : std::int32_t {
        PropertiesFromObject = 1000,   // the clip's or layer's own asset
        PropertiesFromTimeline = 1001, // the editor sequence, or the current composite shot
        AttributesMove = 1002,         // effects and transform move into the new composite shot
        AttributesStay = 1003,         // they stay on the object that replaces the clip or layer
    };

    // layerKind: the first selected layer's kind (0 also for a clip); sourceKind 1200 for a clip of
    // the editor sequence; several: more than one layer. Only one asset clip or layer is offered the
    // choices; otherwise a notice says what will happen.
    ConvertToCompositionDialog(const QString& defaultName, int layerKind, int sourceKind, bool several,
                               QWidget* parent = nullptr);
    ~ConvertToCompositionDialog() override;

    LineEdit* NameField() const;
    // Empty in the notice form.
    Button* FromObjectButton() const;
    Button* FromTimelineButton() const;
    Button* LeaveButton() const;
    Button* MoveButton() const;
    Button* CancelButton() const;
    Button* ConvertButton() const;

signals:
    void SignalConvertLayerToComp(const QString& name, int32_t propertiesSource, int32_t attributeHandling);

public slots:
    void SlotConvertClicked();

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
