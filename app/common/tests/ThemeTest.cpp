// The theme's values, the style-sheet cache, the colour conversion, the comparison at shown
// precision and the override cursor, with the application object of the program (Fusion and the
// common style sheet).

#include <kit/StyleSheets.h>
#include <kit/Theme.h>
#include <kit/UiTheme.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLinearGradient>
#include <QMessageBox>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace oxel::ui::common;
using oxel::ui::DarkGreyColor;
using oxel::ui::HeadingFont;
using oxel::ui::HighlightPen;

TEST(Theme, TheApplicationRunsFusionWithTheCommonStyleSheet) {
    const QString sheet = qApp->styleSheet();
    EXPECT_FALSE(sheet.isEmpty());
    EXPECT_EQ(sheet, LoadStyleSheet(":/Style/CommonStyles.css"));
    // The style sheet wraps the application's style; without it the style shows its name.
    qApp->setStyleSheet(QString());
    EXPECT_EQ(QApplication::style()->name(), "fusion");
    // The application object is shared by all tests in the program, so the sheet goes back at
    // once. The check above is an EXPECT, so this line is reached even when it fails.
    qApp->setStyleSheet(sheet);
}

// The windows the toolkit makes are dark as the program's own: a message box, the file chooser
// and a combo box's pop-up list, each shown and seen on the screen.
TEST(Theme, MessageBoxesFileChoosersAndPopUpListsAreDark) {
    // Draws the widget into an image and judges one pixel: a grey value below 110 counts as dark.
    // As an EXPECT it lets the remaining windows be looked at after a failure.
    const auto darkAt = [](QWidget& widget, const QPoint& at, const char* what) {
        const QImage picture = widget.grab().toImage();
        const QColor colour = picture.pixelColor(at);
        EXPECT_LT(qGray(colour.rgb()), 110) << what << " " << colour.name().toStdString();
    };
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Lorvex"), QStringLiteral("A message."),
                    QMessageBox::Ok);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    darkAt(box, QPoint(3, box.height() - 3), "message box");
    // The label is found by the object name Qt gives it inside its message box, so a Qt release
    // that renames it would stop the test at the next line.
    QLabel* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(text, nullptr);
    // Dark text on a dark box would pass the pixel check, so the text colour has to be light as
    // well: above 150 against a background below 110.
    EXPECT_GT(qGray(text->palette().color(QPalette::WindowText).rgb()), 150);

    QFileDialog chooser(nullptr, QStringLiteral("Export"), QDir::tempPath());
    // A native chooser is drawn by the system: it would ignore the style sheet and have no child
    // widget to find. The option is set before the chooser is shown.
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
    darkAt(chooser, QPoint(3, chooser.height() - 3), "file chooser");
    QAbstractItemView* files = chooser.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    ASSERT_NE(files, nullptr);
    darkAt(*files->viewport(), QPoint(files->viewport()->width() - 3, files->viewport()->height() - 3),
           "file list");

    QComboBox combo;
    combo.addItems({QStringLiteral("One"), QStringLiteral("Two")});
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    combo.showPopup();
    QAbstractItemView* list = combo.view();
    // The pop-up list lives in a window of its own, so that window is waited for and not the combo
    // box's.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    darkAt(*list->viewport(), QPoint(list->viewport()->width() - 3, list->viewport()->height() - 2),
           "pop-up list");
    combo.hidePopup();
}

TEST(Theme, SharedColoursPensAndBrushes) {
    const struct {
        const char* name;
        QColor actual;
        QColor expected;
    } colours[] = {
        {"BorderGreyColor", BorderGreyColor(), QColor(64, 64, 64, 255)},
        {"HighlightBlueColor", HighlightBlueColor(), QColor(64, 128, 255, 255)},
        {"MidGreyColor", MidGreyColor(), QColor(122, 122, 122, 255)},
        {"TranslucentWhiteColor", TranslucentWhiteColor(), QColor(255, 255, 255, 127)},
        {"ShadowTintColor", ShadowTintColor(), QColor(0, 0, 0, 63)},
        {"WhiteColor", WhiteColor(), QColor(255, 255, 255, 255)},
        {"DarkGreyColor", DarkGreyColor(), QColor(51, 51, 51, 255)},
        {"PanelBackgroundBrush", PanelBackgroundBrush().color(), QColor(77, 77, 77, 255)},
        {"FaintShadeBrush", FaintShadeBrush().color(), QColor(0, 0, 0, 12)},
        {"HighlightPen", HighlightPen().color(), QColor(64, 128, 255, 255)},
        {"BorderGreyPen", BorderGreyPen().color(), QColor(64, 64, 64, 255)},
    };
    // QColor compares alpha too, so a translucent white that turned opaque would fail here.
    for (const auto& c : colours)
        EXPECT_EQ(c.actual, c.expected) << c.name;
    EXPECT_EQ(PanelBackgroundBrush().style(), Qt::SolidPattern);
    EXPECT_EQ(FaintShadeBrush().style(), Qt::SolidPattern);
    for (const QPen& pen : {HighlightPen(), BorderGreyPen()}) {
        // Width 0 makes a cosmetic pen, which draws one pixel wide however the painter is scaled.
        EXPECT_EQ(pen.widthF(), 0.0);
        EXPECT_EQ(pen.style(), Qt::SolidLine);
    }

    const QBrush sunken = SunkenGradientBrush(QPointF(0, 2), QPointF(0, 30));
    // gradient() returns a pointer to the base class, and null for a brush without a gradient. The
    // two assertions below therefore have to come before start() and finalStop(), which exist only
    // on the linear kind.
    const auto* gradient = static_cast<const QLinearGradient*>(sunken.gradient());
    ASSERT_NE(gradient, nullptr);
    ASSERT_EQ(gradient->type(), QGradient::LinearGradient);
    EXPECT_EQ(gradient->start(), QPointF(0, 2));
    EXPECT_EQ(gradient->finalStop(), QPointF(0, 30));
    const QGradientStops expectedStops{{0.0, QColor(57, 57, 57, 255)}, {1.0, QColor(68, 68, 68, 255)}};
    EXPECT_EQ(gradient->stops(), expectedStops);
}

TEST(Theme, FontsAskForTrebuchetAtPixelSizesWithAntialiasing) {
    const struct {
        const char* name;
        QFont font;
        int pixelSize;
        int weight;
    } fonts[] = {
        {"SmallBoldFont", SmallBoldFont(), 10, QFont::Bold},
        {"CaptionFont", CaptionFont(), 12, QFont::DemiBold},
        {"HeadingFont(14)", HeadingFont(14), 14, QFont::DemiBold},
        {"NormalFont(11)", NormalFont(11), 11, QFont::Normal},
    };
    for (const auto& f : fonts) {
        // family() gives the name that was asked for, not the font the system picked, so this
        // holds on machines without Trebuchet MS.
        EXPECT_EQ(f.font.family(), "Trebuchet MS") << f.name;
        EXPECT_EQ(f.font.pixelSize(), f.pixelSize) << f.name;
        EXPECT_EQ(f.font.weight(), f.weight) << f.name;
        // The strategy is a set of flags, so the one bit is masked out and others may be set
        // beside it.
        EXPECT_EQ(f.font.styleStrategy() & QFont::PreferAntialias, QFont::PreferAntialias) << f.name;
        EXPECT_FALSE(f.font.italic()) << f.name;
    }
}

TEST(Theme, AStyleSheetIsReadOncePerPathAndAMissingOneStaysEmpty) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("Late.css");
    // The folder is new, so this path cannot have been asked for before. The file does not exist
    // yet, and the empty result is what gets cached.
    EXPECT_EQ(LoadStyleSheet(path), "");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("QWidget { color: red; }");
    // Closing writes the text to disk. From here a second read would find it, so the empty answer
    // below can only come from the cache. A sheet must therefore exist before its first request.
    file.close();
    EXPECT_EQ(LoadStyleSheet(path), "") << "the empty text of the first request is kept";

    for (const char* sheet :
         {":/Style/CommonStyles.css", ":/Style/SequenceStyles.css", ":/Style/CompositionStyles.css"}) {
        const QString first = LoadStyleSheet(sheet);
        EXPECT_FALSE(first.isEmpty()) << sheet;
        EXPECT_EQ(LoadStyleSheet(sheet), first) << sheet;
    }
}

TEST(Theme, TheStyleSheetsSelectTheWidgetsThePanelsName) {
    const struct {
        const char* sheet;
        QStringList selectors;
    } sheets[] = {
        {":/Style/CommonStyles.css",
         {"QSplitter#CustomSplitter", "splitter_handle.png", "QScrollBar:horizontal", "QScrollBar:vertical",
          "#WorkspaceMenuList", "QToolTip", "#PropertyTreeGroupWidget", "#PropertyTreeGroupWidgetTitle",
          "#PropertyTreeControlWidget", "#PropertyTreeControlWidgetTitle", "#PropertyTreeDropIndicator",
          "QProgressBar", "#tabContainer", "QTabWidget", "QTabBar"}},
        {":/Style/SequenceStyles.css",
         {"#TimeEditorWidget", "#TrackListHeader", "#BreadcrumbTrail", "#ZeroWidthScrollbar",
          "#TimelineDropIndicator"}},
        {":/Style/CompositionStyles.css",
         {"#CompositionPanel", "#BreadcrumbTrail", "#TimebarEndSpacer", "#LayerTreeHeader",
          "#TimeEditorWidget", "#MainSplitter", "#CornerWidget", "#LayerTreeWidget", "#GroupTreeWidget",
          "#MaskTreeWidget", "#PropertyTreeWidget", "#PropertyField", "#PropertyEdit",
          "#CompositionNewObjectButton", "#TimelineDropIndicator"}},
    };
    for (const auto& s : sheets) {
        const QString text = LoadStyleSheet(s.sheet);
        // Qt reports nothing when a selector matches no widget, so a renamed one would just lose
        // its style without notice. This is a plain, case-sensitive text search; whether a rule
        // takes effect is not tested.
        for (const QString& selector : s.selectors)
            EXPECT_TRUE(text.contains(selector)) << s.sheet << " lacks " << selector.toStdString();
    }
}

TEST(Theme, ColoursConvertToFloatsAndBackByTruncation) {
    // Channels are multiplied by 255 and cut, not rounded: 0.5 gives 127.5 and so 127, 0.999 gives
    // 254, 0.01 gives 2. Values outside 0 to 1 are limited first, so 1.5 becomes 255 and -0.25
    // becomes 0; NaN becomes 0 too.
    const struct {
        kcore::KtColorRGBA_32f floats;
        QColor expected;
    } cases[] = {
        {{1.0f, 0.5f, 0.0f, 1.0f}, QColor(255, 127, 0, 255)},
        {{0.999f, 0.2f, 0.01f, 0.5f}, QColor(254, 51, 2, 127)},
        // Bright float colours and broken channels still give a valid colour.
        {{1.5f, -0.25f, std::numeric_limits<float>::quiet_NaN(), 2.0f}, QColor(255, 0, 0, 255)},
    };
    for (const auto& c : cases) {
        const QColor converted = ToQColor(c.floats);
        EXPECT_TRUE(converted.isValid());
        EXPECT_EQ(converted, c.expected) << c.floats.R << " " << c.floats.G << " " << c.floats.B;
    }
    const kcore::KtColorRGBA_32f orange = ToKtColor(QColor(255, 127, 0, 51));
    EXPECT_FLOAT_EQ(orange.R, 1.0f);
    EXPECT_FLOAT_EQ(orange.G, 127.0f / 255.0f);
    EXPECT_FLOAT_EQ(orange.B, 0.0f);
    EXPECT_FLOAT_EQ(orange.A, 0.2f);
    // Because the way back truncates, a quotient that lands a hair below the whole number would
    // lose a step. Trying all 256 values shows that none does.
    for (int value = 0; value < 256; ++value) {
        const QColor grey(value, value, value, value);
        ASSERT_EQ(ToQColor(ToKtColor(grey)), grey) << value;
    }
}

TEST(Theme, ValuesAreEqualWhenTheyPrintAlikeWithTheShownDecimals) {
    // Equality is that of the printed texts, not of a distance: 1.004 prints as "1.00" and 1.006
    // as "1.01". An exact tie goes to the even digit, so 2.5 prints as "2". Decimals run from 0 to
    // 9; with 10 or -1 even equal numbers count as different.
    const struct {
        double a;
        double b;
        int decimals;
        bool equal;
    } cases[] = {
        {1.0, 1.004, 2, true},
        {1.0, 1.006, 2, false},
        {0.12345, 0.12349, 3, true},
        {-0.0001, 0.0001, 3, false}, // "-0.000" and "0.000"
        {0.125, 0.12, 2, true},      // a tie prints as "0.12", unlike QString::number's "0.13"
        {0.125, 0.13, 2, false},
        {2.5, 2.0, 0, true},
        {1.0, 1.0, 9, true},
        {1.0, 1.0, 10, false},
        {1.0, 1.0, -1, false},
        // Texts longer than any fixed buffer still compare whole: these two share a long prefix.
        {1e120, 1e121, 0, false},
        {1e300, 1e300, 9, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EqualAtPrecision(c.a, c.b, c.decimals), c.equal)
            << c.a << " " << c.b << " at " << c.decimals;
}

// Qt keeps override cursors on a stack for the whole application. Three are set here and one
// restore has to clear them all; stacked ones would stay behind for the tests that follow.
TEST(Theme, TheOverrideCursorIsChangedRatherThanStacked) {
    SetOverrideCursorShape(Qt::SizeHorCursor);
    SetOverrideCursorShape(Qt::SizeVerCursor);
    // Stops before the pointer is used, as Qt returns null when no override cursor is set.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SizeVerCursor);
    SetOverrideCursor(QCursor(Qt::BusyCursor));
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    RestoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
