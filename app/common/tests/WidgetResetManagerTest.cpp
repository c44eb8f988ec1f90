// The reset manager of dialogs: whether any control differs from its default, and the reset.

#include <kit/WidgetResetManager.h>
#include <model/TreeItem.h>

#include <QAction>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace oxel::ui::common;

namespace {

// A control with a settable value that counts its reads.
struct FakeControl : AbstractControl {
    QVariant value;
    mutable int reads = 0;
    QVariant Value() const override {
        ++reads;
        return value;
    }
    QVariant CommittedValue() const override { return value; }
    void SetValue(const QVariant& v) override { value = v; }
};

bool LastSignal(const QSignalSpy& spy) {
    return spy.last().at(0).toBool();
}

TEST(WidgetResetManager, TellsWhetherAnyControlDiffersAndResetsThem) {
    WidgetResetManager manager;
    QSignalSpy enable(&manager, &WidgetResetManager::SignalEnableReset);
    manager.SlotCheckValues();
    EXPECT_FALSE(LastSignal(enable));
    manager.SlotResetAll();
    EXPECT_FALSE(LastSignal(enable));

    FakeControl width;
    FakeControl name;
    width.value = 720;
    name.value = QStringLiteral("Shot");
    QAction receiver; // its trigger() slot is called by name after a reset
    QSignalSpy applied(&receiver, &QAction::triggered);
    manager.AddControl(&width, TreeItem::ControlInteger, 720, &receiver, "trigger");
    manager.AddControl(&name, TreeItem::ControlText, QStringLiteral("Shot"), nullptr, nullptr);

    manager.CheckValue(&name);
    EXPECT_FALSE(LastSignal(enable));
    width.value = 640;
    manager.CheckValue(&name);
    EXPECT_TRUE(LastSignal(enable));

    // A control that differs answers at once, reading no other control.
    name.reads = 0;
    manager.CheckValue(&width);
    EXPECT_TRUE(LastSignal(enable));
    EXPECT_EQ(name.reads, 0);

    manager.SlotResetAll();
    EXPECT_FALSE(LastSignal(enable));
    EXPECT_EQ(width.value, QVariant(720));
    EXPECT_EQ(applied.count(), 1);

    // A control at its default is not reset again, so its receiver hears nothing.
    manager.ResetValue(&width);
    EXPECT_EQ(applied.count(), 1);
    EXPECT_FALSE(LastSignal(enable));

    FakeControl stranger;
    manager.CheckValue(&stranger);
    EXPECT_TRUE(LastSignal(enable));

    // Registering again replaces the entry: the new default is what counts.
    manager.AddControl(&width, TreeItem::ControlInteger, 100, nullptr, nullptr);
    manager.SlotCheckValues();
    EXPECT_TRUE(LastSignal(enable));
    manager.ResetValue(&width);
    EXPECT_EQ(width.value, QVariant(100));
    EXPECT_EQ(applied.count(), 1);
    EXPECT_FALSE(LastSignal(enable));
}

} // namespace
