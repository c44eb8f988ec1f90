#pragma once
// The base of every row of the media bin: a fixed-height widget that draws the row's background,
// its selection and its hover highlight, and tracks the pointer right of the 22-pixel margin that
// the tree keeps for itself. The tree discards a row through it so that a row awaiting deletion
// shows nothing of its own.

#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QWidget>

#include <memory>

namespace oxel::ui::media {

class LORVEX_APP_API AbstractMediaWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 67;
    static constexpr int kLeftMargin = 22;

    explicit AbstractMediaWidget(QWidget* parent = nullptr);
    ~AbstractMediaWidget() override;

    virtual kcore::KtID ID() const = 0;
    // 1000 list, 1001 icons.
    virtual void SetViewMode(int mode);
    virtual void CancelRename() = 0;
    // Starts renaming in place; newObject: the object was just made, and the typed name then takes
    // no undo step of its own.
    virtual void SetRenaming(bool newObject) = 0;

    bool IsHovered() const;
    bool IsPainted() const;
    bool IsSelected() const;
    bool IsPanelActive() const;
    // Each repaints only when the value changes.
    void SetSelected(bool selected);
    void SetPanelActive(bool active);

    void StopPainting();
    // Stops painting and deletes the widget on the next turn of the event loop.
    void Discard();

    // The rectangle of the selection and hover looks.
    QRect HighlightRect() const;
    static QColor BackgroundColor();
    static QColor SelectedColor(bool panelActive);
    static QColor HoverColor();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The background, selection and hover looks; rows that paint more call it first.
    void PaintLooks(QPainter& painter);

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::media
