#pragma once
// The two button kinds of the file menu and the workspace drop-down: the large item of the
// project commands (an icon and a text, highlighted under the pointer) and the footer button with
// a grey gradient and an outline on chosen edges (bits 1 left, 2 right, 4 top, 8 bottom).

#include <settings/LorvexAppApi.h>

#include <QPushButton>

class QLabel;
class QPainter;

namespace oxel::ui::common {

class Label;

// The highlight of a menu item or list row under the pointer, inset in rect.
LORVEX_APP_API void PaintMenuRowHover(QPainter& painter, const QRect& rect);

class FileMenuItem : public QPushButton {
    Q_OBJECT

public:
    LORVEX_APP_API FileMenuItem(const QString& text, const QPixmap& pixmap, QWidget* parent = nullptr);
    ~FileMenuItem() override;

    // The width of the text in its label's font, on one line, mnemonics shown.
    LORVEX_APP_API int TextWidth() const;
    LORVEX_APP_API void SetTextWidth(int width);
    LORVEX_APP_API Label* TextLabel() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_icon = nullptr;
    Label* m_text = nullptr;
};

class FileMenuButton : public QPushButton {
    Q_OBJECT

public:
    LORVEX_APP_API FileMenuButton(const QString& text, const QPixmap& pixmap, int edges,
                                  QWidget* parent = nullptr);
    ~FileMenuButton() override;

    int Edges() const;
    Label* TextLabel() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_icon = nullptr;
    Label* m_text = nullptr;
    int m_edges;
};

} // namespace oxel::ui::common
