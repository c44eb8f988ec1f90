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

class LORVEX_APP_API ColoredCheckBox : public QWidget {
    Q_OBJECT

public:
    explicit ColoredCheckBox(QWidget* parent = nullptr);
    ~ColoredCheckBox() override;

    int Edges() const;
    void SetEdges(int edges);
    void SetColor(const QColor& color);
    QColor Color() const;
    void SetFilled(bool filled);
    bool IsFilled() const;
    CheckBox* InnerCheckBox() const;

public slots:
    void SlotStateChanged(int state);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
