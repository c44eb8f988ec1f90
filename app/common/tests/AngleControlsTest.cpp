// The angle controls on real windows: the picture dial pressed and dragged at exact pixels, the
// rotation control in turns and degrees with its dial row, the orientation control, and the layer
// choice.

#include "WidgetTestSupport.h"

#include <kit/Dial.h>
#include <kit/Label.h>
#include <kit/LabelScrubber.h>
#include <kit/Orientation3DControlWidget.h>
#include <kit/RotationControlWidget.h>
#include <model/KeyFrameMetaTypes.h>
#include <propertytree/LayerControlWidget.h>

#include <project/PointLayer.h>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

using namespace oxel::ui::common;

namespace {

// Records the presses that reach it, as a panel behind a control would see them.
struct Parent : QWidget {
    int presses = 0;
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

struct DialHost {
    Parent window;
    Dial* dial = new Dial();
    QLineEdit* other = new QLineEdit();
    DialHost() {
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(dial);
        layout->addWidget(other);
        dial->setRange(0, 359);
        window.move(400, 300);
    }
};

void Send(QWidget* target, QEvent::Type type, const QPoint& at, Qt::MouseButton button,
          Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// The pixel of a 45 x 45 dial at an angle from 12 o'clock, 15 pixels from the centre.
QPoint OnDial(double degrees) {
    const double a = degrees * M_PI / 180.0;
    return QPoint(static_cast<int>(std::lround(22.5 + 15 * std::sin(a))),
                  static_cast<int>(std::lround(22.5 - 15 * std::cos(a))));
}

void OpenEditor(LabelScrubber* scrubber) {
    const QPoint at(scrubber->width() - 8, 8);
    Send(scrubber, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Send(scrubber, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// Types into the scrubber's inline editor and ends the entry with the key, in an active window.
::testing::AssertionResult TypeInto(QWidget& window, LabelScrubber* scrubber, const QString& text,
                                    Qt::Key key, const std::function<void()>& before = {}) {
    return kittest::WhileActive(window, [&]() -> ::testing::AssertionResult {
        if (before)
            before();
        OpenEditor(scrubber);
        QLineEdit* editor = scrubber->InlineEditor();
        if (!kittest::WaitFor([&] { return editor->hasFocus(); }))
            return ::testing::AssertionFailure() << "the editor never took the focus";
        if (!text.isNull()) {
            editor->selectAll();
            QTest::keyClicks(editor, text);
        }
        QTest::keyClick(editor, key);
        return ::testing::AssertionSuccess();
    });
}

} // namespace

TEST(Dial, APressSetsTheAngleUnderThePointer) {
    DialHost host;
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    EXPECT_EQ(host.dial->size(), QSize(45, 45));
    const struct {
        QPoint at;
        int angle;
    } cases[] = {{{23, 0}, 1},    {{22, 0}, 358},  {{22, 22}, 315},
                 {{22, 44}, 181}, {{23, 44}, 178}, {{44, 22}, 88}};
    QSignalSpy changed(host.dial, &Dial::SignalValueChanged);
    QSignalSpy finished(host.dial, &Dial::SignalEditingFinished);
    for (const auto& c : cases) {
        changed.clear();
        finished.clear();
        Send(host.dial, QEvent::MouseButtonPress, c.at, Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(host.dial->value(), c.angle) << c.at.x() << "," << c.at.y();
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed.at(0).at(0).toDouble(), c.angle);
        EXPECT_EQ(changed.at(0).at(1).value<Dial::DialChangedState>(), Dial::DialJumped);
        // The release at the same place changes nothing but still ends the edit.
        Send(host.dial, QEvent::MouseButtonRelease, c.at, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(finished.count(), 1);
        EXPECT_FALSE(host.dial->isSliderDown());
    }
    EXPECT_EQ(AngleFromPosition(QPointF(61, 100), 122, 122), 180);
    EXPECT_EQ(AngleFromPosition(QPointF(61.05, 10), 122, 122), 0);

    // Other buttons go to the panel behind; model values and the wheel report nothing.
    changed.clear();
    Send(host.dial, QEvent::MouseButtonPress, QPoint(40, 22), Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(host.window.presses, 1);
    host.dial->SetValue(QVariant(200));
    EXPECT_EQ(host.dial->value(), 200);
    EXPECT_EQ(host.dial->ChangedState(), Dial::DialSet);
    QWheelEvent wheel(QPointF(22, 22), QPointF(host.dial->mapToGlobal(QPoint(22, 22))), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(host.dial, &wheel);
    EXPECT_EQ(host.dial->value(), 200);
    EXPECT_EQ(changed.count(), 0);
}

TEST(Dial, ADragFollowsThePointerPastTwelveAndTheCommittedValueComesFromFocus) {
    DialHost host;
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    host.dial->setFocusPolicy(Qt::StrongFocus);
    ASSERT_TRUE(kittest::WhileActive(host.window, [&]() -> ::testing::AssertionResult {
        host.dial->SetValue(QVariant(30));
        host.other->setFocus();
        host.dial->setFocus(Qt::MouseFocusReason);
        if (!kittest::WaitFor([&] { return host.dial->hasFocus(); }))
            return ::testing::AssertionFailure() << "no focus";
        return ::testing::AssertionSuccess();
    }));
    EXPECT_EQ(host.dial->CommittedValue(), QVariant(30));
    QSignalSpy changed(host.dial, &Dial::SignalValueChanged);
    Send(host.dial, QEvent::MouseButtonPress, OnDial(350), Qt::LeftButton, Qt::LeftButton);
    const int start = host.dial->value();
    EXPECT_NEAR(start, 350, 3);
    Send(host.dial, QEvent::MouseMove, OnDial(10), Qt::NoButton, Qt::LeftButton);
    EXPECT_NEAR(host.dial->value(), 10, 3);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(1).at(1).value<Dial::DialChangedState>(), Dial::DialMoved);
    Send(host.dial, QEvent::MouseButtonRelease, OnDial(10), Qt::LeftButton, Qt::NoButton);
    // A second drag without a new focus-in keeps the first committed value.
    Send(host.dial, QEvent::MouseButtonPress, OnDial(90), Qt::LeftButton, Qt::LeftButton);
    Send(host.dial, QEvent::MouseButtonRelease, OnDial(90), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(host.dial->CommittedValue(), QVariant(30));
}

TEST(Dial, TheHandlePictureTurnsWithTheValue) {
    kittest::BackgroundWindow host(QSize(100, 80));
    auto* dial = host.Add(new Dial());
    dial->setRange(0, 359);
    ASSERT_TRUE(kittest::ShowExposed(host.window));
    const QImage handle = QPixmap(QStringLiteral(":/Icons/Special/dial_handle.png")).toImage();
    ASSERT_EQ(handle.size(), QSize(45, 45));
    const QColor up = handle.pixelColor(22, 8);
    ASSERT_GT(up.alpha(), 200) << "the stand-in handle points up";
    dial->SetValue(QVariant(0));
    EXPECT_TRUE(kittest::PixelIs(host.Picture(dial), {22, 8}, up, 40, "Dial-handle-up"));
    dial->SetValue(QVariant(90));
    const QImage turned = host.Picture(dial);
    EXPECT_TRUE(kittest::PixelIs(turned, {37, 22}, up, 40, "Dial-handle-right"));
    EXPECT_FALSE(kittest::CloseTo(turned.pixelColor(22, 8), up, 40));
}

TEST(RotationControl, TurnsAndDegreesInSinglePrecision) {
    RotationControlWidget rotation(1001, RotationControlFactoryData());
    ASSERT_NE(rotation.TurnsScrubber(), nullptr);
    ASSERT_NE(rotation.RichWidget(), nullptr);
    QSignalSpy changed(&rotation, &RotationControlWidget::SignalValueChanged);
    QSignalSpy finished(&rotation, &RotationControlWidget::SignalEditingFinished);
    const struct {
        float value;
        int turns;
        const char* degrees;
        int dial;
        const char* absolute;
    } cases[] = {
        {-90.0f, 0, "-90.0", 270, "-90.0"},
        {725.0f, 2, "5.0", 4, "725.0"}, // 725 / 360 in floats is 2.0138888; its part of a turn is 4.99998
        {360.0f, 1, "0.0", 0, "360.0"},
        {-450.0f, -1, "-90.0", 270, "-450.0"},
    };
    for (const auto& c : cases) {
        rotation.SetValue(QVariant(c.value));
        EXPECT_EQ(rotation.Value(), QVariant(c.value));
        EXPECT_EQ(rotation.TurnsScrubber()->Value().toInt(), c.turns) << c.value;
        EXPECT_EQ(rotation.DegreesScrubber()->ShownText(), QString::fromLatin1(c.degrees)) << c.value;
        EXPECT_EQ(rotation.RichDial()->value(), c.dial) << c.value;
        EXPECT_EQ(rotation.RichWidget()->ValueLabel()->text(),
                  QString::fromLatin1(c.absolute) + QChar(0x00B0));
    }
    EXPECT_EQ(changed.count() + finished.count(), 0) << "model values are no edit";
    EXPECT_EQ(rotation.RichWidget()->height(), 55);
    EXPECT_EQ(rotation.RichWidget()->AbsoluteLabel()->text(), "Absolute:");
}

// The row that shows the rich widget deletes it while the control lives on: the dial's last
// events pass the control's filter while the rich widget is half destroyed.
TEST(RotationControl, ARichWidgetDeletedByItsRowLeavesTheControlWorking) {
    RotationControlWidget rotation(1001, RotationControlFactoryData());
    auto* row = new QWidget;
    rotation.RichWidget()->setParent(row);
    delete row;
    EXPECT_EQ(rotation.RichWidget(), nullptr);
    EXPECT_EQ(rotation.RichDial(), nullptr);
    rotation.SetValue(QVariant(-450.0f));
    EXPECT_EQ(rotation.Value(), QVariant(-450.0f));
    EXPECT_EQ(rotation.DegreesScrubber()->ShownText(), QStringLiteral("-90.0"));
}

TEST(RotationControl, ARangeWithinOneTurnHasNoTurnsAndItsDialStopsAtTheEnd) {
    RotationControlWidget treeRow(1000, RotationControlFactoryData(0.0f, 359.9f, 0));
    EXPECT_EQ(treeRow.TurnsScrubber(), nullptr);
    EXPECT_EQ(treeRow.RichWidget(), nullptr);

    auto* rotation = new RotationControlWidget(1001, RotationControlFactoryData(0.0f, 359.9f, 0));
    ASSERT_NE(rotation->RichWidget(), nullptr);
    EXPECT_EQ(rotation->RichWidget()->AbsoluteLabel(), nullptr);
    EXPECT_EQ(rotation->RichWidget()->ValueLabel(), nullptr);
    EXPECT_EQ(rotation->RichDial()->maximum(), 359);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(rotation);
    layout->addWidget(rotation->RichWidget());
    window.move(400, 300);
    ASSERT_TRUE(kittest::ShowExposed(window));
    Dial* dial = rotation->RichDial();
    QSignalSpy changed(rotation, &RotationControlWidget::SignalValueChanged);
    QSignalSpy finished(rotation, &RotationControlWidget::SignalEditingFinished);

    rotation->SetValue(QVariant(340.0f));
    Send(dial, QEvent::MouseButtonPress, OnDial(340), Qt::LeftButton, Qt::LeftButton);
    const float pressed = rotation->Value().toFloat();
    EXPECT_NEAR(pressed, 340.0f, 3.0f);
    // Across 12 o'clock clockwise: the angle grows, up to the end of the range, and stays there.
    Send(dial, QEvent::MouseMove, OnDial(355), Qt::NoButton, Qt::LeftButton);
    EXPECT_NEAR(rotation->Value().toFloat(), 355.0f, 3.0f);
    Send(dial, QEvent::MouseMove, OnDial(10), Qt::NoButton, Qt::LeftButton);
    EXPECT_FLOAT_EQ(rotation->Value().toFloat(), 359.9f);
    Send(dial, QEvent::MouseMove, OnDial(30), Qt::NoButton, Qt::LeftButton);
    EXPECT_FLOAT_EQ(rotation->Value().toFloat(), 359.9f);
    Send(dial, QEvent::MouseButtonRelease, OnDial(30), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_GE(changed.count(), 3);
    EXPECT_FLOAT_EQ(rotation->CommittedValue().toFloat(), 340.0f);
}

TEST(RotationControl, DialDragsAcrossTwelveAddAndTypedDegreesKeepTheTurns) {
    auto* rotation = new RotationControlWidget(1001, RotationControlFactoryData());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(rotation);
    layout->addWidget(rotation->RichWidget());
    window.move(400, 300);
    window.resize(300, 120);
    ASSERT_TRUE(kittest::ShowExposed(window));
    Dial* dial = rotation->RichDial();

    rotation->SetValue(QVariant(350.0f));
    Send(dial, QEvent::MouseButtonPress, OnDial(350), Qt::LeftButton, Qt::LeftButton);
    const int at = dial->value();
    EXPECT_FLOAT_EQ(rotation->Value().toFloat(), static_cast<float>(at));
    Send(dial, QEvent::MouseMove, OnDial(10), Qt::NoButton, Qt::LeftButton);
    const int to = dial->AngleAt(OnDial(10));
    EXPECT_FLOAT_EQ(rotation->Value().toFloat(), static_cast<float>(360 + to)) << "not " << to - at;
    Send(dial, QEvent::MouseButtonRelease, OnDial(10), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(rotation->TurnsScrubber()->Value().toInt(), 1);

    const struct {
        const char* typed;
        float absolute;
        int turns;
        const char* degrees;
    } cases[] = {{"400", 400.0f, 1, "40.0"}, {"-400", -40.0f, 1, "-400.0"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(TypeInto(window, rotation->DegreesScrubber(), QString::fromLatin1(c.typed),
                             Qt::Key_Return, [&] { rotation->SetValue(QVariant(370.0f)); }))
            << c.typed;
        EXPECT_NEAR(rotation->Value().toFloat(), c.absolute, 1e-3f) << c.typed;
        EXPECT_EQ(rotation->TurnsScrubber()->Value().toInt(), c.turns) << c.typed;
        EXPECT_EQ(rotation->DegreesScrubber()->ShownText(), QString::fromLatin1(c.degrees)) << c.typed;
    }
}

TEST(RotationControl, ScrubbedTurnsShowTurnsAndDegreesWithOneSign) {
    auto* rotation = new RotationControlWidget(1001, RotationControlFactoryData());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(rotation);
    window.move(400, 300);
    window.resize(300, 40);
    ASSERT_TRUE(kittest::ShowExposed(window));
    QSignalSpy changed(rotation, &RotationControlWidget::SignalValueChanged);
    QSignalSpy finished(rotation, &RotationControlWidget::SignalEditingFinished);
    LabelScrubber* turns = rotation->TurnsScrubber();
    const auto scrub = [&](const QPoint& by) {
        const QPoint at(10, 8);
        const QPoint global = turns->mapToGlobal(at);
        Send(turns, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        for (const QPoint& offset : {QPoint(1, 0), by}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(at + offset), QPointF(global + offset), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(turns, &move);
        }
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at + by), QPointF(global + by), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(turns, &up);
    };
    const struct {
        float start;
        QPoint by; // one turn per pixel of right-and-up
        float absolute;
        int shownTurns;
        const char* shownDegrees;
    } cases[] = {
        {90.0f, {-10, -9}, -270.0f, 0, "-270.0"}, // -1 turn and +90: shown as 0 turns and -270
        {-90.0f, {10, 8}, 630.0f, 1, "270.0"},    // +2 turns and -90: shown as 1 turn and +270
        {400.0f, {12, 10}, 1120.0f, 3, "40.0"},   // +2 turns, same signs
    };
    for (const auto& c : cases) {
        rotation->SetValue(QVariant(c.start));
        changed.clear();
        finished.clear();
        scrub(c.by);
        EXPECT_FLOAT_EQ(rotation->Value().toFloat(), c.absolute) << c.start;
        EXPECT_EQ(turns->ShownText(), QString::number(c.shownTurns)) << c.start;
        EXPECT_EQ(rotation->DegreesScrubber()->ShownText(), QString::fromLatin1(c.shownDegrees)) << c.start;
        EXPECT_EQ(rotation->RichWidget()->ValueLabel()->text(),
                  QString::number(c.absolute, 'f', 1) + QChar(0x00B0));
        EXPECT_FLOAT_EQ(rotation->CommittedValue().toFloat(), c.start);
        EXPECT_GE(changed.count(), 1);
        EXPECT_EQ(finished.count(), 1);
    }
}

TEST(Orientation3DControl, ScrubberEditsCommitByTheirKey) {
    auto* orientation = new Orientation3DControlWidget(1001, 0.0, 360.0);
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(orientation);
    layout->addWidget(new QLineEdit());
    window.move(400, 300);
    window.resize(400, 50);
    ASSERT_TRUE(kittest::ShowExposed(window));
    QSignalSpy changed(orientation, &Orientation3DControlWidget::SignalValueChanged);
    QSignalSpy finished(orientation, &Orientation3DControlWidget::SignalEditingFinished);
    const auto reset = [&] {
        orientation->SetValue(QVariant::fromValue(oxel::project::Orientation3D{10.0f, 20.0f, 30.0f}));
        finished.clear();
    };
    reset();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(orientation->ScrubberY()->ShownText(), "20.0");

    ASSERT_TRUE(TypeInto(window, orientation->ScrubberY(), QString(), Qt::Key_Tab, reset));
    orientation->ScrubberZ()->SetIndeterminate(false);
    EXPECT_EQ(finished.count(), 0) << "Tab without a change";
    ASSERT_TRUE(TypeInto(window, orientation->ScrubberY(), QString(), Qt::Key_Return, reset));
    EXPECT_EQ(finished.count(), 1) << "Return always";
    ASSERT_TRUE(TypeInto(window, orientation->ScrubberY(), QStringLiteral("45"), Qt::Key_Return, reset));
    EXPECT_EQ(finished.count(), 1);
    const auto value = orientation->Value().value<oxel::project::Orientation3D>();
    EXPECT_FLOAT_EQ(value.X, 10.0f);
    EXPECT_FLOAT_EQ(value.Y, 45.0f);
    EXPECT_FLOAT_EQ(value.Z, 30.0f);
    EXPECT_FLOAT_EQ(orientation->CommittedValue().value<oxel::project::Orientation3D>().Y, 20.0f);
    EXPECT_EQ(orientation->ScrubberZ()->ShownText(), "30.0");
}

TEST(LayerControl, NoneComesFirstAndRefillingIsSilent) {
    LayerControlWidget layers;
    QSignalSpy index(&layers, &QComboBox::currentIndexChanged);
    QSignalSpy finished(&layers, &ComboBox::SignalEditingFinished);
    const auto first = oxel::project::PointLayer::Create(L"Ünïcode 𝄞");
    const auto second = oxel::project::PointLayer::Create(L"Second");
    layers.SetLayers({first, second});
    layers.SetLayers({second, first});
    EXPECT_EQ(index.count(), 0);
    EXPECT_EQ(finished.count(), 0);
    ASSERT_EQ(layers.count(), 3);
    EXPECT_EQ(layers.itemText(0), "None");
    EXPECT_EQ(layers.itemData(0).value<kcore::KtID>(), kcore::KtID());
    EXPECT_EQ(layers.itemText(2), QString::fromStdWString(L"Ünïcode 𝄞"));
    EXPECT_EQ(layers.itemData(2).value<kcore::KtID>(), first->ID());
    layers.SetValue(QVariant::fromValue(first->ID()));
    EXPECT_EQ(layers.currentIndex(), 2);
    layers.setCurrentIndex(0);
    EXPECT_EQ(layers.Value().value<kcore::KtID>(), kcore::KtID());
    EXPECT_EQ(layers.CommittedValue().value<kcore::KtID>(), first->ID());
    EXPECT_EQ(layers.metaObject()->className(), std::string("oxel::ui::common::LayerControlWidget"));
}
