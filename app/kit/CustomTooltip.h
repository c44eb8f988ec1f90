#pragma once
// The tooltip window of a tool button: its text on pale yellow, word-wrapped at 300 pixels,
// optionally with a picture on its left. It places itself beside the pointer and closes (and
// deletes itself) as soon as the user does almost anything else: a click, a wheel turn, a focus
// or activation change, the pointer leaving a widget or moving off it over its button.

#include <settings/LorvexAppApi.h>

#include <QPixmap>
#include <QWidget>

#include <memory>

namespace oxel::ui::common {

class ToolButton;

class LORVEX_APP_API CustomTooltip : public QWidget {
    Q_OBJECT

public:
    // Fixed size: the wrapped text's rectangle plus 20 each way; with a picture, the width grows by
    // the picture's width + 10 and the height is at least the picture's height + 20.
    CustomTooltip(const QString& text, ToolButton* button, const QPixmap& picture, QWidget* parent = nullptr);
    ~CustomTooltip() override;

    // The rectangle of the wrapped text, at its origin.
    QRect TextRect() const;

signals:
    void SignalClosed();

private slots:
    void SlotTimeout();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CloseTooltip();

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
