#pragma once
// A check box centred on a coloured swatch with a frame on the chosen edges (bits 1 left, 2 right,
// 4 top, 8 bottom): the colour key of a curve in the particle editors' lists. The swatch shows its
// colour while ticked, or always when filled.

#include <settings/LorvexAppApi.h>

#include <QColor>
#include <QWidget>

#include <memory>

namespace oxel::ui::common {

class CheckBox;

class ColoredCheckBox : public QWidget {
    Q_OBJECT

public:
    LORVEX_APP_API explicit ColoredCheckBox(QWidget* parent = nullptr);
    ~ColoredCheckBox() override;

    LORVEX_APP_API int Edges() const;
    LORVEX_APP_API void SetEdges(int edges);
    LORVEX_APP_API void SetColor(const QColor& color);
    QColor Color() const;
    LORVEX_APP_API void SetFilled(bool filled);
    bool IsFilled() const;
    LORVEX_APP_API CheckBox* InnerCheckBox() const;

public slots:
    void SlotStateChanged(int state);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
