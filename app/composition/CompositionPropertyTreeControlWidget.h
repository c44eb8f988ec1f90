#pragma once
// The control row of the composite shot's property trees: the value cell of one property or data
// field of one object of the shot. This form reads the row's value from its object (the whole
// row, its field, or its property at a time) and writes static values through the undo stack; the
// key-frame edits and the layer lists of its layer choosers come with the row widgets of the
// composite shot behind the same names. It counts the refreshes it receives, which the trees'
// tests read.

#include <composition/CompositionModel.h>

#include <common/PropertyTreeControlWidget.h>

#include <QVariant>

namespace oxel::ui::composition {

class CompositionPropertyTreeControlWidget : public common::PropertyTreeControlWidget {
    Q_OBJECT

public:
    struct Refreshes {
        int all = 0;
        int fields = 0;
        QList<int> times; // one entry per RefreshValueAt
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

    project::PropertyManager* PropertyManager() override;
    QVariant Value() override;
    void PreviewStaticValue(common::TreeItem::Control controlType, std::string key, QVariant value,
                            int notifyChangedType) override;
    void CommitStaticValue(common::TreeItem::Control controlType, std::string key, QVariant newValue,
                           QVariant oldValue) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::composition
