#pragma once
// The text label of the theme: it paints its text itself, in its own colour (grey when disabled),
// shortened in the middle when it does not fit, optionally with mnemonics shown. Pixmaps, movies,
// rich text and word wrap of the base label play no part in its painting.

#include <settings/LorvexAppApi.h>

#include <QColor>
#include <QLabel>

#include <memory>

namespace oxel::ui::common {

class LORVEX_APP_API Label : public QLabel {
    Q_OBJECT

public:
    enum Flag : int {
        ElideMiddle = 1,  // shorten the text to the contents rectangle
        ShowMnemonic = 2, // "&" underlines the next character
    };

    // Flags ElideMiddle, colour 191, 191, 191.
    Label(const QString& text, const QFont& font, QWidget* parent = nullptr);
    ~Label() override;

    int Flags() const;
    void SetFlags(int flags, bool repaint);
    QColor Color() const;
    void SetColor(const QColor& color, bool repaint);
    // Adds ElideMiddle and caps the label's width. The two names are the same operation.
    void SetElidedMaximumWidth(int width);
    void SetElideWidth(int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
