#pragma once
// The colour and alpha page of the lifetime panel: a channel's colour settings (type, mix with the
// appearance, loops, key frames only) and its curve shown as a gradient whose stops are the key
// frames (stop p stands for life 10 p). Its own edits set the editing flag, so the notices they
// cause do not redraw a gradient that already shows the edit.

#include <composition/CompositionModel.h>
#include <composition/CompositionPropertyTree.h>
#include <composition/OverlifeListWidget.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>

#include <kcore/KtID.h>
#include <pyrel/ParticleSystem.h>

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

namespace oxel::ui::common {
class CheckBox;
class ColorGradientWidget;
class ComboBox;
class Label;
class LabelScrubber;
} // namespace oxel::ui::common

namespace oxel::ui::composition {

class LifeTimeColor : public QWidget, public CompositionModelObserver {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::CompositionModelObserver)

public:
    LORVEX_APP_API LifeTimeColor(const kcore::KtID& panelId, OverlifeListWidget* list,
                                 QWidget* parent = nullptr);
    ~LifeTimeColor() override;

    // Shown with the next list selection.
    LORVEX_APP_API void SetParticleSystem(const pyrel::ParticleSystemPtr& system);

    static int StopToLifePosition(int stop) { return stop * 10; }
    static int LifePositionToStop(int life) { return life / 10; }

    const std::string& CurrentKey() const;
    LORVEX_APP_API common::ColorGradientWidget* ColorGradient() const;
    LORVEX_APP_API common::ColorGradientWidget* AlphaGradient() const;
    LORVEX_APP_API common::ComboBox* TypeBox() const;
    LORVEX_APP_API common::ComboBox* MixBox() const;
    LORVEX_APP_API common::LabelScrubber* LoopField() const;
    LORVEX_APP_API common::CheckBox* KeyFrameOnlyBox() const;
    common::Label* MixLabel() const;
    common::Label* LoopLabel() const;
    common::Label* KeyFrameOnlyLabel() const;

public slots:
    LORVEX_APP_API void SlotListSelectionChanged(std::string propertyKey);
    void SlotTypeChanged(int index);
    void SlotMixChanged(int index);
    void SlotLoopEditingFinished();
    void SlotLoopValueChanged(int32_t notifyChangedType);
    void SlotUseKeyCheckBoxChanged(bool checked);
    void SlotColorChanged(QColor color, int32_t index);
    void SlotInsertStop(int32_t index, QColor color);
    void SlotDeleteStop(int32_t index);
    void SlotMoveStop(int32_t prevIndex, int32_t newIndex);

protected:
    void OnDataChanged(common::DataType type, const kcore::KtID& id, common::DataField field) override;
    void OnKeyFrameInserted(common::DataType type, const kcore::KtID& id, const std::string& key,
                            const kcore::KtID& keyFrame) override;
    void OnPropertyChanged(common::DataType type, const kcore::KtID& id, const std::string& key,
                           const kcore::KtID& keyFrame, common::DataField field) override;
    void OnKeyFrameRemoved(common::DataType type, const kcore::KtID& id, const std::string& key,
                           const kcore::KtID& keyFrame) override;

private:
    CompositionModelPtr Shot() const { return std::static_pointer_cast<CompositionModel>(Model()); }

    struct Private;
    struct Ops;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::composition
