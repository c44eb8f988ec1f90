// Undoable insertion and removal of trackers, and the list edits behind them.

#include "DataTestObjects.h"

#include <model/CodedObjects.h>
#include <model/CommandProcessor.h>
#include <tracking/TrackerCommands.h>
#include <tracking/TrackingUtilities.h>

#include <NotificationSpy.h>

#include <QUndoStack>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace oxel::ui::common;
using namespace oxel;
using namespace datatest;

namespace {

// The tests push commands or call the list helpers directly, then compare the layer's own list,
// the tracker's parent ID and the lines the spy wrote down. The command processor outlives a
// single test, so its undo stack has to be emptied after each one. The trackers start outside the
// layer, and the spy knows them by short names that make its lines readable.
project::TrackerPtr NewTracker(const wchar_t* name) {
    return project::Tracker::Create(name, {10.0f, 10.0f}, {20.0f, 20.0f}, 8.0f, 16.0f);
}

class TrackerCommands : public ::testing::Test {
protected:
    void SetUp() override {
        spy.SetModel(model);
        // The first element spells out std::pair because the type of the whole list is deduced
        // from it; the bare braces after it cannot supply one.
        for (const auto& [tracker, name] : {std::pair{a, "a"}, {b, "b"}, {c, "c"}})
            spy.Name(tracker->ID(), name);
    }
    void TearDown() override {
        // Any transaction still open goes first, then the stack, so that no command reaches the
        // next test.
        processor.AbortTransaction();
        processor.GetUndoStack()->clear();
    }
    std::vector<project::TrackerPtr> List() const {
        const project::TrackerList& list = DataUtilities::GetLayerTrackers(layer);
        return std::vector<project::TrackerPtr>(list.begin(), list.end());
    }

    CommandProcessor& processor = CommandProcessor::Instance();
    DataTestObjects objects;
    // Members are initialised in declaration order, so this has to stay below objects.
    project::LayerPtr layer = objects.assetLayer;
    CommonModelPtr model = std::make_shared<CommonModel>();
    apptest::NotificationSpy spy;
    project::TrackerPtr a = NewTracker(L"A");
    project::TrackerPtr b = NewTracker(L"B");
    project::TrackerPtr c = NewTracker(L"C");
};

TEST_F(TrackerCommands, InsertUndoRedoMovesTheTrackerInAndOutOfTheLayer) {
    processor.Push(new InsertTrackerCmd(model, a, layer, 0));
    EXPECT_EQ(List(), std::vector{a});
    EXPECT_EQ(a->ParentLayerID(), layer->ID());
    EXPECT_EQ(processor.GetUndoStack()->undoText(), "Insert Tracker");
    processor.GetUndoStack()->undo();
    EXPECT_TRUE(List().empty());
    EXPECT_TRUE(a->ParentLayerID().IsNull());
    processor.GetUndoStack()->redo();
    EXPECT_EQ(List(), std::vector{a});
    EXPECT_EQ(a->ParentLayerID(), layer->ID());
    // Redo notifies just as the first insertion does, so views that follow notifications stay in
    // step.
    EXPECT_EQ(spy.lines, (std::vector<std::string>{"inserted 2400 a", "removed 2400 a", "inserted 2400 a"}));
    ASSERT_EQ(spy.notifications.size(), 3u);
    EXPECT_EQ(spy.notifications[0].value.metaType(), QMetaType::fromName("oxel::project::TrackerPtr"));
    EXPECT_EQ(spy.notifications[0].value.value<project::TrackerPtr>(), a);
}

TEST_F(TrackerCommands, ARemovedMiddleTrackerComesBackInTheMiddle) {
    for (const auto& t : {a, b, c})
        TrackingUtilities::InsertTrackerAt(model, t, layer, static_cast<unsigned>(List().size()));
    spy.lines.clear();
    processor.Push(new RemoveTrackerCmd(model, b, layer));
    EXPECT_EQ(List(), (std::vector{a, c}));
    EXPECT_EQ(processor.GetUndoStack()->undoText(), "Remove Tracker");
    processor.GetUndoStack()->undo();
    EXPECT_EQ(List(), (std::vector{a, b, c}));
    EXPECT_EQ(spy.lines, (std::vector<std::string>{"removed 2400 b", "inserted 2400 b"}));

    // A tracker that stands twice is taken from its first place.
    TrackingUtilities::InsertTrackerAt(model, a, layer, 3);
    processor.Push(new RemoveTrackerCmd(model, a, layer));
    // The list was a, b, c, a; taking index 0 leaves b, c, a, while taking the last would leave a,
    // b, c.
    EXPECT_EQ(List(), (std::vector{b, c, a}));
}

TEST_F(TrackerCommands, FailuresChangeNothing) {
    TrackingUtilities::InsertTrackerAt(model, a, layer, 0);
    try {
        // With one tracker in the list, index 1 would still append; 2 leaves a gap and is refused.
        TrackingUtilities::InsertTrackerAt(model, b, layer, 2);
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "index out of range");
    }
    EXPECT_THROW(TrackingUtilities::RemoveTrackerAt(model, a, layer, 1), std::out_of_range);
    EXPECT_EQ(List(), std::vector{a});
    try {
        // The constructor itself looks the tracker up, so the failure comes before anything is
        // pushed.
        RemoveTrackerCmd command(model, b, layer);
        ADD_FAILURE() << "no error";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "tracker not found in list");
    }
    try {
        TrackingUtilities::InsertTrackerAt(model, b, objects.camera, 0);
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Invalid layer type");
    }
    EXPECT_TRUE(b->ParentLayerID().IsNull());
    // Only the first, valid insertion was announced; a refused call must not notify.
    EXPECT_EQ(spy.lines, std::vector<std::string>{"inserted 2400 a"});
}

TEST_F(TrackerCommands, TwoCommandsInOneTransactionUndoTogetherLastFirst) {
    {
        ScopedTransaction transaction(QStringLiteral("Track"));
        processor.Push(new InsertTrackerCmd(model, a, layer, 0));
        // Index 1 is valid only because the first command has already run inside the open
        // transaction.
        processor.Push(new InsertTrackerCmd(model, b, layer, 1));
    }
    EXPECT_EQ(List(), (std::vector{a, b}));
    EXPECT_EQ(processor.GetUndoStack()->count(), 1);
    spy.lines.clear();
    processor.GetUndoStack()->undo();
    EXPECT_TRUE(List().empty());
    // Undo runs against the order of the pushes, so b leaves before a.
    EXPECT_EQ(spy.lines, (std::vector<std::string>{"removed 2400 b", "removed 2400 a"}));
}

} // namespace
