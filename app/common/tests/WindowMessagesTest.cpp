// The program window messages end to end: the senders and the field-change notices reach a window
// registered with the dispatcher, which hands the records to real models the way the screens do,
// before the send returns.

#include <model/CommonModel.h>
#include <model/DataFields.h>
#include <model/KtIDMetaType.h>
#include <model/WindowMessages.h>

#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <project/PropertyKeys.h>

using namespace oxel::ui::common;

namespace {

// What a model told its observer, one line per notification.
class Journal : public CommonModel::Observer {
public:
    void OnInserted(const CommonModel::Notification& n) override {
        lines.push_back("inserted " + Subject(n) + " " + n.value.toString().toStdString());
    }
    void OnRemoved(const CommonModel::Notification& n) override {
        // Removals are posted here with an empty value, so the suffix would betray one that came
        // from elsewhere.
        lines.push_back("removed " + Subject(n) + (n.value.isValid() ? " with a value" : ""));
    }
    void OnDataChanged(const CommonModel::Notification& n) override {
        lines.push_back("changed " + Subject(n) + " field " + std::to_string(n.field) + " mode " +
                        std::to_string(n.mode));
    }
    void OnPropertyChanged(const CommonModel::Notification& n) override {
        lines.push_back("property " + Subject(n) + " " + n.key + " field " + std::to_string(n.field) +
                        (n.keyFrame.IsNull() ? "" : " with a key frame"));
    }
    // In the order the notifications came; nothing clears it, so tests compare the whole list or
    // its last line.
    std::vector<std::string> lines;

private:
    static std::string Subject(const CommonModel::Notification& n) {
        // The type's number and the first eight characters of the ID, as in "1203 0a0a0a0a".
        return std::to_string(n.type) + " " + n.id.ToStdString().substr(0, 8);
    }
};

// A main window as the screens will handle these messages: model changes go to the media, the
// sequence or a composition's model; the others are only recorded.
class FakeMainWindow : public QWidget, public appmessages::Receiver {
public:
    FakeMainWindow() {
        // Runs over the addresses of the members, so that each shared pointer is filled in place.
        for (auto* model : {&media, &sequence, &composition}) {
            *model = std::make_shared<CommonModel>();
            // Each model gets a journal of its own, made in the map on first use. A std::map does
            // not move its elements, so the address given to one model stays valid when the next
            // journal is added.
            model->get()->AddObserver(&journals[model->get()], {}, 0);
        }
        // Comes last because a message can be handled from here on, and handling one needs the
        // models.
        appmessages::RegisterReceiver(Handle(), this, this);
    }
    // The body runs before the members are destroyed, so the handle is withdrawn while models and
    // journals still exist.
    ~FakeMainWindow() override { appmessages::UnregisterReceiver(Handle(), this); }

    // The window's own address as a number, so two living windows cannot share a handle.
    WindowHandle Handle() const { return reinterpret_cast<WindowHandle>(this); }

    void HandleAppMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
        // Recorded before it is decoded, so that messages no branch below knows are counted too.
        received.push_back({message, wParam, lParam});
        const auto operation = static_cast<std::int32_t>(wParam);
        if (message == AppMessageMediaModelChange || message == AppMessageSequenceModelChange) {
            const ModelChangeRecord& record = *ModelChangeRecordOf(lParam);
            // The operation is handed to the record because it decides what the data means: the
            // tests send a QVariant with an insert and a field number with a data change. No
            // property key is passed on for these two models.
            Post(message == AppMessageMediaModelChange ? *media : *sequence, operation, record.dataType,
                 *record.object, record.InsertedValue(operation), record.ChangedField(operation), {});
        } else if (message == AppMessageCompositionModelChange) {
            const CompositionChangeRecord& record = *CompositionChangeRecordOf(lParam);
            // A change to another composition is still recorded as received, but must not reach
            // this model.
            if (*record.composition == compositionId)
                Post(*composition, operation, record.dataType, *record.object,
                     record.InsertedValue(operation), record.ChangedField(operation),
                     record.PropertyKey(operation));
        } else if (message == AppMessageShowScreen) {
            screens.push_back(ShowScreenNumberOf(lParam));
        }
    }

    // Returns a reference that grows with later notifications; a model nobody has written about
    // gives an empty list.
    const std::vector<std::string>& Lines(const CommonModelPtr& model) { return journals[model.get()].lines; }

    struct Message {
        unsigned number;
        std::uintptr_t wParam;
        std::intptr_t lParam;
    };
    // Tests compare a kept lParam with zero and do not look through it, since a record need only
    // last as long as the send.
    std::vector<Message> received;
    std::vector<std::int32_t> screens;
    CommonModelPtr media, sequence, composition;
    // Generated for each window, so a composition change reaches the model only if the test passes
    // this very ID.
    kcore::KtID compositionId = kcore::KtID::Generate();

private:
    static void Post(CommonModel& model, std::int32_t operation, std::int32_t type, const kcore::KtID& id,
                     const QVariant& value, std::int32_t field, const std::string& key) {
        // Turns the operation's number into the matching call on the model. The fixed mode of 1 is
        // what appears as "mode 1" in the journal.
        switch (operation) {
        case ModelChangeInserted:
            model.NotifyInserted(DataType(type), id, value);
            break;
        case ModelChangeDataChanged:
            model.NotifyDataChanged(DataType(type), id, DataField(field), 1, QVariant());
            break;
        case ModelChangeRemoved:
            model.NotifyRemoved(DataType(type), id, QVariant());
            break;
        case ModelChangePropertyChanged:
            // The key frame is a null ID, so the journal line gets no key frame suffix.
            model.NotifyPropertyChanged(DataType(type), id, key, kcore::KtID(), DataFieldNone, 1);
            break;
        // An unknown operation leaves the model and its journal untouched.
        default:
            break;
        }
    }

    // Keyed by the model's address, which lets Lines find the right journal from a model pointer.
    std::map<CommonModel*, Journal> journals;
};

// Its first eight characters are the ones the expected journal lines show.
const kcore::KtID kClip("0a0a0a0a-0000-4000-8000-000000000001");

TEST(WindowMessages, AModelChangeReachesTheModelOfItsKindBeforeTheSendReturns) {
    FakeMainWindow window;
    // Passed by address, so it has to live until the send returns; that is enough, because the
    // message is handled during the call.
    const std::int32_t end = DataFieldVisualObjectEnd;
    SendModelChangeMessage(window.Handle(), ModelKindSequence, ModelChangeDataChanged, DataTypeVisualObject,
                           &kClip, &end);
    // Checked straight after the send with no event loop in between: a queued message would leave
    // this list empty.
    EXPECT_EQ(window.Lines(window.sequence),
              (std::vector<std::string>{"changed 1203 0a0a0a0a field 2102 mode 1"}));
    // Without a field pointer no particular field is meant.
    SendModelChangeMessage(window.Handle(), ModelKindSequence, ModelChangeDataChanged, DataTypeVisualObject,
                           &kClip, nullptr);
    // A null pointer becomes field -1, which keeps it apart from a named field such as 2102.
    EXPECT_EQ(window.Lines(window.sequence).back(), "changed 1203 0a0a0a0a field -1 mode 1");

    const QVariant inserted(QStringLiteral("asset"));
    SendModelChangeMessage(window.Handle(), ModelKindMedia, ModelChangeInserted, DataTypeMediaAsset, &kClip,
                           &inserted);
    SendModelChangeMessage(window.Handle(), ModelKindMedia, ModelChangeRemoved, DataTypeMediaAsset, &kClip,
                           nullptr);
    // The insert's line ends with the text of its QVariant; the removal had no data and shows
    // none.
    EXPECT_EQ(window.Lines(window.media),
              (std::vector<std::string>{"inserted 1401 0a0a0a0a asset", "removed 1401 0a0a0a0a"}));

    ASSERT_EQ(window.received.size(), 4u);
    // Messages 0 and 1 went to the sequence, 2 and 3 to the media. The number tells the kind of
    // model and wParam the operation: 1000 insert, 1001 data change, 1002 removal. They are
    // written as plain numbers, so renumbering a constant fails here.
    EXPECT_EQ(window.received[0].number, 0x8005u);
    EXPECT_EQ(window.received[0].wParam, 1001u);
    EXPECT_EQ(window.received[2].number, 0x8004u);
    EXPECT_EQ(window.received[2].wParam, 1000u);
    EXPECT_EQ(window.received[3].wParam, 1002u);
}

TEST(WindowMessages, AnOtherModelKindArrivesAsTheUnhandledMessage) {
    FakeMainWindow window;
    const std::int32_t field = DataFieldLayerName;
    // 5 is neither the media nor the sequence kind.
    SendModelChangeMessage(window.Handle(), 5, ModelChangeDataChanged, DataTypeAssetLayer, &kClip, &field);
    ASSERT_EQ(window.received.size(), 1u);
    // The message is still delivered, but under a number that HandleAppMessage has no branch for,
    // so both journals stay empty.
    EXPECT_EQ(window.received[0].number, 0x8000u);
    EXPECT_TRUE(window.Lines(window.media).empty());
    EXPECT_TRUE(window.Lines(window.sequence).empty());
}

TEST(WindowMessages, ACompositionChangeReachesThatCompositionsModel) {
    FakeMainWindow window;
    // For a property change the data pointer leads to the key's text instead of a field number.
    const std::string key = oxel::project::keys::kOpacity;
    EXPECT_TRUE(SendCompositionModelChangeMessage(window.Handle(), &window.compositionId,
                                                  ModelChangePropertyChanged, DataTypeAssetLayer, &kClip,
                                                  &key));
    const std::int32_t field = DataFieldLayerVisible;
    EXPECT_TRUE(SendCompositionModelChangeMessage(
        window.Handle(), &window.compositionId, ModelChangeDataChanged, DataTypeAssetLayer, &kClip, &field));
    const kcore::KtID other = kcore::KtID::Generate();
    // Delivery and filtering are separate: the send answers true because the window received the
    // message, and the window then drops it for the foreign ID. That is why three messages leave
    // only two lines.
    EXPECT_TRUE(SendCompositionModelChangeMessage(window.Handle(), &other, ModelChangeDataChanged,
                                                  DataTypeAssetLayer, &kClip, &field));
    EXPECT_EQ(window.Lines(window.composition),
              (std::vector<std::string>{"property 1500 0a0a0a0a opacity field 1000",
                                        "changed 1500 0a0a0a0a field 3001 mode 1"}));
    ASSERT_EQ(window.received.size(), 3u);
    EXPECT_EQ(window.received[0].number, 0x8006u);
    // 1004 stands for a property change.
    EXPECT_EQ(window.received[0].wParam, 1004u);
}

TEST(WindowMessages, RequestsCarryNoOperation) {
    FakeMainWindow window;
    EXPECT_TRUE(SendShowScreenMessage(window.Handle(), 3));
    EXPECT_TRUE(SendStopPlaybackMessage(window.Handle()));
    EXPECT_TRUE(SendTimelineViewsMessage(window.Handle()));
    ASSERT_EQ(window.received.size(), 3u);
    // The 3 comes back out of lParam, the one place where this request carries anything.
    EXPECT_EQ(window.screens, std::vector<std::int32_t>{3});
    // In the order of the three sends above.
    const unsigned numbers[] = {0x8003, 0x8002, 0x8008};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(window.received[i].number, numbers[i]);
        // The requests share 1003, which is none of the operations 1000, 1001, 1002 and 1004 seen
        // in the model changes.
        EXPECT_EQ(window.received[i].wParam, 1003u);
    }
    EXPECT_NE(window.received[0].lParam, 0);
    EXPECT_EQ(window.received[1].lParam, 0);
    EXPECT_EQ(window.received[2].lParam, 0);
}

TEST(WindowMessages, ANullUnknownOrDestroyedWindowGetsNothing) {
    WindowHandle stale = 0;
    {
        // Lives only in this block; its destructor unregisters the handle, of which just the
        // number is left.
        FakeMainWindow window;
        stale = window.Handle();
    }
    // Zero, a number that was never registered, and one that was registered and withdrawn. None
    // may be followed as a pointer, so the lookup among registered windows has to turn them away.
    for (const WindowHandle handle : {WindowHandle(0), WindowHandle(0x7fff1234), stale}) {
        SCOPED_TRACE(handle);
        EXPECT_FALSE(SendShowScreenMessage(handle, 2));
        EXPECT_FALSE(SendStopPlaybackMessage(handle));
        EXPECT_FALSE(SendTimelineViewsMessage(handle));
        EXPECT_FALSE(SendCompositionModelChangeMessage(handle, &kClip, ModelChangeRemoved, DataTypeMask,
                                                       &kClip, nullptr));
        // The result is not looked at here; the call only has to return.
        SendModelChangeMessage(handle, ModelKindMedia, ModelChangeRemoved, DataTypeMask, &kClip, nullptr);
    }
}

TEST(FieldNotices, EachFieldSendsOneDataChangeInListOrder) {
    FakeMainWindow window;
    DataUtilities::NotifySequenceFieldsChanged(window.Handle(), DataTypeAssetLayer, kClip,
                                               {DataFieldLayerVisible, DataFieldLayerMuted});
    EXPECT_EQ(window.Lines(window.sequence),
              (std::vector<std::string>{"changed 1500 0a0a0a0a field 3001 mode 1",
                                        "changed 1500 0a0a0a0a field 3002 mode 1"}));
    DataUtilities::NotifyMediaFieldsChanged(window.Handle(), DataTypeMediaAsset, kClip,
                                            {DataFieldMediaFrameRate});
    EXPECT_EQ(window.Lines(window.media),
              (std::vector<std::string>{"changed 1401 0a0a0a0a field 2801 mode 1"}));
    // The object and the composition are separate IDs: the journal line names the object, while
    // the composition's ID decides whether the window accepts the change.
    DataUtilities::NotifyCompositionFieldsChanged(window.Handle(), DataTypeCompositionAsset, kClip,
                                                  window.compositionId, {DataFieldCompositionFogDensity});
    EXPECT_EQ(window.Lines(window.composition),
              (std::vector<std::string>{"changed 1404 0a0a0a0a field 2613 mode 1"}));

    // The first share's names forward to the same notices.
    SendSequenceModelFieldsChanged(window.Handle(), DataTypeSequence, kClip, {DataFieldSequenceCti});
    SendMediaModelFieldsChanged(window.Handle(), DataTypeSequence, kClip, {DataFieldSequenceAudioSampleRate});
    SendCompositionModelFieldsChanged(window.Handle(), DataTypeMask, kClip, window.compositionId,
                                      {DataFieldMaskName});
    // Earlier lines are still in the journals, so the last one shows what the newest call added.
    EXPECT_EQ(window.Lines(window.sequence).back(), "changed 1200 0a0a0a0a field 1203 mode 1");
    EXPECT_EQ(window.Lines(window.media).back(), "changed 1200 0a0a0a0a field 1209 mode 1");
    EXPECT_EQ(window.Lines(window.composition).back(), "changed 1600 0a0a0a0a field 3500 mode 1");

    // Seven messages have come by now (two, one, one and three), so the count is compared with
    // itself and not with zero.
    const std::size_t before = window.received.size();
    DataUtilities::NotifySequenceFieldsChanged(window.Handle(), DataTypeAssetLayer, kClip, {});
    EXPECT_EQ(window.received.size(), before) << "an empty list sends nothing";
}

} // namespace
