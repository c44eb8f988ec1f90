#pragma once
// A splitter whose handles paint only a thin strip in their middle while the whole handle still
// takes the mouse, so that panels are parted by a one-pixel line that is easy to grab: with a
// handle width of 1 a handle is 9 pixels wide and shows its middle column.

#include <settings/LorvexAppApi.h>

#include <QSplitter>
#include <QSplitterHandle>

namespace oxel::ui::common {

class MiniSplitterHandle : public QSplitterHandle {
public:
    MiniSplitterHandle(Qt::Orientation orientation, QSplitter* parent);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

class MiniSplitter : public QSplitter {
public:
    LORVEX_APP_API explicit MiniSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    QSplitterHandle* createHandle() override;
};

} // namespace oxel::ui::common
