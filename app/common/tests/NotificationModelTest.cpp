// Deliveries of the model notifications to recording observers: type filters, blocking, the
// model's hooks, deferred throttling, selections, registration and observer lifetime.

#include "SettingsSandbox.h"

#include <model/CommonModel.h>

#include <QSettings>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <project/PropertyKeys.h>

using namespace oxel::ui::common;
using Notification = CommonModel::Notification;
using DataRecord = CommonModel::DataRecord;

namespace {

// Posts notifications to a model and checks which observers hear them, in what order and with what
// state. Recorders attach through SetModel or AddObserver and write down their calls; HookModel
// writes its hooks into the same log, so one list shows how the two interleave. Delivery happens
// inside the posting call, so results are compared right after it. Tests that depend on the
// refresh interval write the setting before they make the model, because the model reads it then.
constexpr auto kLayer = DataTypeBinFolder;
// The tests need just two types that differ. They appear in the recorded strings by number: 1400
// for kLayer and 1401 for kCamera.
constexpr auto kCamera = DataTypeMediaAsset;
constexpr auto kField = DataFieldVisualObjectEnd;

// Keeps its own list of calls and, if given a log, also adds its name there, so that several
// observers can be put in one order of delivery. whenCalled lets a test act in the middle of a
// delivery; it runs last, after the call has been recorded.
class Recorder : public CommonModel::Observer {
public:
    explicit Recorder(std::vector<std::string>* log = nullptr, std::string name = "observer")
        : m_log(log), m_name(std::move(name)) {}

    void OnInserted(const Notification& n) override { Record("inserted", n); }
    void OnRemoved(const Notification& n) override { Record("removed", n); }
    void OnDataChanged(const Notification& n) override { Record("data", n); }
    void OnPropertyChanged(const Notification& n) override { Record("property", n); }
    void OnKeyFrameInserted(const Notification& n) override { Record("keyframe+", n); }
    void OnKeyFrameRemoved(const Notification& n) override { Record("keyframe-", n); }
    void OnSelectionChanged(const DataRecord& record) override {
        calls.push_back("selection " + std::to_string(record.type));
        // Read during the delivery, since the model drops part of the selection's details once it
        // is over. The cast holds because the recorders are attached to CommonModel or classes
        // derived from it.
        if (Model())
            seenSelection = std::static_pointer_cast<CommonModel>(Model())->Selection();
        if (m_log)
            m_log->push_back(m_name);
    }
    void OnModelChanged(const CommonModelPtr& oldModel, const CommonModelPtr& newModel) override {
        modelChanges.emplace_back(oldModel, newModel);
        // Asked from within the callback, so it shows whether registration was already done at
        // that moment. A null new model counts as not registered.
        registeredWhenTold = newModel && newModel->ObserverAccepts(kLayer, this);
    }

    std::vector<std::string> calls;
    std::function<void()> whenCalled;
    DataRecord seenSelection;
    std::vector<std::pair<CommonModelPtr, CommonModelPtr>> modelChanges;
    bool registeredWhenTold = false;

private:
    void Record(const char* what, const Notification& n) {
        calls.push_back(std::string(what) + " " + std::to_string(n.type));
        if (m_log)
            m_log->push_back(m_name);
        if (whenCalled)
            whenCalled();
    }
    std::vector<std::string>* m_log;
    std::string m_name;
};

// Records its hooks in order with the observers' calls.
class HookModel : public CommonModel {
public:
    std::vector<std::string> log;

protected:
    void BeforeInserted(const Notification&) override { log.push_back("before inserted"); }
    void AfterInserted(const Notification&) override { log.push_back("after inserted"); }
    void BeforeDataChanged(const Notification&) override { log.push_back("before data"); }
    void AfterDataChanged(const Notification&) override { log.push_back("after data"); }
    void BeforeSelectionChanged(const DataRecord&) override { log.push_back("before selection"); }
    void AfterSelectionChanged(const DataRecord&) override { log.push_back("after selection"); }
};

// Mode 0 marks an intermediate change and 1 a final one. The id is new on each call, so changes
// that get throttled together here do not share an object.
Notification Change(DataType type, std::int32_t mode) {
    Notification n;
    n.type = type;
    n.id = kcore::KtID::Generate();
    n.field = kField;
    n.mode = mode;
    return n;
}

// An invalid value removes the entry, which stands for a setting that was never stored. The
// settings object writes its changes to the file when it is destroyed, at the end of this
// function, so a model made afterwards reads them.
void SetRefreshRate(const apptest::SettingsSandbox& sandbox, const QVariant& value) {
    QSettings settings(sandbox.UserFile(), QSettings::IniFormat);
    if (value.isValid())
        settings.setValue("GlobalOptions/DataChangeRefreshRate", value);
    else
        settings.remove("GlobalOptions/DataChangeRefreshRate");
}

} // namespace

TEST(NotificationModel, ObserversHearOnlyTheTypesTheyRegisteredFor) {
    auto model = std::make_shared<CommonModel>();
    Recorder all, layers;
    // Without a list of types an observer hears them all; with one, it hears those in the list,
    // whatever the kind of notification.
    all.SetModel(model);
    layers.SetModel(model, {kLayer});
    model->NotifyInserted(kLayer, kcore::KtID::Generate(), QVariant());
    model->NotifyInserted(kCamera, kcore::KtID::Generate(), QVariant());
    model->NotifyDataChanged(kCamera, kcore::KtID::Generate(), kField, 1, 5);
    model->NotifyPropertyChanged(kLayer, kcore::KtID::Generate(), oxel::project::keys::kPosition,
                                 kcore::KtID(), DataFieldNone, 1);
    model->PostKeyFrameRemoved(Change(kLayer, 1));
    EXPECT_EQ(all.calls, (std::vector<std::string>{"inserted 1400", "inserted 1401", "data 1401",
                                                   "property 1400", "keyframe- 1400"}));
    EXPECT_EQ(layers.calls, (std::vector<std::string>{"inserted 1400", "property 1400", "keyframe- 1400"}));
}

TEST(NotificationModel, HooksFrameTheObserversUnlessSuppressedAndSelectionHooksAlwaysRun) {
    auto model = std::make_shared<HookModel>();
    std::vector<std::string>& log = model->log;
    Recorder observer(&log), blocked(&log, "blocked");
    observer.SetModel(model);
    blocked.SetModel(model);
    blocked.SetBlocked(true);

    model->NotifyInserted(kLayer, kcore::KtID::Generate(), QVariant());
    model->NotifyDataChanged(kLayer, kcore::KtID::Generate(), kField, 1, QVariant());
    EXPECT_EQ(log, (std::vector<std::string>{"before inserted", "observer", "after inserted", "before data",
                                             "observer", "after data"}));
    log.clear();
    // Suppression takes away the hooks around the insertion but leaves the observer and the
    // selection hooks.
    model->SetHooksSuppressed(true);
    model->NotifyInserted(kLayer, kcore::KtID::Generate(), QVariant());
    model->Select({}, kLayer, kcore::KtID::Generate());
    EXPECT_EQ(log, (std::vector<std::string>{"observer", "before selection", "observer", "after selection"}));
    EXPECT_TRUE(blocked.calls.empty());

    log.clear();
    // Disabling goes further than suppressing: neither hooks nor observers run, for selections
    // too.
    model->SetEnabled(false);
    model->NotifyInserted(kLayer, kcore::KtID::Generate(), QVariant());
    model->Select({}, kLayer, kcore::KtID::Generate());
    EXPECT_TRUE(log.empty());
}

TEST(NotificationModel, ACommonModelNeverReachesItsTypedHooksByItself) {
    // Overrides the overloads that take a type and an id in place of a notification. They hide the
    // other forms by name, but virtual calls from the base still reach those, so a count of 0
    // means that the base does not forward to the typed ones.
    struct TypedOnly : CommonModel {
        int calls = 0;
        void BeforeInserted(DataType, const kcore::KtID&) override { ++calls; }
        void AfterRemoved(DataType, const kcore::KtID&, const QVariant&) override { ++calls; }
    };
    auto model = std::make_shared<TypedOnly>();
    model->NotifyInserted(kLayer, kcore::KtID::Generate(), QVariant());
    model->NotifyRemoved(kLayer, kcore::KtID::Generate(), QVariant());
    EXPECT_EQ(model->calls, 0);
}

TEST(NotificationModel, DeferredObserversHearIntermediateChangesOncePerInterval) {
    apptest::SettingsSandbox sandbox;
    // A long interval, so that the second change falls inside it on any machine.
    SetRefreshRate(sandbox, 1000);
    auto model = std::make_shared<CommonModel>();
    Recorder immediate, deferred;
    immediate.SetModel(model);
    deferred.SetModel(model, {}, CommonModel::kDeferredObserver);

    model->PostPropertyChanged(Change(kLayer, 0));
    model->PostPropertyChanged(Change(kLayer, 0));
    // Property and data changes share one interval: this one is held back because a property
    // change was delivered just before.
    model->PostDataChanged(Change(kLayer, 0));
    EXPECT_EQ(immediate.calls.size(), 3u);
    EXPECT_EQ(deferred.calls, (std::vector<std::string>{"property 1400"}));
    // A final change goes through inside the interval. The count of 2 also shows that the held
    // ones are dropped and not delivered late: one intermediate call and this one.
    model->PostPropertyChanged(Change(kLayer, 1));
    EXPECT_EQ(deferred.calls.size(), 2u);
    EXPECT_EQ(immediate.calls.size(), 4u);
    // Insertions ignore the throttle.
    model->NotifyInserted(kLayer, kcore::KtID::Generate(), QVariant());
    EXPECT_EQ(deferred.calls.back(), "inserted 1400");

    // An interval of 0 turns the throttling off, even for an observer registered as deferred.
    SetRefreshRate(sandbox, 0);
    auto unthrottled = std::make_shared<CommonModel>();
    Recorder every;
    every.SetModel(unthrottled, {}, CommonModel::kDeferredObserver);
    for (int i = 0; i < 3; ++i)
        unthrottled->PostDataChanged(Change(kLayer, 0));
    EXPECT_EQ(every.calls.size(), 3u);
}

TEST(NotificationModel, TheRefreshIntervalIsReadOnceWhenTheModelIsMade) {
    apptest::SettingsSandbox sandbox;
    // Both 0 and 1000 are accepted as they are; values outside that range and a missing entry fall
    // back to 33.
    const std::pair<QVariant, std::int64_t> cases[] = {{250, 250}, {0, 0},   {1000, 1000},
                                                       {1001, 33}, {-5, 33}, {QVariant(), 33}};
    for (const auto& [stored, expected] : cases) {
        SetRefreshRate(sandbox, stored);
        auto model = std::make_shared<CommonModel>();
        // Changed after the model is made and before the interval is asked for, so reading the
        // setting late would give 500 in each case.
        SetRefreshRate(sandbox, 500);
        EXPECT_EQ(model->RefreshInterval(), expected) << stored.toString().toStdString();
    }
}

TEST(NotificationModel, CurrentModeFollowsDataChangesButNotPropertyChanges) {
    auto model = std::make_shared<CommonModel>();
    std::int32_t modeSeen = -1;
    Recorder observer;
    observer.whenCalled = [&] { modeSeen = model->CurrentMode(); };
    observer.SetModel(model);
    model->PostPropertyChanged(Change(kLayer, 0));
    // While the property change is delivered the mode is its 0; afterwards it is 1 again. A data
    // change leaves its mode in place after the delivery.
    EXPECT_EQ(modeSeen, 0);
    EXPECT_EQ(model->CurrentMode(), 1);
    model->PostDataChanged(Change(kLayer, 0));
    EXPECT_EQ(model->CurrentMode(), 0);
}

TEST(NotificationModel, ASelectionsDetailsLiveForOneDeliveryOnly) {
    auto model = std::make_shared<HookModel>();
    Recorder observer, filtered;
    observer.SetModel(model);
    filtered.SetModel(model, {kCamera}); // type filters do not apply to selections
    DataRecord record;
    const kcore::KtID a = kcore::KtID::Generate(), b = kcore::KtID::Generate(), c = kcore::KtID::Generate();
    // The camera entry is filled in first and also asked for first below, yet the layer ids lead
    // the result: the ids come in the order of the type numbers, 1400 before 1401.
    record.selection[kCamera] = {c};
    record.selection[kLayer] = {a, b};
    record.type = kLayer;
    record.id = a;
    record.hint = 5;
    record.payload = QStringLiteral("drag");
    record.modifiers = Qt::ShiftModifier;
    model->SetSelection(record);

    EXPECT_EQ(observer.calls, (std::vector<std::string>{"selection 1400"}));
    EXPECT_EQ(filtered.calls.size(), 1u);
    EXPECT_EQ(observer.seenSelection.hint, 5);
    EXPECT_EQ(observer.seenSelection.payload.toString(), "drag");
    EXPECT_EQ(observer.seenSelection.modifiers, Qt::ShiftModifier);
    // Read again after the delivery: hint, payload and modifiers are back to their empty values,
    // while the selected id stays.
    const DataRecord stored = model->Selection();
    EXPECT_EQ(stored.hint, 0);
    EXPECT_FALSE(stored.payload.isValid());
    EXPECT_EQ(stored.modifiers, Qt::NoModifier);
    EXPECT_EQ(stored.id, a);
    EXPECT_EQ(model->SelectedIds({kCamera, kLayer}), (QList<kcore::KtID>{a, b, c}));
    EXPECT_EQ(model->SelectedIds({kCamera}), (QList<kcore::KtID>{c}));
}

TEST(NotificationModel, RegistrationKeepsTheFirstListAndTypes) {
    auto model = std::make_shared<CommonModel>();
    Recorder observer;
    model->AddObserver(&observer, {kLayer}, CommonModel::kDeferredObserver);
    // The second registration is ignored as a whole, so neither its type nor its flags replace the
    // first ones.
    model->AddObserver(&observer, {kCamera}, 0);
    model->PostDataChanged(Change(kLayer, 0));
    model->PostDataChanged(Change(kLayer, 0));
    model->PostDataChanged(Change(kCamera, 1));
    // Still deferred (the second intermediate change was held back) and still for layers only.
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"data 1400"}));

    Recorder stranger;
    // Removing an observer that was not registered has no effect on the one that is.
    model->RemoveObserver(&stranger);
    model->PostDataChanged(Change(kLayer, 1));
    EXPECT_EQ(observer.calls.size(), 2u);
    // Added by hand and not through SetModel, so it is also taken off by hand before it goes out
    // of scope.
    model->RemoveObserver(&observer);
}

TEST(NotificationModel, SetModelTellsOldAndNewAfterRegistering) {
    struct OtherModel : CommonModel {};
    // Declaring one OnModelChanged would hide the inherited overload of the same name; the using
    // declaration keeps both visible.
    struct Typed : ModelObserverAdaptor<OtherModel> {
        using ModelObserverAdaptor<OtherModel>::OnModelChanged;
        void OnModelChanged(const std::shared_ptr<OtherModel>& oldModel,
                            const std::shared_ptr<OtherModel>& newModel) override {
            typed.emplace_back(oldModel, newModel);
        }
        std::vector<std::pair<std::shared_ptr<OtherModel>, std::shared_ptr<OtherModel>>> typed;
    };
    auto first = std::make_shared<OtherModel>();
    auto second = std::make_shared<OtherModel>();
    Recorder observer;
    observer.SetModel(first);
    // Moving to the second model also ends the registration with the first, whose later insertion
    // must not be heard.
    observer.SetModel(second, {kLayer});
    ASSERT_EQ(observer.modelChanges.size(), 2u);
    EXPECT_EQ(observer.modelChanges[1].first, first);
    EXPECT_EQ(observer.modelChanges[1].second, second);
    EXPECT_TRUE(observer.registeredWhenTold);
    first->NotifyInserted(kLayer, kcore::KtID::Generate(), QVariant());
    EXPECT_TRUE(observer.calls.empty());

    Typed typed;
    typed.SetModel(first);
    typed.SetModel(second);
    ASSERT_EQ(typed.typed.size(), 2u);
    EXPECT_EQ(typed.typed[1].first, first);
    EXPECT_EQ(typed.typed[1].second, second);
}

TEST(NotificationModel, AWalkNeverCallsAnObserverRemovedOrDestroyedDuringIt) {
    auto model = std::make_shared<CommonModel>();
    std::vector<std::string> order;
    auto first = std::make_unique<Recorder>(&order, "first");
    auto second = std::make_unique<Recorder>(&order, "second");
    auto third = std::make_unique<Recorder>(&order, "third");
    first->SetModel(model);
    second->SetModel(model);
    third->SetModel(model);
    Recorder* late = nullptr;
    std::unique_ptr<Recorder> added;
    // Changes the observer list in three ways while it is being walked: one observer is destroyed,
    // one is removed but stays alive, and a new one is added. The callback clears itself at the
    // end, so the second insertion is a plain one.
    first->whenCalled = [&] {
        second.reset(); // destroyed without unregistering itself by hand
        model->RemoveObserver(third.get());
        added = std::make_unique<Recorder>(&order, "added");
        late = added.get();
        added->SetModel(model);
        first->whenCalled = nullptr;
    };
    model->NotifyInserted(kLayer, kcore::KtID::Generate(), QVariant());
    // The observer added during the walk is not called in it; it has its turn from the next
    // notification on.
    EXPECT_EQ(order, (std::vector<std::string>{"first"}));
    model->NotifyInserted(kLayer, kcore::KtID::Generate(), QVariant());
    EXPECT_EQ(order, (std::vector<std::string>{"first", "first", "added"}));
    ASSERT_NE(late, nullptr);

    // An observer that goes away unregisters: later posts do not touch the freed memory.
    added.reset();
    model->NotifyInserted(kLayer, kcore::KtID::Generate(), QVariant());
    EXPECT_EQ(order.back(), "first");
}

TEST(NotificationModel, ObserverBlockersNestAndRestore) {
    Recorder observer;
    {
        ObserverBlocker outer(observer);
        { ObserverBlocker inner(observer); }
        // The inner blocker puts back the state it found, which was blocked, so its end does not
        // lift the outer one.
        EXPECT_TRUE(observer.IsBlocked());
    }
    EXPECT_FALSE(observer.IsBlocked());
    observer.SetBlocked(true);
    { ObserverBlocker guard(observer); }
    // A guard on an observer that was blocked beforehand must leave it blocked.
    EXPECT_TRUE(observer.IsBlocked());
}
