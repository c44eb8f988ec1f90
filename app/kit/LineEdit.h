#pragma once
// The text field of the property rows, panels and dialogs: a flat field in the theme's greys with
// its own outline, which keeps the text held when editing began so that Escape, an empty entry or
// an entry its validator refuses brings that text back.

#include <kit/AbstractControl.h>
#include <settings/LorvexAppApi.h>

#include <QLineEdit>

#include <memory>

namespace oxel::ui::common {

class LORVEX_APP_API LineEdit : public QLineEdit, public AbstractControl {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::common::AbstractControl)

public:
    enum FrameFlag : int {
        FillBackground = 1,
        OutlineUnfocused = 2,
        FocusFrame = 4,
        BottomLine = 8,
    };
    enum DisplayModeCode : int {
        NormalDisplay = 1000,
        AlertDisplay = 1001, // the frame in red even without focus: the entry is not valid
    };

    explicit LineEdit(QWidget* parent = nullptr);
    LineEdit(const QString& text, QWidget* parent = nullptr);
    ~LineEdit() override;

    using AbstractControl::CommittedValue;
    using AbstractControl::SetValue;
    using AbstractControl::Value;
    QVariant Value() const override;
    QVariant CommittedValue() const override;
    // Shows the text; the committed text stays.
    void SetValue(const QVariant& value) override;

    void SetBorderSides(int frameFlags);
    int BorderSides() const;
    void SetDisplayMode(int mode);
    int DisplayMode() const;

signals:
    void SignalEditingFinished();

public slots:
    void SlotEditingFinished();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void SetUp();
    bool IsAcceptable() const;

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
