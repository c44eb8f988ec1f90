#pragma once
// The search field of the media and effects browsers: a magnifier at the left, a grey italic hint
// while it is empty and unfocused, and a clear button at the right once it has focus or text. A
// press on the clear button clears the text only when the field already has focus.

#include <settings/LorvexAppApi.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QRect>

namespace oxel::ui::common {

class SearchLineEdit : public QLineEdit {
    Q_DECLARE_TR_FUNCTIONS(oxel::ui::common::SearchLineEdit)

public:
    LORVEX_APP_API explicit SearchLineEdit(const QString& hint, QWidget* parent = nullptr);

    LORVEX_APP_API QString Hint() const;
    LORVEX_APP_API QRect ClearButtonRect() const;

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool OverClearButton(const QPoint& point) const;

    QString m_hint;
    QRect m_clearButton{0, 0, 16, 16};
    // The application gives the field its focus before it hands it the press that asked for it.
    bool m_focusedByPress = false;
};

} // namespace oxel::ui::common
