#pragma once
// The ready-made shapes above the life-time graph: a button per shape, the key frames of a shape,
// and the command that puts them in place of a whole curve as one undo step.

#include <composition/CompositionCommand.h>
#include <settings/LorvexAppApi.h>

#include <kit/ToolButton.h>

#include <project/KeyFrameList.h>

#include <QMetaType>
#include <QVariant>

#include <string>

namespace oxel::ui::composition {

enum CurvePreset : int {
    PresetConstant = 1000,
    PresetFalling = 1001,
    PresetRiseAndFall = 1002,
    PresetRising = 1003,
};

// The curve of a shape over the value range; an unknown shape gives an empty list.
LORVEX_APP_API project::KeyFrameList PresetCurveKeyFrames(CurvePreset preset, float minimum, float maximum);
QString PresetIconPath(CurvePreset preset);

class LORVEX_APP_API CurveButton : public common::ToolButton {
    Q_OBJECT

public:
    explicit CurveButton(CurvePreset preset, QWidget* parent = nullptr);
    ~CurveButton() override;

    CurvePreset Preset() const;

signals:
    void SignalPresetCurveSelected(oxel::ui::composition::CurvePreset curveType);

public slots:
    void SlotClicked();

private:
    CurvePreset m_preset;
};

class SetPresetCmd : public CompositionCommand {
public:
    // An empty old list takes the property's current key frames as the undo state. Throws
    // std::domain_error "Property key does not exist" for a key the object lacks.
    LORVEX_APP_API SetPresetCmd(const CompositionModelPtr& model, int type, const QVariant& object,
                                const std::string& key, const project::KeyFrameList& newKeyFrames,
                                const project::KeyFrameList& oldKeyFrames, QUndoCommand* parent = nullptr);
    LORVEX_APP_API ~SetPresetCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    void Install(const project::KeyFrameList& keyFrames);

    int m_type;
    QVariant m_object;
    std::string m_key;
    project::KeyFrameList m_new;
    project::KeyFrameList m_old;
};

} // namespace oxel::ui::composition

Q_DECLARE_METATYPE(oxel::ui::composition::CurvePreset)
