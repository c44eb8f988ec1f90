#pragma once
// How every user-interface model tells its views of changes. A model posts a notification (an
// object inserted or removed, a field or an animated property changed, a key frame inserted or
// removed) or a new selection; its own pre-hook runs, then each registered observer that accepts
// the notification's type, then its post-hook. Observers registered as deferred hear of
// intermediate data and property changes (a drag, a scrub) at most once per refresh interval, and
// always of the final one. Everything runs on the GUI thread; nothing is locked.
//
// A walk over the observers works on a snapshot of the list, so an observer may register or
// remove observers (itself included) from inside a call: an observer removed or destroyed during a
// walk is not called by it, and one added during a walk hears from the next notification on.

#include <QHash>
#include <QList>
#include <QSet>
#include <QVariant>
#include <QVector>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace oxel::ui::common {

template <typename ModelPtr, typename Id, typename Type, typename Field, typename Key, Type NoType,
          Field NoField>
class NotificationModel {
public:
    using TypeSet = QSet<Type>;
    using SelectionByType = QHash<Type, QList<Id>>;

    // Observer flags of AddObserver and SetModel.
    static constexpr int kDeferredObserver = 1;
    // Ticks of the delivery clock per second: microseconds of the steady clock.
    static constexpr std::int64_t kCounterFrequency = 1000000;

    struct Notification {
        Type type = NoType;
        Id id;
        QVariant value;        // the poster's payload; for a data change the new datum
        Field field = NoField; // NoField for insertions, removals and whole-object changes
        Key key;               // the property key of property and key-frame notifications
        Id keyFrame;
        std::int32_t mode = 1; // 1 a final change, anything else an intermediate one
    };

    struct DataRecord {
        SelectionByType selection;
        Type type = NoType; // the object the selection change is about
        Id id;
        std::int32_t hint = 0;
        QVariant payload;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };

    class Observer {
    public:
        using ModelPointer = ModelPtr;

        Observer() = default;
        // Unregisters from the model it observes, so that no later walk reaches a dead observer.
        virtual ~Observer() {
            if (m_model)
                m_model->RemoveObserver(this);
        }
        Observer(const Observer&) = delete;
        Observer& operator=(const Observer&) = delete;

        virtual void OnInserted(Type, const Id&) {}
        virtual void OnInserted(Type type, const Id& id, const QVariant&) { OnInserted(type, id); }
        virtual void OnInserted(const Notification& n) { OnInserted(n.type, n.id, n.value); }
        virtual void OnRemoved(Type, const Id&) {}
        virtual void OnRemoved(Type type, const Id& id, const QVariant&) { OnRemoved(type, id); }
        virtual void OnRemoved(const Notification& n) { OnRemoved(n.type, n.id, n.value); }
        virtual void OnDataChanged(Type, const Id&, Field) {}
        virtual void OnDataChanged(Type type, const Id& id, Field field, const QVariant&) {
            OnDataChanged(type, id, field);
        }
        virtual void OnDataChanged(const Notification& n) { OnDataChanged(n.type, n.id, n.field, n.value); }
        virtual void OnKeyFrameInserted(Type, const Id&, const Key&, const Id&) {}
        virtual void OnKeyFrameInserted(const Notification& n) {
            OnKeyFrameInserted(n.type, n.id, n.key, n.keyFrame);
        }
        virtual void OnPropertyChanged(Type, const Id&, const Key&, const Id&, Field) {}
        virtual void OnPropertyChanged(const Notification& n) {
            OnPropertyChanged(n.type, n.id, n.key, n.keyFrame, n.field);
        }
        virtual void OnKeyFrameRemoved(Type, const Id&, const Key&, const Id&) {}
        virtual void OnKeyFrameRemoved(const Notification& n) {
            OnKeyFrameRemoved(n.type, n.id, n.key, n.keyFrame);
        }
        virtual void OnSelectionChanged(const SelectionByType& selection, Type type, const Id& id) {
            DataRecord record;
            record.selection = selection;
            record.type = type;
            record.id = id;
            OnSelectionChanged(record);
        }
        virtual void OnSelectionChanged(const DataRecord&) {}
        virtual void OnModelChanged(const ModelPtr&, const ModelPtr&) {}

        // Moves the observer to model (or detaches it with an empty pointer): unregisters from the
        // old model, registers with the new one for types and flags, then tells OnModelChanged.
        void SetModel(const ModelPtr& model, const TypeSet& types = {}, int flags = 0) {
            if (m_model)
                m_model->RemoveObserver(this);
            ModelPtr old = m_model;
            m_model = model;
            if (m_model)
                m_model->AddObserver(this, types, flags);
            OnModelChanged(old, m_model);
        }
        ModelPtr Model() const { return m_model; }

        // A blocked observer receives nothing; views block themselves around their own edits.
        bool IsBlocked() const { return m_blocked; }
        void SetBlocked(bool blocked) { m_blocked = blocked; }

    private:
        ModelPtr m_model;
        bool m_blocked = false;
    };

    explicit NotificationModel(std::int64_t refreshIntervalMs) : m_refreshInterval(refreshIntervalMs) {}
    virtual ~NotificationModel() = default;
    NotificationModel(const NotificationModel&) = delete;
    NotificationModel& operator=(const NotificationModel&) = delete;

    // Registration. A second registration of an observer is ignored (the first list and types stay).
    void AddObserver(Observer* observer, const TypeSet& types, int flags) {
        if (observer == nullptr || m_registrations.contains(observer))
            return;
        auto registration = std::make_shared<Registration>();
        registration->types.assign(types.begin(), types.end());
        m_registrations.insert(observer, registration);
        (flags & kDeferredObserver ? m_deferredObservers : m_observers).append(Entry{observer, registration});
    }
    void RemoveObserver(Observer* observer) {
        if (!RemoveEntry(m_observers, observer))
            RemoveEntry(m_deferredObservers, observer);
        if (const auto it = m_registrations.constFind(observer); it != m_registrations.constEnd()) {
            // A walk in progress still holds the entry: it must skip it from now on.
            (*it)->active = false;
            m_registrations.erase(it);
        }
    }

    void NotifyInserted(Type type, const Id& id, const QVariant& value) {
        PostInserted(Notification{type, id, value, NoField, Key(), Id(), 1});
    }
    void NotifyRemoved(Type type, const Id& id, const QVariant& value) {
        PostRemoved(Notification{type, id, value, NoField, Key(), Id(), 1});
    }
    void NotifyDataChanged(Type type, const Id& id, Field field, std::int32_t mode, const QVariant& value) {
        PostDataChanged(Notification{type, id, value, field, Key(), Id(), mode});
    }
    void NotifyPropertyChanged(Type type, const Id& id, const Key& key, const Id& keyFrame, Field field,
                               std::int32_t mode) {
        PostPropertyChanged(Notification{type, id, QVariant(), field, key, keyFrame, mode});
    }

    void PostInserted(Notification n) {
        PostSimple(n, &NotificationModel::BeforeInserted, &NotificationModel::AfterInserted,
                   [](Observer* o, const Notification& x) { o->OnInserted(x); });
    }
    void PostRemoved(Notification n) {
        PostSimple(n, &NotificationModel::BeforeRemoved, &NotificationModel::AfterRemoved,
                   [](Observer* o, const Notification& x) { o->OnRemoved(x); });
    }
    void PostKeyFrameInserted(Notification n) {
        PostSimple(n, &NotificationModel::BeforeKeyFrameInserted, &NotificationModel::AfterKeyFrameInserted,
                   [](Observer* o, const Notification& x) { o->OnKeyFrameInserted(x); });
    }
    void PostKeyFrameRemoved(Notification n) {
        PostSimple(n, &NotificationModel::BeforeKeyFrameRemoved, &NotificationModel::AfterKeyFrameRemoved,
                   [](Observer* o, const Notification& x) { o->OnKeyFrameRemoved(x); });
    }
    void PostDataChanged(Notification n) {
        PostChange(n, &NotificationModel::BeforeDataChanged, &NotificationModel::AfterDataChanged,
                   [](Observer* o, const Notification& x) { o->OnDataChanged(x); });
    }
    void PostPropertyChanged(Notification n) {
        if (!m_enabled)
            return;
        PostChange(n, &NotificationModel::BeforePropertyChanged, &NotificationModel::AfterPropertyChanged,
                   [](Observer* o, const Notification& x) { o->OnPropertyChanged(x); });
        m_currentMode = 1;
    }

    virtual void Select(const SelectionByType& selection, Type type, const Id& id) {
        DataRecord record;
        record.selection = selection;
        record.type = type;
        record.id = id;
        SetSelection(record);
    }
    // Delivers a new selection to every observer that is not blocked, whatever types it registered
    // for. The hint, payload and modifiers live for this delivery only: observers that need them
    // read the model's current selection while it is under way.
    virtual void SetSelection(const DataRecord& record) {
        if (!m_enabled)
            return;
        BeforeSelectionChanged(record);
        m_selection = record;
        const auto deliver = [this](Observer* o) {
            o->OnSelectionChanged(m_selection.selection, m_selection.type, m_selection.id);
        };
        Walk(m_observers, nullptr, deliver);
        Walk(m_deferredObservers, nullptr, deliver);
        AfterSelectionChanged(record);
        m_selection = record;
        m_selection.hint = 0;
        m_selection.payload = QVariant();
        m_selection.modifiers = Qt::NoModifier;
    }

    // The mode of the data or property change being delivered.
    std::int32_t CurrentMode() const { return m_currentMode; }

    bool ObserverAccepts(Type type, const Observer* observer) const {
        if (observer->IsBlocked())
            return false;
        const auto it = m_registrations.constFind(const_cast<Observer*>(observer));
        return it == m_registrations.constEnd() || (*it)->Accepts(type);
    }

    bool IsRefreshDue() const {
        return (Now() - m_lastDeferredDelivery) * 1000 / kCounterFrequency >= m_refreshInterval;
    }
    std::int64_t RefreshInterval() const { return m_refreshInterval; }

    // While disabled, every post and selection is dropped unseen.
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    // While set, posts skip the model's own hooks (not the selection hooks) but still reach observers.
    bool AreHooksSuppressed() const { return m_hooksSuppressed; }
    void SetHooksSuppressed(bool suppressed) { m_hooksSuppressed = suppressed; }

protected:
    // Hooks: each record form calls the longest typed form, which calls the next shorter one.
    virtual void BeforeInserted(Type, const Id&) {}
    virtual void BeforeInserted(Type type, const Id& id, const QVariant&) { BeforeInserted(type, id); }
    virtual void BeforeInserted(const Notification& n) { BeforeInserted(n.type, n.id, n.value); }
    virtual void AfterInserted(Type, const Id&) {}
    virtual void AfterInserted(Type type, const Id& id, const QVariant&) { AfterInserted(type, id); }
    virtual void AfterInserted(const Notification& n) { AfterInserted(n.type, n.id, n.value); }
    virtual void BeforeRemoved(Type, const Id&) {}
    virtual void BeforeRemoved(Type type, const Id& id, const QVariant&) { BeforeRemoved(type, id); }
    virtual void BeforeRemoved(const Notification& n) { BeforeRemoved(n.type, n.id, n.value); }
    virtual void AfterRemoved(Type, const Id&) {}
    virtual void AfterRemoved(Type type, const Id& id, const QVariant&) { AfterRemoved(type, id); }
    virtual void AfterRemoved(const Notification& n) { AfterRemoved(n.type, n.id, n.value); }
    virtual void BeforeDataChanged(const Notification& n) {
        BeforeDataChanged(n.type, n.id, n.field, n.value);
    }
    virtual void BeforeDataChanged(Type, const Id&, Field) {}
    virtual void BeforeDataChanged(Type type, const Id& id, Field field, const QVariant&) {
        BeforeDataChanged(type, id, field);
    }
    virtual void AfterDataChanged(const Notification&) {}
    virtual void BeforePropertyChanged(const Notification& n) {
        BeforePropertyChanged(n.type, n.id, n.key, n.keyFrame, n.field);
    }
    virtual void BeforePropertyChanged(Type, const Id&, const Key&, const Id&, Field) {}
    virtual void AfterPropertyChanged(const Notification&) {}
    virtual void BeforeKeyFrameInserted(Type, const Id&, const Key&, const Id&) {}
    virtual void BeforeKeyFrameInserted(const Notification& n) {
        BeforeKeyFrameInserted(n.type, n.id, n.key, n.keyFrame);
    }
    virtual void AfterKeyFrameInserted(Type, const Id&, const Key&, const Id&) {}
    virtual void AfterKeyFrameInserted(const Notification& n) {
        AfterKeyFrameInserted(n.type, n.id, n.key, n.keyFrame);
    }
    virtual void BeforeKeyFrameRemoved(Type, const Id&, const Key&, const Id&) {}
    virtual void BeforeKeyFrameRemoved(const Notification& n) {
        BeforeKeyFrameRemoved(n.type, n.id, n.key, n.keyFrame);
    }
    virtual void AfterKeyFrameRemoved(Type, const Id&, const Key&, const Id&) {}
    virtual void AfterKeyFrameRemoved(const Notification& n) {
        AfterKeyFrameRemoved(n.type, n.id, n.key, n.keyFrame);
    }
    virtual void BeforeSelectionChanged(const DataRecord&) {}
    virtual void AfterSelectionChanged(const DataRecord&) {}

    const DataRecord& CurrentSelection() const { return m_selection; }

private:
    // One registration of an observer; a later registration at the same address is another one.
    struct Registration {
        std::vector<Type> types; // empty: every type
        bool active = true;      // cleared when the observer is removed, also during a walk
        bool Accepts(Type type) const {
            return types.empty() || std::find(types.begin(), types.end(), type) != types.end();
        }
    };
    struct Entry {
        Observer* observer;
        std::shared_ptr<Registration> registration;
    };
    using Hook = void (NotificationModel::*)(const Notification&);

    static std::int64_t Now() {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    }

    static bool RemoveEntry(QVector<Entry>& list, Observer* observer) {
        for (qsizetype i = 0; i < list.size(); ++i)
            if (list[i].observer == observer) {
                list.remove(i);
                return true;
            }
        return false;
    }

    // Calls deliver for each observer of the snapshot whose registration still stands, that is not
    // blocked and, when type is given, registered for it.
    template <typename Deliver> void Walk(const QVector<Entry>& list, const Type* type, Deliver&& deliver) {
        const QVector<Entry> snapshot = list;
        for (const Entry& entry : snapshot) {
            const Registration& registration = *entry.registration;
            if (!registration.active || entry.observer->IsBlocked())
                continue;
            if (type != nullptr && !registration.Accepts(*type))
                continue;
            deliver(entry.observer);
        }
    }

    template <typename Call> void PostSimple(const Notification& n, Hook before, Hook after, Call call) {
        if (!m_enabled)
            return;
        if (!m_hooksSuppressed)
            (this->*before)(n);
        const auto deliver = [&](Observer* o) { call(o, n); };
        Walk(m_observers, &n.type, deliver);
        Walk(m_deferredObservers, &n.type, deliver);
        if (!m_hooksSuppressed)
            (this->*after)(n);
    }

    template <typename Call> void PostChange(const Notification& n, Hook before, Hook after, Call call) {
        if (!m_enabled)
            return;
        m_currentMode = n.mode;
        if (!m_hooksSuppressed)
            (this->*before)(n);
        const auto deliver = [&](Observer* o) { call(o, n); };
        Walk(m_observers, &n.type, deliver);
        if (n.mode == 1) {
            Walk(m_deferredObservers, &n.type, deliver);
        } else if (!m_deferredObservers.isEmpty() && IsRefreshDue()) {
            Walk(m_deferredObservers, &n.type, deliver);
            m_lastDeferredDelivery = Now();
        }
        if (!m_hooksSuppressed)
            (this->*after)(n);
    }

    bool m_hooksSuppressed = false;
    QVector<Entry> m_observers;
    QVector<Entry> m_deferredObservers;
    QHash<Observer*, std::shared_ptr<Registration>> m_registrations;
    bool m_enabled = true;
    DataRecord m_selection;
    std::int32_t m_currentMode = 1;
    std::int64_t m_refreshInterval;
    std::int64_t m_lastDeferredDelivery = 0;
};

} // namespace oxel::ui::common
