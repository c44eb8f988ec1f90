#pragma once
// Centred lines of white text inside a rounded grey frame, which a panel shows when it has nothing
// to edit ("Empty Selection" and the like; the texts are the panels').

#include <settings/LorvexAppApi.h>

#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;
class QVBoxLayout;

namespace oxel::ui::common {

class LORVEX_APP_API InformationWidget : public QWidget {
    Q_OBJECT

public:
    // Empty texts add no line. The widget is not hidden.
    explicit InformationWidget(const QStringList& lines, QWidget* parent = nullptr);
    ~InformationWidget() override;

    // Replaces the lines and shows the widget, even with no lines.
    void SetLines(const QStringList& lines);
    void ClearAndHide();

    QList<QLabel*> Lines() const;
    QVBoxLayout* LineLayout() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void AddLine(const QString& text);
    void RemoveLines();

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
