#pragma once
// The choice control: a combo box in the theme's greys whose items carry integer or identifier
// data. A choice commits at once; the value before it is what an undo restores, and Escape goes
// back to it. The mouse wheel never changes the choice, so that it scrolls the panel instead.

#include <kit/AbstractControl.h>
#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>

#include <QComboBox>

#include <memory>

namespace oxel::ui::common {

class LORVEX_APP_API ComboBox : public QComboBox, public AbstractControl {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::common::AbstractControl)

public:
    enum DataKind : int {
        IntegerData = 1000,
        IdData = 1001, // kcore::KtID
    };
    enum EditKind : int {
        NotEditable = 1000,
        Editable = 1001,
    };
    enum Side : int { LeftSide = 1, RightSide = 2, TopSide = 4, BottomSide = 8 };

    ComboBox(int dataKind, int editKind, QWidget* parent = nullptr);
    ~ComboBox() override;

    using AbstractControl::CommittedValue;
    using AbstractControl::SetValue;
    using AbstractControl::Value;
    QVariant Value() const override;
    // The data before the last choice.
    QVariant CommittedValue() const override;
    // Chooses the first item carrying the data, silently; unknown data changes nothing.
    void SetValue(const QVariant& value) override;

    // -1 for invalid data, data no item carries, or a box of another data kind.
    int FindData(const QVariant& data) const;
    void SetItemEnabled(int index, bool enabled);
    void SetItemEnabled(const QVariant& data, bool enabled);
    void SetItemVisible(int index, bool visible);
    void SetItemVisible(const QVariant& data, bool visible);
    // Shown instead of the current item's text until the next choice.
    void SetOverrideText(const QString& text);
    const QString& OverrideText() const;
    // Shows no text and no current item.
    void SetNoSelection(bool noSelection);
    void SetCompact(bool compact);
    // The text as the box shows it at its present width, cut with "..." where it does not fit.
    QString ShownText() const;
    // The width at which the text would be shown whole.
    int WidthToShow(const QString& text) const;
    // A side left out is shared with the neighbour: the outline is pushed one pixel outside.
    void SetBorderSides(int sides);
    int BorderSides() const;
    void SetDisplayMode(int mode);
    int DisplayMode() const;

signals:
    void SignalEditingFinished();

public slots:
    void SlotCurrentIndexChanged(int index);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int ArrowWidth() const;
    bool Matches(const QVariant& itemData, const QVariant& data) const;

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
