#pragma once
// The lists of the file menu and the workspace drop-down: a transparent, frameless list that
// reports a clicked row, the row widget (an icon or a check box and a text, highlighted under the
// pointer), and the recent-projects list with its setting "MRU"/"Project".

#include <settings/LorvexAppApi.h>

#include <QListWidget>

class QLabel;

namespace oxel::ui::common {

class FileMenuCheckBox;
class Label;

class AbstractMenuListWidget : public QListWidget {
    Q_OBJECT

public:
    explicit AbstractMenuListWidget(QWidget* parent = nullptr);
    ~AbstractMenuListWidget() override;

public slots:
    virtual void SlotItemClicked(QListWidgetItem* item) = 0;
};

class FileMenuItemWidget : public QWidget {
    Q_OBJECT

public:
    FileMenuItemWidget(const QString& text, const QPixmap& pixmap, bool checkable, QWidget* parent = nullptr);
    ~FileMenuItemWidget() override;

    void SetChecked(bool checked);
    LORVEX_APP_API bool IsChecked() const;
    bool IsHovered() const;
    LORVEX_APP_API Label* TextLabel() const;
    FileMenuCheckBox* CheckBox() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Label* m_text = nullptr;
    QLabel* m_icon = nullptr;
    FileMenuCheckBox* m_check = nullptr;
    bool m_checkable;
    bool m_tracking = false;
    bool m_hovered = false;
};

class FileMenuRecentListWidget : public AbstractMenuListWidget {
    Q_OBJECT

public:
    explicit FileMenuRecentListWidget(QWidget* parent = nullptr);
    ~FileMenuRecentListWidget() override;

    // Shows the first eight existing projects of "MRU"/"Project" and stores the list back without
    // the missing ones among those examined.
    void UpdateRecentProjects();

signals:
    void SignalOpenRecentProject(QString path);

public slots:
    void SlotItemClicked(QListWidgetItem* item) override;
};

} // namespace oxel::ui::common
