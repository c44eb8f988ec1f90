#pragma once
// A rounded pale yellow box with a large exclamation mark and one or more lines of message text,
// shown above lists of problems (missing files, for one).

#include <settings/LorvexAppApi.h>

#include <QStringList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace oxel::ui::common {

class WarningWidget : public QWidget {
    Q_OBJECT

public:
    LORVEX_APP_API WarningWidget(const QStringList& messages, QWidget* parent);
    ~WarningWidget() override;

    // Replaces the lines and shows the widget; empty texts give no line.
    LORVEX_APP_API void SetMessages(const QStringList& messages);
    void SetPixmap(const QPixmap& pixmap);
    // Removes the lines and hides the widget.
    LORVEX_APP_API void ClearMessages();
    LORVEX_APP_API QList<QLabel*> MessageLabels() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void AddMessage(const QString& message);
    void RemoveMessages();

    QLabel* m_icon = nullptr;
    QVBoxLayout* m_column = nullptr;
    QList<QLabel*> m_labels;
};

} // namespace oxel::ui::common
