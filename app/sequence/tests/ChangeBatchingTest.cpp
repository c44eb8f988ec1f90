// The final notices that follow a burst of intermediate changes (with the real timer), the
// property changes the effects hear, and what the plug-ins reach through their host instance data.

#include "SequenceTestKit.h"

#include <SettingsSandbox.h>

#include <sequence/SequenceChangeObserver.h>
#include <sequence/SequencePluginInstanceData.h>

#include <common/document/PluginHostServices.h>
#include <model/DataType.h>

#include <QElapsedTimer>
#include <QTest>

namespace seqtest {
namespace {

using Lines = std::vector<std::string>;

class ChangeBatchingTest : public SequenceFixture {
protected:
    // The 0 marks the notice as intermediate; the tests pass 1 in the same place for a final one.
    void Intermediate(const project::SequenceObjectPtr& clip, common::DataField field) {
        model->NotifyDataChanged(ClipObjectType(clip), clip->ID(), field, 0, QVariant());
    }
    // Waits until the spy has heard count more lines, or the time is up.
    bool WaitFor(std::size_t count, int milliseconds = 2000) {
        QElapsedTimer timer;
        timer.start();
        // qWait runs the event loop between looks, which the model's timer needs to fire. More
        // lines than asked for also count as success, so tests that must rule out extra lines wait
        // again before they compare.
        while (spy.lines.size() < count && timer.elapsed() < milliseconds)
            QTest::qWait(2);
        return spy.lines.size() >= count;
    }
};

TEST_F(ChangeBatchingTest, ABurstOfIntermediateChangesEndsInOneFinalChangeAnIntervalAfterTheLast) {
    apptest::SettingsSandbox sandbox;
    // Written before the model is made and started, so the value is in place whenever either step
    // reads it.
    sandbox.WriteSystem(QStringLiteral("GlobalOptions/DataChangeRefreshRate"), 60);
    model = std::make_shared<SequenceModel>(document);
    Start();
    QElapsedTimer sinceLast;
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            QTest::qWait(10);
        Intermediate(v, common::DataFieldVisualObjectEnd);
        // Restarted after each notice, so it ends up measuring from the last one. It starts just
        // after the notice went out and may read slightly short, which the bound of 55 for an
        // interval of 60 allows.
        sinceLast.start();
    }
    ASSERT_TRUE(WaitFor(4));
    EXPECT_GE(sinceLast.elapsed(), 55);
    // More than two further intervals, in which a second final change would show up.
    QTest::qWait(150);
    EXPECT_EQ(spy.Take(),
              (Lines{"changed 1203 V field 2102 (intermediate)", "changed 1203 V field 2102 (intermediate)",
                     "changed 1203 V field 2102 (intermediate)", "changed 1203 V field 2102"}));
}

TEST_F(ChangeBatchingTest, EveryObjectOfABurstGetsItsFinalChangeAndAFinalChangeCancelsOnlyItsOwn) {
    Start();
    // V changes twice yet is owed a single final change, and that one is expected before A's
    // although V's last change is the later.
    Intermediate(v, common::DataFieldVisualObjectEnd);
    Intermediate(w, common::DataFieldVisualObjectEnd);
    Intermediate(a, common::DataFieldAudioObjectEnd);
    Intermediate(v, common::DataFieldVisualObjectEnd);
    // W's final change is delivered now; A's and V's are still owed.
    model->NotifyDataChanged(common::DataTypeVisualObject, w->ID(), common::DataFieldVisualObjectEnd, 1,
                             QVariant());
    // The five lines heard so far have to go, or WaitFor(2) would return at once.
    spy.Take();
    ASSERT_TRUE(WaitFor(2));
    QTest::qWait(100);
    EXPECT_EQ(spy.Take(), (Lines{"changed 1203 V field 2102", "changed 1204 A field 2202"}));
}

TEST_F(ChangeBatchingTest, AFinalChangeWithinTheIntervalLeavesNothingToRepeat) {
    Start();
    Intermediate(v, common::DataFieldVisualObjectEnd);
    model->NotifyDataChanged(common::DataTypeVisualObject, v->ID(), common::DataFieldVisualObjectEnd, 1,
                             QVariant());
    // Long enough for the timer to speak up if the final change had not settled what was owed.
    QTest::qWait(150);
    EXPECT_EQ(spy.Take(), (Lines{"changed 1203 V field 2102 (intermediate)", "changed 1203 V field 2102"}));
}

TEST_F(ChangeBatchingTest, PropertyChangesReachTheEffectWhenFinalAndAreRepeatedAfterABurst) {
    Start();
    // Start may already have called the effect; only calls from here on are to be counted.
    blur->calls.clear();
    model->NotifyPropertyChanged(common::DataTypeVisualEffect, b->ID(), "amount", KtID(),
                                 common::DataFieldNone, 0);
    // The views hear the intermediate change at once, the effect only the final repeat.
    EXPECT_EQ(blur->CountOf(project::testsupport::PluginCall::NotifyPropertyChanged), 0);
    ASSERT_TRUE(WaitFor(2));
    EXPECT_EQ(spy.Take(), (Lines{"property 1900 B amount field 1000 (intermediate)",
                                 "property 1900 B amount field 1000"}));
    ASSERT_EQ(blur->CountOf(project::testsupport::PluginCall::NotifyPropertyChanged), 1);
    EXPECT_EQ(blur->calls.back().key, "amount");

    // The plug-in's own notices go to the views only.
    for (common::DataField field : {common::DataFieldPluginUIValue, common::DataFieldPluginUIStoredValue,
                                    common::DataFieldRowExpanded, common::DataFieldRowVisible})
        model->NotifyPropertyChanged(common::DataTypeVisualEffect, b->ID(), "amount", KtID(), field, 0);
    QTest::qWait(120);
    // One line for each field: they are sent with 0 like an intermediate change, yet none is
    // repeated after the wait. The count of 1 below is still the call for the earlier change of
    // the amount.
    EXPECT_EQ(spy.Take().size(), 4u);
    EXPECT_EQ(blur->CountOf(project::testsupport::PluginCall::NotifyPropertyChanged), 1);
}

TEST_F(ChangeBatchingTest, AHistogramIsKeptPerEffectAndSentAgainOnRequest) {
    Start();
    const std::shared_ptr<SequencePluginInstanceData> data = model->PluginInstanceData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->Set(b->ID(), "amount", common::DataFieldPluginUIStoredValue, 1), 0);
    // The second value replaces the first: the announce below brings back 2, ahead of its own
    // line.
    EXPECT_EQ(data->Set(b->ID(), "amount", common::DataFieldPluginUIStoredValue, 2), 0);
    EXPECT_TRUE(data->HasHistogramData(b->ID()));
    EXPECT_EQ(spy.Take(), (Lines{"property 1900 B amount field 6001", "property 1900 B amount field 6001"}));

    spy.notifications.clear();
    model->NotifyPropertyChanged(common::DataTypeVisualEffect, b->ID(), "amount", KtID(),
                                 common::DataFieldPluginUIAnnounce, 1);
    EXPECT_EQ(spy.Take(), (Lines{"property 1900 B amount field 6001", "property 1900 B amount field 6002"}));
    ASSERT_EQ(spy.notifications.size(), 2u);
    EXPECT_EQ(spy.notifications[0].value.toInt(), 2);

    // An effect that leaves the model takes its histogram along.
    model->NotifyRemoved(common::DataTypeVisualEffect, b->ID(), Hold(b));
    EXPECT_FALSE(data->HasHistogramData(b->ID()));
    // A parameter without a row is left alone.
    spy.Take();
    // The call returns 0 here too, so only the silent spy and the missing histogram tell that
    // nothing was stored.
    EXPECT_EQ(data->Set(e->ID(), "nothing", common::DataFieldPluginUIStoredValue, 3), 0);
    EXPECT_TRUE(spy.Take().empty());
    EXPECT_FALSE(data->HasHistogramData(e->ID()));
}

TEST_F(ChangeBatchingTest, APlugInShowsAndHidesItsRowsThroughTheHost) {
    Start();
    const TreeItemPtr row = model->PropertyItem(b->ID(), "amount");
    ASSERT_EQ(row->ObjectType(), common::DataTypePropertyRow);
    // Starts as the opposite of the expected answer, so a call that left it unwritten would fail
    // the check. The later query works the same way, expecting false where true was left behind.
    bool enabled = false;
    EXPECT_EQ(common::PluginHostServices::GetParameterEnabled(b.get(), "amount", &enabled), 0);
    EXPECT_TRUE(enabled);

    EXPECT_EQ(common::PluginHostServices::SetParameterEnabled(b.get(), "amount", 0), 0);
    EXPECT_FALSE(row->IsVisible());
    // The row's change, then its effect row's, which has no visible row left.
    const Lines heard = spy.Take();
    ASSERT_FALSE(heard.empty());
    // Thirteen characters take in the space after 2111, so the type is matched whole and whatever
    // follows it is left out.
    EXPECT_EQ(heard.front().substr(0, 13), "changed 2111 ");
    EXPECT_NE(heard.front().find("field 5601"), std::string::npos);
    EXPECT_EQ(common::PluginHostServices::GetParameterEnabled(b.get(), "amount", &enabled), 0);
    EXPECT_FALSE(enabled);

    // The same state again posts nothing.
    EXPECT_EQ(common::PluginHostServices::SetParameterEnabled(b.get(), "amount", 0), 0);
    EXPECT_TRUE(spy.Take().empty());
}

} // namespace
} // namespace seqtest
