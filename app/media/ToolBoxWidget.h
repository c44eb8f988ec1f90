#pragma once
// The titled sections of the media panel: a 35-pixel header (title in capitals, an optional tool
// widget, an expand button) above a content widget. The box holds two sections at most: the first
// fills it; a second is a drawer whose header sits at the bottom and which slides up over the first
// when opened. A header takes drops of bin items and media files and hands them to its content.

#include <common/document/OxelDocument.h>
#include <settings/LorvexAppApi.h>

#include <QBasicTimer>
#include <QWidget>

#include <memory>

class QDropEvent;
class QLabel;

namespace oxel::ui::common {
class ToolButton;
}

namespace oxel::ui::media {

class ToolBoxWidgetHeader : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 35;

    ToolBoxWidgetHeader(const QString& title, const std::shared_ptr<common::OxelDocument>& document,
                        QWidget* extraWidget, QWidget* parent = nullptr);
    ~ToolBoxWidgetHeader() override;

    void SetButtonShown(bool shown);
    void SetExpanded(bool expanded);
    bool IsExpanded() const;
    void SetBorders(int flags);
    int Borders() const;
    void SetButtonIcon(const QIcon& icon);
    // While the bin is grouped by media kind or searched, bin items cannot be dropped here.
    bool RefusesTreeDrags() const;
    bool CanAcceptDrag(QDropEvent* event) const;
    void PrepareDragMove(QDropEvent* event) const;
    LORVEX_APP_API bool IsDragHovered() const;
    LORVEX_APP_API common::ToolButton* ExpandButton() const;
    LORVEX_APP_API QLabel* TitleLabel() const;

signals:
    void SignalExpandThisItem();
    void SignalItemsDropped(const QDropEvent*);

protected:
    void timerEvent(QTimerEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    std::shared_ptr<common::OxelDocument> m_document;
    QWidget* m_extraWidget;
    common::ToolButton* m_expandButton;
    QLabel* m_title;
    int m_borderFlags = 15;
    bool m_expanded = true;
    bool m_dragHover = false;
    QBasicTimer m_hoverTimer;
};

class LORVEX_APP_API ToolBoxWidgetItem : public QWidget {
    Q_OBJECT

public:
    // content must have the slot SlotItemsDroppedOnHeader(const QDropEvent*).
    ToolBoxWidgetItem(QWidget* content, const QString& title,
                      const std::shared_ptr<common::OxelDocument>& document, QWidget* extraWidget,
                      QWidget* parent = nullptr);
    ~ToolBoxWidgetItem() override;

    void SetBorders(int flags);
    void ShowExpandButton(bool shown);
    void SetHeaderIcon(const QIcon& icon);
    void SetBottomMargin(int pixels);
    bool IsExpanded() const;
    void SetExpanded(bool expanded);
    ToolBoxWidgetHeader* Header() const { return m_header; }
    QWidget* Content() const { return m_content; }

signals:
    void SignalExpandThisItem();

private:
    bool m_expanded = true;
    int m_bottomMargin = 0;
    int m_borderFlags = 15;
    QWidget* m_content;
    ToolBoxWidgetHeader* m_header;
};

class ToolBoxWidget : public QWidget {
    Q_OBJECT

public:
    LORVEX_APP_API explicit ToolBoxWidget(QWidget* parent = nullptr);
    ~ToolBoxWidget() override;

    // The box takes the content and the extra widget. A third section is refused, and the widgets
    // it would have shown are deleted with the refusal.
    LORVEX_APP_API void AddItem(QWidget* content, const QString& title,
                                const std::shared_ptr<common::OxelDocument>& document,
                                QWidget* extraWidget = nullptr);
    ToolBoxWidgetItem* FirstItem() const { return m_first; }
    ToolBoxWidgetItem* SecondItem() const { return m_second; }

public slots:
    void SlotExpandItem();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_borderFlags = 4 | 8;
    ToolBoxWidgetItem* m_first = nullptr;
    ToolBoxWidgetItem* m_second = nullptr;
};

} // namespace oxel::ui::media
