#pragma once
// The editor sequence's model as the viewer reaches it, under the model's own names, over a real
// sequence, the real item cache and the common model's real notifications; and the sequence's
// static-property command, which writes the real property manager on redo and undo. They stand in
// until the sequence editor's model and commands land; the viewer binds them exactly as it will
// bind those.

#include <viewer/SequenceModelSeam.h>

#include <common/DataUtilities.h>

#include <project/Project.h>
#include <project/SequenceTracks.h>
#include <project/VisualObject.h>

#include <stdexcept>

namespace viewertest {

using namespace oxel;
using namespace oxel::ui;

class SequenceModelStandIn : public common::CommonModel {
public:
    explicit SequenceModelStandIn(const std::shared_ptr<common::OxelDocument>& document)
        : m_document(document) {}

    std::shared_ptr<common::OxelDocument> GetDocument() const { return m_document; }
    project::EditorSequencePtr GetEditorSequence() const { return m_document->GetProject()->Sequence(); }
    bool IsRefreshing() const { return refreshing; }
    const common::TreeItemCache& ObjectCache() const { return cache; }
    common::TreeItemPtr FindCachedObject(const kcore::KtID& id) const {
        return cache.Contains(id) ? cache.Item(id) : nullptr;
    }
    QVariant ObjectVariant(const kcore::KtID& id) const {
        if (const project::VisualObjectPtr clip = GetEditorSequence()->FindVisualObjectByID(id))
            return QVariant::fromValue(clip);
        throw std::domain_error("Unknown object type");
    }

    bool refreshing = false;
    common::TreeItemCache cache;

private:
    std::shared_ptr<common::OxelDocument> m_document;
};

class StaticPropertyCmdStandIn : public common::AbstractCommand {
public:
    StaticPropertyCmdStandIn(const std::shared_ptr<SequenceModelStandIn>&, int type, const QVariant& object,
                             int controlType, const std::string& key, const QVariant& newValue,
                             const QVariant& oldValue)
        : m_type(type), m_object(object), m_control(controlType), m_key(key), m_new(newValue),
          m_old(oldValue) {}

protected:
    void Apply() override { Write(m_new); }
    void Revert() override { Write(m_old); }

private:
    void Write(const QVariant& value) {
        common::DataUtilities::SetPropertyStaticValue(
            common::DataUtilities::GetPropertyManager(common::DataType(m_type), m_object),
            common::TreeItem::Control(m_control), m_key, value);
    }

    int m_type;
    QVariant m_object;
    int m_control;
    std::string m_key;
    QVariant m_new;
    QVariant m_old;
};

using SequenceBinding = ui::viewer::SequenceModelBinding<SequenceModelStandIn, StaticPropertyCmdStandIn>;

} // namespace viewertest
