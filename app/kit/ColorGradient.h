#pragma once
// The colour-gradient bar of the particle editors: stops (a location from 0 to 100 and a colour
// each) painted as handles under a gradient, which the user selects, inserts by a click in the strip
// of handles, drags, drags off the widget to delete, recolours by a click on the bar or a double
// click, and moves with the location field. It edits only its own copy of the gradient and reports
// every finished gesture by a signal that names the stop.

#include <model/ColorGradientValue.h>
#include <settings/LorvexAppApi.h>

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace oxel::ui::common {

class LORVEX_APP_API ColorGradient : public QWidget {
    Q_OBJECT

public:
    enum Action : int { NoAction = 0, Inserting = 1, Moving = 2 };
    // Grey mode has no colour dialog; any other mode is colour mode.
    enum Mode : int { ColorMode = 0, GreyMode = 1 };

    ColorGradient(int mode, const QColor& startColor, const QColor& endColor, QWidget* parent = nullptr);
    ~ColorGradient() override;

    void SelectStop(int location);
    void ClearSelection();
    // Nothing without a selection; notify 1 reports the change.
    void ApplySelectedColor(const QColor& color, int notify);
    // Every edit step keeps the gradient as it was before it.
    void SavePreviousValue();
    // Keeps the last stop.
    void DeleteSelectedStop();

    const ColorGradientValue& CurrentValue() const;
    void SetCurrentValue(const ColorGradientValue& value);
    const ColorGradientValue& PreviousValue() const;
    int SelectedLocation() const;
    QColor SelectedColor() const;
    int HoveredLocation() const;
    int CurrentAction() const;
    bool IsDraggedAway() const;

    // Where the stop of a location sits, and the location of a pointer column.
    int StopColumn(int location) const;
    int LocationAt(int x) const;
    // The handle of a stop, edges included.
    QRect HandleRect(int location) const;

signals:
    void SignalSelectedColorChanged(const QColor& color);
    void SignalSelectedLocationChanged(int32_t location);
    void SignalSelectedStopChanged(bool selected);
    void SignalEditingFinished();
    void SignalDeleteStopFinished(int32_t location);
    void SignalInsertStopFinished(int32_t location, const QColor& color);
    void SignalMoveStopFinished(int32_t from, int32_t to);
    void SignalColorEditingFinished(const QColor& color, int32_t location);

public slots:
    void SlotSetSelectedColor(const QColor& color);
    // Moves the selected stop; without a stop at the selected location it clears the selection.
    void SlotSetSelectedLocation(int32_t location);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int GradientWidth() const;
    int BarRight() const;
    bool InBar(const QPoint& point) const;
    void EmitSelection();

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
