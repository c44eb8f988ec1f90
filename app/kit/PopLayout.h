#pragma once
// A one-row layout that places its items left to right at their own sizes. When the row is wider
// than the space, the items that fit from the left stay and every later one gets an empty
// rectangle (a widget, which cannot be smaller than its minimum, is moved out of sight), so that
// items drop off the row's end instead of squeezing the others. Items that
// expand horizontally share what width is left. Items are top-aligned and never stretched
// vertically.

#include <settings/LorvexAppApi.h>

#include <QLayout>
#include <QList>
#include <QMargins>

#include <memory>

namespace oxel::ui::common {

// The common contents margin of a layout whose four margins are equal; -1 otherwise.
LORVEX_APP_API int UniformMargin(const QLayout& layout);

class PopLayout : public QLayout {
public:
    // minimumWidth is the width the layout reports as its minimum and preferred width.
    LORVEX_APP_API PopLayout(const QMargins& margins, int minimumWidth, QWidget* parent = nullptr);
    LORVEX_APP_API ~PopLayout() override;

    LORVEX_APP_API void addItem(QLayoutItem* item) override;
    LORVEX_APP_API QLayoutItem* itemAt(int index) const override;
    LORVEX_APP_API QLayoutItem* takeAt(int index) override;
    LORVEX_APP_API int count() const override;

    LORVEX_APP_API QSize sizeHint() const override;
    LORVEX_APP_API QSize minimumSize() const override;
    LORVEX_APP_API Qt::Orientations expandingDirections() const override;
    LORVEX_APP_API void setGeometry(const QRect& rect) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
