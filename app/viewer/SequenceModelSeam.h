/*
 * Keeps the sequence viewer independent of the concrete sequence model class. The viewer's view
 * model and property delegate call an abstract interface, a template forwards each call to a
 * shared model, and an inline function at the end picks the real model and undo command types.
 * Nothing is cached on the way, so every answer is the model's own at the moment of the call.
 */
#pragma once
// What the sequence viewer asks of the editor sequence's user-interface model, under the model's
// own names. SequenceModelBinding adapts a model class that has these operations (and its
// static-property command) to it; BindSequenceModel binds the editor sequence's model.

#include <common/document/OxelDocument.h>
#include <model/AbstractCommand.h>
#include <model/CommonModel.h>
#include <model/TreeItem.h>
#include <propertytree/TreeItemCache.h>

#include <sequence/DataCommands.h>
#include <sequence/SequenceModel.h>

#include <kcore/KtID.h>
#include <project/EditorSequence.h>

#include <QVariant>

#include <memory>
#include <string>

namespace oxel::ui::viewer {

class SequenceModelSeam {
public:
    virtual ~SequenceModelSeam() = default;

    // The model itself, which takes the viewer's notifications and selections.
    virtual common::CommonModel& Notifications() = 0;
    virtual std::shared_ptr<common::OxelDocument> GetDocument() const = 0;
    virtual project::EditorSequencePtr GetEditorSequence() const = 0;
    virtual bool IsRefreshing() const = 0;
    virtual const common::TreeItemCache& ObjectCache() const = 0;
    virtual common::TreeItemPtr FindCachedObject(const kcore::KtID& id) const = 0;
    virtual QVariant ObjectVariant(const kcore::KtID& id) const = 0;
    // The sequence's undo command for one static property value, made without a parent.
    virtual common::AbstractCommand* CreateSetStaticPropertyDataCmd(int dataType, const QVariant& object,
                                                                    int controlType, const std::string& key,
                                                                    const QVariant& newValue,
                                                                    const QVariant& oldValue) = 0;
};

using SequenceModelSeamPtr = std::shared_ptr<SequenceModelSeam>;

// Model needs no common base with the interface, but it must convert to common::CommonModel& and
// offer operations of the same names. SetStaticPropertyDataCmd must be constructible from the
// seven arguments passed below and convert to common::AbstractCommand*. A type that does not fit
// is refused by the compiler.
template <typename Model, typename SetStaticPropertyDataCmd>
class SequenceModelBinding final : public SequenceModelSeam {
public:
    // The model must not be null, since the forwarding calls dereference it without a check.
    // Ownership is shared, so the model lives at least as long as its binding.
    explicit SequenceModelBinding(std::shared_ptr<Model> model) : m_model(std::move(model)) {}

    // Gives back the concrete type that the interface hides. The reference is to the member, so
    // copy the pointer if it has to outlive the binding.
    const std::shared_ptr<Model>& BoundModel() const { return m_model; }

    common::CommonModel& Notifications() override { return *m_model; }
    std::shared_ptr<common::OxelDocument> GetDocument() const override { return m_model->GetDocument(); }
    project::EditorSequencePtr GetEditorSequence() const override { return m_model->GetEditorSequence(); }
    bool IsRefreshing() const override { return m_model->IsRefreshing(); }
    const common::TreeItemCache& ObjectCache() const override { return m_model->ObjectCache(); }
    common::TreeItemPtr FindCachedObject(const kcore::KtID& id) const override {
        return m_model->FindCachedObject(id);
    }
    QVariant ObjectVariant(const kcore::KtID& id) const override { return m_model->ObjectVariant(id); }
    common::AbstractCommand* CreateSetStaticPropertyDataCmd(int dataType, const QVariant& object,
                                                            int controlType, const std::string& key,
                                                            const QVariant& newValue,
                                                            const QVariant& oldValue) override {
        // The new value goes before the old one; both are QVariant, so swapping them would still
        // compile. The caller gets a raw pointer and must hand the command to an owner or delete
        // it.
        return new SetStaticPropertyDataCmd(m_model, common::DataType(dataType), object, controlType, key,
                                            newValue, oldValue);
    }

private:
    std::shared_ptr<Model> m_model;
};

// Each call wraps the model in a new binding, so two results for one model are different objects
// over the same state.
inline SequenceModelSeamPtr BindSequenceModel(const sequence::SequenceModelPtr& model) {
    return std::make_shared<
        SequenceModelBinding<sequence::SequenceModel, sequence::SetStaticPropertyDataCmd>>(model);
}

} // namespace oxel::ui::viewer
