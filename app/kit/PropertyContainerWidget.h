#pragma once
// A titled group of property controls: a header plate with the title in capitals and an optional
// reset button, above a content area that the caller fills. The settings and export panes and the
// dialogs' forms are built of them.

#include <settings/LorvexAppApi.h>

#include <QWidget>

#include <memory>

namespace oxel::ui::common {

class Placard;
class ToolButton;

class LORVEX_APP_API PropertyContainerWidget : public QWidget {
    Q_OBJECT

public:
    // borderSides: the content area's frame (1 left, 2 right, 4 top, 8 bottom); headerEdges: the
    // header plate's.
    PropertyContainerWidget(const QString& title, int borderSides, int headerEdges,
                            QWidget* parent = nullptr);
    ~PropertyContainerWidget() override;

    QWidget* ContentWidget() const;
    // Hidden and disabled until the caller shows and enables it.
    ToolButton* ResetButton() const;
    Placard* Header() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
