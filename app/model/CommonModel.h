#pragma once
// The base of every user-interface model (media, effects, sequence, composition, project screen,
// export screen, window system): the notification framework over project objects, with empty
// record hooks, so that a model overrides only the record forms it needs.

#include <model/DataType.h>
#include <model/NotificationModel.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <memory>
#include <string>

namespace oxel::ui::common {

class CommonModel;
using CommonModelPtr = std::shared_ptr<CommonModel>;

using CommonNotificationModel = NotificationModel<CommonModelPtr, kcore::KtID, DataType, DataField,
                                                  std::string, DataTypeNone, DataFieldNone>;

class LORVEX_APP_API CommonModel : public CommonNotificationModel {
public:
    // Reads the refresh interval of deferred observers ("DataChangeRefreshRate") once.
    CommonModel();
    ~CommonModel() override;

    // A copy of the current selection record.
    DataRecord Selection() const;
    // The identifiers of the current selection under the given types, walking the types in
    // ascending order.
    QList<kcore::KtID> SelectedIds(const QSet<DataType>& types) const;

protected:
    void BeforeInserted(const Notification&) override;
    void AfterInserted(const Notification&) override;
    void BeforeRemoved(const Notification&) override;
    void AfterRemoved(const Notification&) override;
    void BeforeDataChanged(const Notification&) override;
    void AfterDataChanged(const Notification&) override;
    void BeforePropertyChanged(const Notification&) override;
    void AfterPropertyChanged(const Notification&) override;
    void BeforeKeyFrameInserted(const Notification&) override;
    void AfterKeyFrameInserted(const Notification&) override;
    void BeforeKeyFrameRemoved(const Notification&) override;
    void AfterKeyFrameRemoved(const Notification&) override;
    void BeforeSelectionChanged(const DataRecord&) override;
    void AfterSelectionChanged(const DataRecord&) override;

    // The typed forms stay reachable for derived models that call them themselves.
    using CommonNotificationModel::AfterInserted;
    using CommonNotificationModel::AfterKeyFrameInserted;
    using CommonNotificationModel::AfterKeyFrameRemoved;
    using CommonNotificationModel::AfterRemoved;
    using CommonNotificationModel::BeforeDataChanged;
    using CommonNotificationModel::BeforeInserted;
    using CommonNotificationModel::BeforeKeyFrameInserted;
    using CommonNotificationModel::BeforeKeyFrameRemoved;
    using CommonNotificationModel::BeforePropertyChanged;
    using CommonNotificationModel::BeforeRemoved;
};

// An observer typed for one model class: OnModelChanged also arrives with both models cast to it.
template <typename ModelClass> class ModelObserverAdaptor : public CommonModel::Observer {
public:
    using CommonModel::Observer::OnModelChanged;
    void OnModelChanged(const CommonModelPtr& oldModel, const CommonModelPtr& newModel) override {
        OnModelChanged(std::static_pointer_cast<ModelClass>(oldModel),
                       std::static_pointer_cast<ModelClass>(newModel));
    }
    virtual void OnModelChanged(const std::shared_ptr<ModelClass>&, const std::shared_ptr<ModelClass>&) {}
};

// Blocks an observer for its own lifetime and gives it back its earlier state, so guards nest.
class ObserverBlocker {
public:
    explicit ObserverBlocker(CommonModel::Observer& observer)
        : m_observer(observer), m_wasBlocked(observer.IsBlocked()) {
        m_observer.SetBlocked(true);
    }
    ~ObserverBlocker() { m_observer.SetBlocked(m_wasBlocked); }
    ObserverBlocker(const ObserverBlocker&) = delete;
    ObserverBlocker& operator=(const ObserverBlocker&) = delete;

private:
    CommonModel::Observer& m_observer;
    bool m_wasBlocked;
};

// Gives one flag of a model the value Value for the guard's lifetime and gives back the earlier
// state, so guards nest. Get and Set are the model's accessors of that flag.
template <typename Model, bool (Model::*Get)() const, void (Model::*Set)(bool), bool Value>
class ModelFlagGuard {
public:
    explicit ModelFlagGuard(Model& model) : m_model(model), m_previous((model.*Get)()) {
        (m_model.*Set)(Value);
    }
    ~ModelFlagGuard() { (m_model.*Set)(m_previous); }
    ModelFlagGuard(const ModelFlagGuard&) = delete;
    ModelFlagGuard& operator=(const ModelFlagGuard&) = delete;

private:
    Model& m_model;
    bool m_previous;
};

} // namespace oxel::ui::common
