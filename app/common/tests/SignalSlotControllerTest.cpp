// The hub's meta-object is its interface: receivers connect by the signature texts, so the
// texts, their order and the argument type names are checked as the toolkit records them.

#include <model/SignalSlotController.h>

#include <QMetaMethod>
#include <QSignalSpy>

#include <gtest/gtest.h>

using oxel::ui::common::SignalSlotController;

// The method offset skips what the hub inherits from its base class, so index 0 is the hub's own
// first method. Adding, removing, renaming or moving a signal changes the count or the text at
// some index.
TEST(SignalSlotController, ItsMetaObjectListsExactlyTheHubSignalsInOrder) {
    // These are normalised signatures, with no space after a comma and with type names as the
    // header spells them. That is why common::PanelType is short here while
    // oxel::ui::common::WorkspaceInfo is written out.
    const char* expected[] = {
        "SignalAppActivateStateChanged(bool)",
        "SignalApplicationActivated(bool)",
        "SignalExternalDragComplete()",
        "SignalSetPanelActive(AbstractPanel*)",
        "SignalSetPanelActive(kcore::KtID)",
        "SignalSetPanelActive(common::PanelType)",
        "SignalSetCurrentPanel(common::PanelType)",
        "SignalOpenComposition(kcore::KtID)",
        "SignalRemovePanel(kcore::KtID,AbstractPanel*)",
        "SignalInsertPanel(int,kcore::KtID,AbstractPanel*)",
        "SignalCreateNewContainer(kcore::KtID,int32_t,AbstractPanel*)",
        "SignalMoveContainer(kcore::KtID,int32_t,kcore::KtID)",
        "SignalOpenPanelFromType(int32_t)",
        "SignalCreateWorkspace(QString)",
        "SignalOpenWorkspace(oxel::ui::common::WorkspaceInfo)",
        "SignalPanelMenuClicked(oxel::ui::common::PanelMenuInfo)",
        "SignalClosePanel(kcore::KtID)",
        "SignalCloseCompositionPanel(kcore::KtID)",
        "SignalUndockPanel(kcore::KtID)",
        "SignalUndockContainer(kcore::KtID)",
        "SignalWindowDocked(kcore::KtID)",
        "SignalWindowClosed(kcore::KtID)",
        "SignalUpdateCompositionSettings(kcore::KtID,common::CompositionAssetInfo)",
        "SignalUpdatePlaneSettings(kcore::KtID,common::SolidAssetInfo)",
        "SignalUpdateImageSettings(kcore::KtID,common::ImageAssetInfo)",
        "SignalUpdateMediaSettings(kcore::KtID,common::MediaAssetInfo)",
        "SignalReloadPreset()",
        "SignalSequencePlayForwardsPauseViewer()",
        "SignalCompositionPlayForwardsPauseViewer()",
        "SignalViewerTransport(int)",
        "SignalSetControlPanelActiveItem(kcore::KtID)",
        "SignalTextEditingBegin()",
        "SignalTextEditingEnd()",
    };
    const QMetaObject& meta = SignalSlotController::staticMetaObject;
    EXPECT_STREQ(meta.className(), "oxel::ui::common::SignalSlotController");
    // This has to stop the test, because the loop below indexes the array with the same 33. The
    // number and the array are kept in step by hand.
    ASSERT_EQ(meta.methodCount() - meta.methodOffset(), 33);
    for (int i = 0; i < 33; ++i) {
        const QMetaMethod method = meta.method(meta.methodOffset() + i);
        EXPECT_EQ(method.methodType(), QMetaMethod::Signal);
        EXPECT_EQ(method.methodSignature().toStdString(), expected[i]) << "index " << i;
    }
    // A total equal to the offset means the class adds no property of its own; the next check says
    // the same of class infos.
    EXPECT_EQ(meta.propertyCount(), meta.propertyOffset());
    EXPECT_EQ(meta.classInfoCount(), meta.classInfoOffset());
    // Index 11, counted from 0, is SignalMoveContainer. Its first and last arguments share a type,
    // so swapping them would leave the signature unchanged; the parameter names tell them apart.
    EXPECT_EQ(meta.method(meta.methodOffset() + 11).parameterNames(),
              (QList<QByteArray>{"droppedContainerId", "zone", "movingContainerId"}));
}

// A connection by name compares texts, not C++ types. The slot takes no arguments, so a refusal
// can come only from the signal's spelling.
TEST(SignalSlotController, ConnectionsByNameTakeOnlyTheExactSpelling) {
    SignalSlotController hub;
    QObject receiver;
    EXPECT_TRUE(
        QObject::connect(&hub, SIGNAL(SignalOpenComposition(kcore::KtID)), &receiver, SLOT(deleteLater())));
    // The spaces after the commas do no harm, since Qt normalises the text before it gives up on a
    // match.
    EXPECT_TRUE(QObject::connect(&hub, SIGNAL(SignalMoveContainer(kcore::KtID, int32_t, kcore::KtID)),
                                 &receiver, SLOT(deleteLater())));
    EXPECT_FALSE(QObject::connect(&hub, SIGNAL(SignalOpenComposition(KtID)), &receiver, SLOT(deleteLater())));
    EXPECT_FALSE(
        QObject::connect(&hub, SIGNAL(SignalOpenComposition(oxel::KtID)), &receiver, SLOT(deleteLater())));
    EXPECT_FALSE(
        QObject::connect(&hub, SIGNAL(SignalOpenPanelFromType(int64_t)), &receiver, SLOT(deleteLater())));
}

// The spies are chosen by text because the bare name of an overloaded signal does not say which
// overload is meant.
TEST(SignalSlotController, TheThreeSetPanelActiveSignalsAreDistinct) {
    SignalSlotController hub;
    QSignalSpy byPanel(&hub, SIGNAL(SignalSetPanelActive(AbstractPanel*)));
    QSignalSpy byId(&hub, SIGNAL(SignalSetPanelActive(kcore::KtID)));
    QSignalSpy byType(&hub, SIGNAL(SignalSetPanelActive(common::PanelType)));
    const kcore::KtID id = kcore::KtID::Generate();

    hub.EmitSetPanelActive(id);
    ASSERT_EQ(byId.count(), 1);
    // Taking the entry out also empties this spy, so the later counts of 0 mean no further
    // emission.
    EXPECT_EQ(byId.takeFirst().at(0).value<kcore::KtID>(), id);
    EXPECT_EQ(byPanel.count(), 0);
    EXPECT_EQ(byType.count(), 0);

    // The cast selects the pointer overload. A null panel is still announced rather than dropped.
    hub.EmitSetPanelActive(static_cast<oxel::ui::AbstractPanel*>(nullptr));
    EXPECT_EQ(byPanel.count(), 1);
    EXPECT_EQ(byId.count(), 0);

    emit hub.SignalSetPanelActive(oxel::ui::common::PanelTypeViewer);
    ASSERT_EQ(byType.count(), 1);
    EXPECT_EQ(byType.at(0).at(0).value<oxel::ui::common::PanelType>(), oxel::ui::common::PanelTypeViewer);
    EXPECT_EQ(byPanel.count(), 1);
    EXPECT_EQ(byId.count(), 0);
}

TEST(SignalSlotController, RecordsTravelThroughQueuedConnectionsByName) {
    SignalSlotController hub;
    // The spy is connected directly and records during the emit, whereas the lambda below has to
    // wait for the event loop.
    QSignalSpy spy(&hub, SIGNAL(SignalOpenWorkspace(oxel::ui::common::WorkspaceInfo)));
    oxel::ui::common::WorkspaceInfo received;
    // A queued call carries a copy of the argument, which Qt can make only for a type its
    // meta-type system knows. The captured record outlives the call, as the events are processed
    // inside this test.
    QObject::connect(
        &hub, &SignalSlotController::SignalOpenWorkspace, &hub,
        [&](const oxel::ui::common::WorkspaceInfo& info) { received = info; }, Qt::QueuedConnection);
    oxel::ui::common::WorkspaceInfo sent;
    sent.id = kcore::KtID::Generate();
    sent.name = L"Colour grading";
    hub.EmitOpenWorkspace(sent);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(received.name.empty()); // not yet: queued
    QCoreApplication::processEvents();
    EXPECT_EQ(received.id, sent.id);
    EXPECT_EQ(received.name, sent.name);
    // Types are looked up by exact name, so the short spelling used in the signal texts must be
    // known as well as the full one.
    EXPECT_TRUE(QMetaType::fromName("common::PanelType").isValid());
    EXPECT_TRUE(QMetaType::fromName("oxel::ui::common::PanelMenuInfo").isValid());
}
