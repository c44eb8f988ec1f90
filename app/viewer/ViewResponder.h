#pragma once
// What one viewer pane does with the document models' notifications and the document's wake-ups
// (common::DocumentWatch): it keeps the pane's controls
// in step (creating and removing the controls of clips and layers), tells the 3D effects whose data
// an event touches that they must rebuild before the next render, and asks for a repaint, once per
// undo transaction while one is open (removals at once). It also carries a few display settings: the
// active highlight, the render options of the pane's engine view, frame size changes and key presses
// relayed to the composite shot. GUI thread only.

#include <kcore/KtID.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QVariant>

#include <model/DataType.h>
#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>

#include <memory>
#include <vector>

namespace oxel::project {
class Abstract3DEffect;
}

namespace oxel::ui::viewer {

class AbstractViewModel;
class GraphicsScene;

// A relayed model notification.
class ViewEvent {
public:
    ViewEvent() = default;
    ViewEvent(int dataType, const kcore::KtID& id, int dataField, int mode,
              const QVariant& value = QVariant())
        : m_dataType(dataType), m_id(id), m_dataField(dataField), m_mode(mode), m_value(value) {}

    int DataType() const { return m_dataType; }
    const kcore::KtID& ID() const { return m_id; }
    int DataField() const { return m_dataField; }
    int Mode() const { return m_mode; }
    const QVariant& Value() const { return m_value; }

    // Fields no pane reacts to; the callers drop such events.
    LORVEX_APP_API bool IsIgnored() const;
    bool IsLayer() const { return common::IsLayerType(m_dataType); }
    bool IsVisualObject() const { return m_dataType == common::DataTypeVisualObject; }
    bool IsAsset() const { return common::IsAssetType(m_dataType); }
    // A 3D-effect layer itself or anything inside a 3D effect.
    bool IsEffect3DObject() const;
    bool IsRenderOptionsField() const {
        return common::CodeIn(m_dataField,
                              {{common::DataFieldViewerChannel, common::DataFieldViewerOptions}});
    }

private:
    int m_dataType = common::DataTypeNone;
    kcore::KtID m_id;
    int m_dataField = common::DataFieldNone;
    int m_mode = 0;
    QVariant m_value;
};

// The data changes a controller relays to its panes as property changes: those whose type code is
// the key-frame data code.
inline bool IsKeyFrameDataType(int type) {
    return type == common::DataFieldKeyFrameData;
}

class ViewResponder : public QObject {
    Q_OBJECT

public:
    // Tells the pane's 3D effects to start from fresh data.
    LORVEX_APP_API explicit ViewResponder(GraphicsScene* scene);
    ~ViewResponder() override;

    void ObjectInserted(const ViewEvent& event);
    void KeyFrameInserted(const ViewEvent& event);
    LORVEX_APP_API void DataChanged(const ViewEvent& event);
    LORVEX_APP_API void PropertyChanged(const ViewEvent& event);
    void ObjectRemoved(const ViewEvent& event);
    void KeyFrameRemoved(const ViewEvent& event);
    void SelectionChanged(const QHash<common::DataType, QList<kcore::KtID>>& selection);
    // The controls made again from the document and the selection, then a repaint.
    void Refresh();

    // The 3D effects an event touches, in the pane's layer order.
    static std::vector<std::shared_ptr<project::Abstract3DEffect>>
    AffectedEffects(const ViewEvent& event, const std::shared_ptr<AbstractViewModel>& viewModel);

public slots:
    void SlotTransactionEnd();
    // The document's wake-up: a write no notice told of (a preview's step, a timer's, a worker's)
    // is rendered and the controls follow it, as a change still moving that the final notice ends.
    void SlotDocumentChanged(quint64 revision);

private:
    bool IsRepeat(const ViewEvent& event) const;
    void CollectAffectedEffects(const ViewEvent& event);
    // documentChanged false: only the playhead moved, and a render lane's copy of the project
    // still holds. editEnded: the change ends an edit (the release of a drag), whose picture is
    // asked for at once.
    void Flush(bool documentChanged = true, bool editEnded = false);
    // Whether the change is the final one after changes of an edit under way (a drag's steps). A
    // final change that ends none (a key held down, each press a whole edit) is taken as a drag's
    // step: the lane never gives up two of its stills in a row, so that some are shown.
    bool EndsEdit(const ViewEvent& event);
    void NoteTimeMove(const ViewEvent& event);

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::viewer
