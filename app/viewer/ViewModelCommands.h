#pragma once
// The viewer's own undo commands, made by the mask tools, the mask point edits and the controls
// that write fields directly. They notify through the pane's view model, which forwards to the
// document model. None merges: each is its own undo step unless it sits in a transaction.

#include <model/AbstractCommand.h>
#include <model/DataType.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/AbstractLayer.h>
#include <project/Mask.h>
#include <project/MotionPath.h>

#include <QString>
#include <QVariant>

#include <memory>
#include <string>

namespace oxel::ui::viewer {

class AbstractViewModel;

class ViewModelCmd : public common::AbstractCommand {
public:
    explicit ViewModelCmd(const std::shared_ptr<AbstractViewModel>& viewModel,
                          QUndoCommand* parent = nullptr);
    ~ViewModelCmd() override;

    std::shared_ptr<AbstractViewModel> ViewModel() const { return m_viewModel; }

private:
    std::shared_ptr<AbstractViewModel> m_viewModel;
};

// Puts the mask into the layer's mask list at index; keeps it alive while undone.
class InsertMaskCmd : public ViewModelCmd {
public:
    LORVEX_APP_API InsertMaskCmd(const std::shared_ptr<AbstractViewModel>& viewModel,
                                 const project::LayerPtr& layer, const project::MaskPtr& mask, int index,
                                 QUndoCommand* parent = nullptr);
    ~InsertMaskCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    project::LayerPtr m_layer;
    project::MaskPtr m_mask;
    int m_index;
};

class InsertPathPointCmd : public ViewModelCmd {
public:
    LORVEX_APP_API InsertPathPointCmd(const std::shared_ptr<AbstractViewModel>& viewModel,
                                      const project::MaskPtr& mask, const project::PathPointPtr& point,
                                      int index, QUndoCommand* parent = nullptr);
    ~InsertPathPointCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    project::MaskPtr m_mask;
    project::PathPointPtr m_point;
    int m_index;
};

// Remembers the path's closed flag at construction.
class MotionPathSetClosedCmd : public ViewModelCmd {
public:
    LORVEX_APP_API MotionPathSetClosedCmd(const std::shared_ptr<AbstractViewModel>& viewModel,
                                          const project::MaskPtr& mask, bool closed,
                                          QUndoCommand* parent = nullptr);
    ~MotionPathSetClosedCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    void Set(bool closed);

    project::MaskPtr m_mask;
    bool m_newClosed;
    bool m_oldClosed;
};

// One key frame's value; controlType is the data utilities' control code of the value. The
// constructor throws std::domain_error "Property key does not exist" for a key the object lacks.
class SetKeyFrameValueCmd : public ViewModelCmd {
public:
    LORVEX_APP_API SetKeyFrameValueCmd(const std::shared_ptr<AbstractViewModel>& viewModel,
                                       const std::string& key, int controlType, const QString& displayName,
                                       const kcore::KtID& keyFrame, int dataType, const QVariant& object,
                                       const QVariant& newValue, const QVariant& oldValue,
                                       QUndoCommand* parent = nullptr);
    LORVEX_APP_API ~SetKeyFrameValueCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    // The undo text of the value written; a key frame that is gone is left alone (and reported),
    // and the text stays as it was.
    QString Write(const QVariant& value);

    std::string m_key;
    int m_controlType;
    QString m_displayName;
    kcore::KtID m_keyFrame;
    int m_dataType;
    QVariant m_object;
    QVariant m_newValue;
    QVariant m_oldValue;
};

// The constructor throws std::domain_error "Property key does not exist" for a key the object
// lacks.
class SetStaticValueCmd : public ViewModelCmd {
public:
    LORVEX_APP_API SetStaticValueCmd(const std::shared_ptr<AbstractViewModel>& viewModel, int dataType,
                                     const QVariant& object, int controlType, const std::string& key,
                                     const QVariant& newValue, const QVariant& oldValue,
                                     QUndoCommand* parent = nullptr);
    LORVEX_APP_API ~SetStaticValueCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    QString Write(const QVariant& value);

    int m_dataType;
    QVariant m_object;
    int m_controlType;
    std::string m_key;
    QString m_displayName;
    QVariant m_newValue;
    QVariant m_oldValue;
};

class SetPathPointLockedCmd : public ViewModelCmd {
public:
    LORVEX_APP_API SetPathPointLockedCmd(const std::shared_ptr<AbstractViewModel>& viewModel,
                                         const project::PathPointPtr& point, bool locked,
                                         QUndoCommand* parent = nullptr);
    ~SetPathPointLockedCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    void Set(bool locked);

    project::PathPointPtr m_point;
    bool m_newLocked;
    bool m_oldLocked;
};

class SetPathPointLinearCmd : public ViewModelCmd {
public:
    LORVEX_APP_API SetPathPointLinearCmd(const std::shared_ptr<AbstractViewModel>& viewModel,
                                         const project::PathPointPtr& point, const project::MaskPtr& mask,
                                         int layerTime, bool linear, QUndoCommand* parent = nullptr);
    ~SetPathPointLinearCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    void Set(bool linear);

    project::PathPointPtr m_point;
    project::MaskPtr m_mask;
    bool m_newLinear;
    bool m_oldLinear;
    int m_layerTime;
};

// A plain field of a coded object, written through the data utilities.
class SetDataCmd : public ViewModelCmd {
public:
    LORVEX_APP_API SetDataCmd(const std::shared_ptr<AbstractViewModel>& viewModel, int dataType, int field,
                              const QVariant& object, const QVariant& newValue, const QVariant& oldValue,
                              QUndoCommand* parent = nullptr);
    // Reads the old value now.
    LORVEX_APP_API SetDataCmd(const std::shared_ptr<AbstractViewModel>& viewModel, int dataType, int field,
                              const QVariant& object, const QVariant& newValue,
                              QUndoCommand* parent = nullptr);
    ~SetDataCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    int m_dataType;
    kcore::KtID m_id;
    int m_field;
    QVariant m_object;
    QVariant m_newValue;
    QVariant m_oldValue;
};

} // namespace oxel::ui::viewer
