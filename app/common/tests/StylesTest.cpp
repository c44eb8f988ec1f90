// The kit's styles on real widgets under the common style sheet: the large menu's icons, the
// buttons' keyboard-focus frame, the rubber band, and the scope guards every widget relies on.

#include "WidgetTestSupport.h"

#include <kit/Button.h>
#include <kit/HyperlinkButton.h>
#include <kit/Menu.h>
#include <kit/RubberBandStyle.h>
#include <kit/ScopeGuards.h>
#include <kit/StyleSheets.h>
#include <kit/Styles.h>
#include <kit/Theme.h>
#include <kit/ToolButton.h>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmapCache>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyleOptionRubberBand>

#include <memory>

#include <malloc.h>

using namespace oxel::ui::common;
using kittest::PixelIs;

namespace {

const QColor kBlue(64, 128, 255);

// The number of pixels of exactly this colour.
int CountPixels(const QImage& image, const QColor& color) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == color ? 1 : 0;
    return count;
}

// A window with a line edit first and the button under test second, so that Tab reaches it.
struct FocusWindow {
    QWidget window;
    QLineEdit* edit = new QLineEdit(&window);
    explicit FocusWindow(QWidget* button) {
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(button);
        window.resize(240, 60);
        window.move(400, 300);
    }
};

} // namespace

TEST(Styles, ALargeMenuShowsItsIconsAt48PixelsAndAPlainMenuAtTheStylesSize) {
    QPixmap red(48, 48);
    red.fill(QColor(255, 0, 0));
    for (const bool large : {true, false}) {
        Menu menu(large);
        EXPECT_EQ(menu.objectName(), large ? "LargeMenu" : "");
        const int metric = menu.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &menu);
        EXPECT_EQ(metric, large ? 48 : QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize));
        menu.addAction(QIcon(red), "Choice");
        menu.popup(QPoint(100, 100));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        const int shown = CountPixels(kittest::Grab(menu), QColor(255, 0, 0));
        EXPECT_EQ(shown, large ? 48 * 48 : metric * metric) << (large ? "large" : "plain");
        menu.close();
    }
}

TEST(Styles, TheFocusFrameShowsAfterTheTabKeyOnlyInsideTheDrawnSides) {
    const struct {
        const char* name;
        int sides;
        std::function<QWidget*(int sides)> make;
        QPoint onFrame;     // a pixel of the frame
        QPoint insideFrame; // a pixel between the frame and the drawn edge, or the free edge
    } cases[] = {
        // All sides drawn: the frame runs one pixel inside the edge, two at the right and bottom.
        {"tool button",
         15,
         [](int s) { return new ToolButton(QIcon(), 0, QSize(25, 25), s, BorderGreyColor()); },
         {1, 12},
         {24, 12}},
        {"tool button without top and bottom",
         1 | 2,
         [](int s) { return new ToolButton(QIcon(), 0, QSize(25, 23), s, BorderGreyColor()); },
         {12, 0},
         {12, 1}},
        {"button",
         15,
         [](int s) { return new Button("Go", QPixmap(), 0, 25, s, BorderGreyColor()); },
         {1, 12},
         {0, 12}},
        // With their own padding sheets the style sheet's style draws them, and asks for the frame.
        {"tool button with its sheet", 15, [](int) { return new ToolButton(QIcon(), 0); }, {1, 12}, {24, 12}},
        {"button with its sheets", 15, [](int) { return new Button("Go", QPixmap(), 0); }, {1, 12}, {0, 12}},
        // A large button keeps its bottom inset free: the frame sits three pixels up.
        {"large button",
         15,
         [](int s) { return new Button("Go", QPixmap(), Button::Large, 36, s, BorderGreyColor()); },
         {10, 33},
         {10, 34}},
    };
    for (const auto& c : cases) {
        for (const bool byKeyboard : {true, false}) {
            QWidget* button = c.make(c.sides);
            button->setFocusPolicy(Qt::StrongFocus);
            FocusWindow window(button);
            ASSERT_TRUE(kittest::ShowExposed(window.window));
            const std::string name = std::string(c.name) + (byKeyboard ? " by keyboard" : " by mouse");
            QImage image;
            ASSERT_TRUE(kittest::WhileActive(window.window, [&]() -> ::testing::AssertionResult {
                window.edit->setFocus(Qt::OtherFocusReason);
                if (byKeyboard)
                    QTest::keyClick(window.edit, Qt::Key_Tab);
                else
                    QTest::mouseClick(button, Qt::LeftButton, {},
                                      QPoint(button->width() / 2, button->height() / 2));
                if (!button->hasFocus())
                    return ::testing::AssertionFailure() << name << ": the button has no focus";
                image = kittest::Grab(*button);
                return ::testing::AssertionSuccess();
            })) << name;
            if (byKeyboard) {
                EXPECT_TRUE(PixelIs(image, c.onFrame, kBlue, 0, name));
                EXPECT_NE(image.pixelColor(c.insideFrame), kBlue) << name;
            } else {
                EXPECT_EQ(CountPixels(image, kBlue), 0) << name;
            }
        }
    }
}

// Panels of the kit's buttons under a style sheet of their own, each shown in the window's stack and
// deleted, as a project's screens are at every open and close: nothing stays in use. A button reset
// its own style after its panel had told the style-sheet caches it was gone, and the reset parsed the
// panel's sheet anew into an entry of the gone panel, about 3 KB a button for good.
TEST(Styles, PanelsOfTheKitsButtonsDeletedWithTheirStyleSheetsLeaveNothingInUse) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap is not the one the C library counts";
#endif
    // The pictures the style sheet's painting keeps are a cache of their own, with its own limit.
    const int pictureCache = QPixmapCache::cacheLimit();
    QPixmapCache::setCacheLimit(0);
    QWidget window;
    auto* stack = new QStackedWidget(&window);
    (new QHBoxLayout(&window))->addWidget(stack);
    window.resize(400, 300);
    ASSERT_TRUE(kittest::ShowExposed(window));
    const QString sheet = LoadStyleSheet(QStringLiteral(":/Style/SequenceStyles.css"));
    ASSERT_FALSE(sheet.isEmpty());
    const auto showAndDeleteAPanel = [&] {
        auto* panel = new QWidget;
        panel->setStyleSheet(sheet);
        auto* layout = new QHBoxLayout(panel);
        for (int i = 0; i < 4; ++i) {
            layout->addWidget(new HyperlinkButton(QIcon(), QStringLiteral("Export"), panel));
            layout->addWidget(new ToolButton(QIcon(), 0, panel));
            layout->addWidget(new Button(QStringLiteral("Apply"), QPixmap(), 0, panel));
        }
        stack->addWidget(panel);
        stack->setCurrentWidget(panel);
        QCoreApplication::processEvents();
        delete panel;
        QCoreApplication::processEvents();
    };
    const auto inUseKilobytes = [] {
        const struct mallinfo2 counts = mallinfo2();
        return double(counts.uordblks + counts.hblkhd) / 1024.0;
    };
    // The first panels fill what stays for good (the fonts' glyphs, the parsed application sheet).
    for (int i = 0; i < 10; ++i)
        showAndDeleteAPanel();
    const double before = inUseKilobytes();
    constexpr int kPanels = 60;
    for (int i = 0; i < kPanels; ++i)
        showAndDeleteAPanel();
    const double perPanel = (inUseKilobytes() - before) / kPanels;
    QPixmapCache::setCacheLimit(pictureCache);
    // Twelve buttons a panel kept some 34 KB; what stays now is Qt's own caches filling up, some 2 KB
    // a panel over these panels and under 1 KB over four times as many.
    EXPECT_LT(perPanel, 8.0) << "KB in use per panel";
}

TEST(Styles, TheRubberBandIsAWhiteOutlineOverAFaintVeil) {
    RubberBandStyle style;
    QImage image(30, 20, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QStyleOptionRubberBand option;
    option.rect = QRect(0, 0, 20, 10);
    option.shape = QRubberBand::Rectangle;
    {
        QPainter painter(&image);
        style.drawControl(QStyle::CE_RubberBand, &option, &painter);
    }
    EXPECT_TRUE(PixelIs(image, {0, 5}, Qt::white, 0, "rubber band left"));
    EXPECT_TRUE(PixelIs(image, {19, 5}, Qt::white, 0, "rubber band right"));
    EXPECT_TRUE(PixelIs(image, {10, 9}, Qt::white, 0, "rubber band bottom"));
    EXPECT_TRUE(PixelIs(image, {10, 5}, QColor(64, 64, 64), 1, "rubber band veil"));
    EXPECT_TRUE(PixelIs(image, {20, 5}, Qt::black, 0, "outside the band"));
    EXPECT_TRUE(PixelIs(image, {10, 10}, Qt::black, 0, "below the band"));
}

TEST(ScopeGuards, NestedSignalBlockersPutBackTheStateTheyFound) {
    QObject first;
    QObject second;
    QObject alreadyBlocked;
    alreadyBlocked.blockSignals(true);
    {
        SignalBlocker outer{&first, &alreadyBlocked};
        {
            SignalBlocker inner{&first, &second};
            EXPECT_TRUE(first.signalsBlocked());
            EXPECT_TRUE(second.signalsBlocked());
        }
        EXPECT_TRUE(first.signalsBlocked()) << "the outer guard still holds it";
        EXPECT_FALSE(second.signalsBlocked());
        QSignalSpy spy(&first, &QObject::objectNameChanged);
        first.setObjectName("quiet");
        EXPECT_EQ(spy.count(), 0);
    }
    EXPECT_FALSE(first.signalsBlocked());
    EXPECT_TRUE(alreadyBlocked.signalsBlocked()) << "blocked before the guard, blocked after it";

    auto doomed = std::make_unique<QObject>();
    {
        SignalBlocker guard(doomed.get());
        doomed.reset(); // deleted while blocked: the guard's end must not touch it
    }
}

TEST(ScopeGuards, NestedUpdatesBlockersPutBackTheStateTheyFound) {
    QWidget widget;
    {
        UpdatesBlocker outer(&widget);
        {
            UpdatesBlocker inner(&widget);
            EXPECT_FALSE(widget.updatesEnabled());
        }
        EXPECT_FALSE(widget.updatesEnabled());
    }
    EXPECT_TRUE(widget.updatesEnabled());
}

// A view whose panel held its repaints while the view's own guard began (a transaction held the
// tree, a drop built a shot's rows) paints again once the panel lets go, whichever ends first.
namespace {

// A page that builds its rows when first shown, under a repaint guard, as the shot panels do.
struct BuiltOnShow : QWidget {
    QWidget* rows = new QWidget(this);
    void showEvent(QShowEvent* event) override {
        const UpdatesBlocker guard(rows);
        QWidget::showEvent(event);
    }
};

} // namespace

// A stacked widget holds the repaints of its pages while it switches them: a page that builds under
// a guard then still paints, as a shot's panel opened by a drop must.
TEST(ScopeGuards, APageShownByAStackedWidgetUnderAGuardPaintsAfterTheSwitch) {
    QStackedWidget stack;
    stack.addWidget(new QWidget());
    auto* page = new BuiltOnShow();
    stack.addWidget(page);
    stack.resize(200, 100);
    ASSERT_TRUE(kittest::ShowExposed(stack));
    stack.setCurrentWidget(page);
    EXPECT_TRUE(stack.updatesEnabled());
    EXPECT_TRUE(page->rows->updatesEnabled());
}

TEST(ScopeGuards, AnUpdatesBlockerOverAHeldParentLeavesTheChildToFollowIt) {
    QWidget panel;
    auto* view = new QWidget(&panel);
    for (const bool parentFirst : {true, false}) {
        panel.setUpdatesEnabled(false);
        {
            UpdatesBlocker guard(view);
            EXPECT_FALSE(view->updatesEnabled());
            if (parentFirst)
                panel.setUpdatesEnabled(true);
        }
        if (!parentFirst)
            panel.setUpdatesEnabled(true);
        EXPECT_TRUE(view->updatesEnabled()) << (parentFirst ? "parent first" : "guard first");
    }
    // A widget held by name stays held by its holder, even when the holder lets go inside the guard.
    view->setUpdatesEnabled(false);
    {
        UpdatesBlocker guard(view);
        view->setUpdatesEnabled(true);
    }
    EXPECT_TRUE(view->updatesEnabled());
}
