#pragma once
// The control row of the composite shot's property trees: the value cell of one property or data
// field of one object of the shot. It reads the row's value from its object (the whole row, its
// field, or its property at a time), previews a drag by writing into the document and telling the
// model, and turns the release into one undo command: a static value, a key-frame value, or the
// key frame the drag added. Key-frame times are milliseconds from the start of the layer that owns
// the object. It counts the refreshes it receives, which the trees' tests read.

#include <composition/CompositionModel.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>
#include <propertytree/PropertyTreeControlWidget.h>

#include <QVariant>

#include <optional>

class QUndoCommand;

namespace oxel::ui::composition {

class LORVEX_APP_API CompositionPropertyTreeControlWidget : public common::PropertyTreeControlWidget {
    Q_OBJECT

public:
    struct Refreshes {
        int all = 0;
        int fields = 0;
        int times = 0; // RefreshValueAt calls
        int lastTime = 0;
    };

    // type: the DataType of the row's owner; object: the owner in its QVariant form.
    CompositionPropertyTreeControlWidget(int type, const QVariant& object, const common::TreeItemPtr& item,
                                         const CompositionModelPtr& model, QTreeWidgetItem* treeItem,
                                         int treeMode, QWidget* parent = nullptr);
    ~CompositionPropertyTreeControlWidget() override;

    common::DataType Type() const;
    const kcore::KtID& ID() const;
    const QVariant& Object() const;
    const CompositionModelPtr& Model() const;

    // Re-reads the row: its field for a data row, its property at the owner layer's playhead time
    // for a property row.
    void RefreshAllValues();
    void RefreshFieldValue();
    // Shows the row's property at time, milliseconds from the start of the owner's layer.
    void RefreshValueAt(int time);
    const Refreshes& ReceivedRefreshes() const;

    // The default value of the row's property.
    QVariant DefaultValue();

    project::PropertyManager* PropertyManager() override;
    QVariant Value() override;
    void CommitFieldValue(QVariant newValue, QVariant oldValue) override;
    void PreviewStaticValue(common::TreeItem::Control controlType, std::string key, QVariant value,
                            int notifyChangedType) override;
    void CommitStaticValue(common::TreeItem::Control controlType, std::string key, QVariant newValue,
                           QVariant oldValue) override;
    // Switches the animation of the selected property rows on or off, as one undo step.
    void SetPropertyAnimated(bool animated) override;
    double FrameRate() override;
    // Milliseconds from the owner layer's start to the shot's current frame.
    int CurrentFrame() override;
    void PreviewKeyFrameValue(common::TreeItem::Control controlType, std::string key, int time,
                              QVariant value, int notifyChangedType) override;
    void CommitKeyFrameValue(common::TreeItem::Control controlType, std::string key, int time,
                             QVariant newValue, QVariant oldValue) override;
    void CommitInsertKeyFrame(std::string key, project::KeyFrame keyFrame) override;
    void KeyFrameInserted(std::string key, project::KeyFrame keyFrame) override;
    void KeyFrameRemoved(std::string key, project::KeyFrame keyFrame) override;
    void CommitRemoveKeyFrame(std::string key, project::KeyFrame keyFrame, std::int32_t unused) override;
    void CommitRemoveAllKeyFrames(std::string key) override;

private:
    void Push(QUndoCommand* command);
    void RefillLayerList();
    // animated: whether the row's property is animated, when the caller has just read it.
    void ShowAnimationState(int time, std::optional<bool> animated = std::nullopt);

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::composition
