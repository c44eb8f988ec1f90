#pragma once
// A one-line text that looks like a label and becomes an editor on request (rename in place).
// Escape or an empty text gives back the committed name; the focus returns where it was. Clicking
// away ends the edit too, changed or not.

#include <settings/LorvexAppApi.h>

#include <QLineEdit>
#include <QPointer>
#include <QRect>

namespace oxel::ui::common {

class PropertyTreeWidget;

class InLineEdit : public QLineEdit {
    Q_OBJECT

public:
    enum EditFlag : int {
        Edit = 1,
        SelectAll = 2,
    };

    LORVEX_APP_API explicit InLineEdit(int height, QWidget* parent = nullptr);

    // The text proper; the prefix and suffix are shown around it while not editing.
    LORVEX_APP_API void SetText(const QString& text);
    LORVEX_APP_API void SetPrefix(const QString& text);
    LORVEX_APP_API void SetSuffix(const QString& text);
    QString CommittedText() const { return m_committedText; }
    // With Edit: the bare committed text becomes editable and takes the focus; without: shown only.
    LORVEX_APP_API void StartEditing(int flags);
    LORVEX_APP_API void RevertEdit();
    // The text as it is painted while not editing. What does not fit is cut from the suffix first
    // (a layer's kind, such as "[Particle Simulator]"), so that the name stays whole while it fits;
    // a name that does not fit alone is shortened in its middle.
    LORVEX_APP_API QString ShownText() const;

public slots:
    void SlotEditingFinished();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    // Where the painted text begins, from the left edge.
    void SetTextLeft(int left) { m_textLeft = left; }

private:
    int m_textLeft = 2;
    QString m_prefix;
    QString m_suffix;
    QString m_committedText;
    QPointer<QWidget> m_previousFocus;
};

// The rename-in-place name of object rows, painted like the property tree's labels.
class PropertyTreeInlineEdit : public InLineEdit {
    Q_OBJECT

public:
    explicit PropertyTreeInlineEdit(PropertyTreeWidget* row, QWidget* parent = nullptr);

    void SetHighlighted(bool highlighted);
    bool IsHighlighted() const { return m_highlighted; }
    QRect TextRect() const { return m_textRect; }
    void UpdateTextRect();

public slots:
    void SlotTextChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    PropertyTreeWidget* m_row;
    QRect m_textRect;
    bool m_highlighted = false;
};

} // namespace oxel::ui::common
