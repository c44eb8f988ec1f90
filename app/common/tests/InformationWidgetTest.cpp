// The information widget and the bread-crumb trail that panels show above or in place of their
// content, on a real window.

#include "WidgetTestSupport.h"

#include <kit/BreadCrumbTrail.h>
#include <kit/Icon.h>
#include <kit/InformationWidget.h>
#include <kit/Label.h>
#include <kit/UiTheme.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

using namespace oxel::ui::common;

namespace {

// Gathers the texts in the order Lines() gives them, so one comparison checks number, order and
// wording together.
QStringList Texts(const InformationWidget& widget) {
    QStringList texts;
    for (const QLabel* label : widget.Lines())
        texts.append(label->text());
    return texts;
}

} // namespace

TEST(InformationWidget, LinesAreWhiteCentredAndSpacedOnlyWhenThereAreSeveral) {
    InformationWidget widget({"Empty Selection", "", "Select a layer"});
    // Stops the test on a mismatch, because first() below must not be called on an empty list.
    ASSERT_EQ(Texts(widget), QStringList({"Empty Selection", "Select a layer"})) << "empty texts add no line";
    EXPECT_EQ(widget.LineLayout()->spacing(), 10);
    const QLabel* first = widget.Lines().first();
    EXPECT_EQ(first->font(), oxel::ui::HeadingFont(12));
    EXPECT_EQ(first->palette().color(QPalette::WindowText), QColor(255, 255, 255, 255));
    EXPECT_EQ(first->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_TRUE(first->wordWrap());

    // The new text replaces the two earlier lines. The pointer in first belongs to the old set and
    // is not read after this.
    widget.SetLines({"Multiple Selection"});
    EXPECT_EQ(Texts(widget), QStringList({"Multiple Selection"}));
    EXPECT_EQ(widget.LineLayout()->spacing(), 0);
    widget.SetLines({"One", "Two", "Three"});
    // count() takes in any layout item, so 3 also shows that nothing from the earlier calls was
    // left behind.
    EXPECT_EQ(widget.LineLayout()->count(), 3);
    EXPECT_EQ(widget.LineLayout()->spacing(), 10);

    widget.resize(300, 120);
    // The widget has to be on screen first, or being invisible after ClearAndHide() would prove
    // nothing.
    ASSERT_TRUE(kittest::ShowExposed(widget));
    widget.ClearAndHide();
    EXPECT_FALSE(widget.isVisible());
    EXPECT_TRUE(widget.Lines().isEmpty());
    EXPECT_EQ(widget.LineLayout()->count(), 0);
    // This searches the object tree, not the layout, and no events run in between, so a label
    // merely queued for deletion would still be found.
    EXPECT_TRUE(widget.findChildren<QLabel*>().isEmpty()) << "removed lines are deleted";
    widget.SetLines({});
    EXPECT_TRUE(widget.isVisible()) << "shown again, even with no lines";
}

TEST(InformationWidget, ItsFrameIsARoundedGreyLineOverTheParentsBackground) {
    kittest::BackgroundWindow host(QSize(200, 80));
    QWidget& window = host.window;
    // The window owns the widget as its parent. The widget fills the window, so picture positions
    // are the same in both.
    auto* widget = new InformationWidget({}, &window);
    widget->setGeometry(0, 0, 200, 80);
    ASSERT_TRUE(kittest::ShowExposed(window));
    const QImage image = kittest::Grab(window);
    // Both frame samples lie halfway along a side, one pixel in, well away from the rounded
    // corners.
    EXPECT_TRUE(kittest::PixelIs(image, {100, 1}, QColor(153, 153, 153), 0, "information frame top"));
    EXPECT_TRUE(kittest::PixelIs(image, {1, 40}, QColor(153, 153, 153), 0, "information frame left"));
    EXPECT_TRUE(
        kittest::PixelIs(image, {100, 40}, kittest::BackgroundWindow::kColor, 0, "information inside"));
    EXPECT_TRUE(
        kittest::PixelIs(image, {0, 0}, kittest::BackgroundWindow::kColor, 0, "information rounded corner"));
}

TEST(BreadCrumbTrail, NamesAreSeparatedByArrowsAndTheLastIsWhite) {
    const QPixmap arrow(":/Icons/16/arrow_right.png");
    // A missing resource gives a null pixmap, whose empty image would equal that of an icon
    // without a picture.
    ASSERT_FALSE(arrow.isNull());
    BreadCrumbTrail trail;
    EXPECT_EQ(trail.minimumWidth(), 50);
    // This pointer serves all the cases below, so SetCrumbs() must refill the layout and not
    // replace it.
    auto* layout = static_cast<QHBoxLayout*>(trail.layout());
    EXPECT_EQ(layout->spacing(), 2);
    EXPECT_EQ(layout->contentsMargins(), QMargins(5, 0, 5, 0));
    trail.resize(300, 24);
    ASSERT_TRUE(kittest::ShowExposed(trail));

    // The trail is reused while the names go from three to one, none and two, so leftovers from an
    // earlier case would show up in the row.
    const struct {
        QStringList names;
        // From the left: a name, "->" for an arrow, "|" for the stretch.
        QStringList row;
    } cases[] = {
        {{"Shot", "Title", "Glow"}, {"Shot", "->", "Title", "->", "Glow", "|"}},
        {{"Shot"}, {"Shot", "|"}},
        {{}, {}},
        {{"Sequence", "Clip"}, {"Sequence", "->", "Clip", "|"}},
    };
    for (const auto& c : cases) {
        trail.SetCrumbs(c.names);
        EXPECT_TRUE(trail.isVisible());
        QStringList row;
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            if (auto* label = qobject_cast<Label*>(item->widget())) {
                row.append(label->text());
                // The last crumb is recognised by its text, so the names within a case must
                // differ. Without names no label is expected, and last() is not reached.
                const bool last = label->text() == c.names.last();
                EXPECT_EQ(label->Color(), last ? QColor(Qt::white) : QColor(191, 191, 191))
                    << label->text().toStdString();
                EXPECT_EQ(label->font(), oxel::ui::HeadingFont(12));
                EXPECT_EQ(label->Flags(), Label::ElideMiddle);
            } else if (auto* icon = qobject_cast<Icon*>(item->widget())) {
                row.append("->");
                EXPECT_EQ(icon->size(), QSize(16, 16));
                EXPECT_EQ(icon->Picture().toImage(), arrow.toImage());
            } else if (item->spacerItem() != nullptr) {
                row.append("|");
            }
        }
        EXPECT_EQ(row, c.row) << c.names.join('/').toStdString();
    }
    // The crumbs taken out go; only the current ones remain.
    QTest::qWait(10);
    // Widgets given to deleteLater() go when this event is delivered. The two labels left are
    // Sequence and Clip, not all six made by the four cases.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(trail.findChildren<Label*>().size(), 2);
}
