/*
 * Stands in for a concrete property tree, so that a test can drive rows and then read which hooks
 * ran. TreeHost owns the manager, undo stack, recorder and window, and hands pointers to the first
 * three to the tree, which passes them on to the cells it creates. Cells and tree append to the
 * one Recorder, so its list gives the order of calls across both. A test adds a layer and its
 * properties under the root, then calls ShowLayer, and can ask for a cell after that. Some hooks
 * only record and leave the manager as it was.
 */
#pragma once
// What the property-tree suites share: a value cell whose hooks record their calls and push real
// undo commands over a real property manager, a derived tree that makes those cells and records
// its own hooks, and a layer with property rows to put into it.

#include "WidgetTestSupport.h"

#include <model/PropertyValues.h>
#include <model/TreeItem.h>
#include <propertytree/PropertyTree.h>
#include <propertytree/PropertyTreeControlWidget.h>
#include <propertytree/PropertyTreeWidget.h>

#include <project/KeyFrameList.h>
#include <project/PropertyManager.h>

#include <QUndoStack>

#include <functional>

namespace proptest {

using namespace oxel::ui::common;
namespace project = oxel::project;

struct Recorder {
    QStringList calls;
    // Matching is by prefix, so a shorter text counts a whole family: after one KeyFrameInserted
    // and one KeyFrameRemoved, Count("KeyFrame") gives 2 and Count("KeyFrameInserted") gives 1.
    int Count(const QString& prefix) const {
        int n = 0;
        for (const QString& call : calls)
            n += call.startsWith(prefix) ? 1 : 0;
        return n;
    }
};

// QUndoStack::push calls redo() at once, so the redo function is also what carries out the commit
// the first time. Both functions must own or outlive what they use, because the stack may run them
// much later.
class LambdaCommand : public QUndoCommand {
public:
    LambdaCommand(std::function<void()> redo, std::function<void()> undo)
        : m_redo(std::move(redo)), m_undo(std::move(undo)) {}
    void redo() override { m_redo(); }
    void undo() override { m_undo(); }

private:
    std::function<void()> m_redo;
    std::function<void()> m_undo;
};

// The hooks of a concrete tree: previews go straight into the manager, commits through the stack.
class RecordingCell : public PropertyTreeControlWidget {
public:
    RecordingCell(const TreeItemPtr& item, QTreeWidgetItem* row, int mode, project::PropertyManager* manager,
                  QUndoStack* stack, Recorder* recorder, const int* frame)
        : PropertyTreeControlWidget(item, row, mode), m_manager(manager), m_stack(stack),
          m_recorder(recorder), m_frame(frame) {}

    project::PropertyManager* PropertyManager() override { return m_manager; }
    // Reads the manager afresh on each call, so the cell sees previews, commits and undone
    // commands without keeping a copy of the value.
    QVariant Value() override {
        return DataUtilities::GetPropertyStaticValue(*m_manager, TreeItem()->ControlType(),
                                                     TreeItem()->Key());
    }
    void CommitFieldValue(QVariant, QVariant) override { Log("CommitFieldValue"); }
    // Changes the manager without touching the undo stack. The value before the preview therefore
    // survives only in the oldValue that is later handed to CommitStaticValue.
    void PreviewStaticValue(TreeItem::Control control, std::string key, QVariant value, int) override {
        Log("PreviewStaticValue");
        DataUtilities::SetPropertyStaticValue(*m_manager, control, key, value);
    }
    void CommitStaticValue(TreeItem::Control control, std::string key, QVariant newValue,
                           QVariant oldValue) override {
        Log("CommitStaticValue");
        // The local copy keeps `this` out of the [=] captures. A command can stay on the stack
        // after its cell is deleted, so it may hold the manager pointer and copied values, but not
        // the cell.
        auto* manager = m_manager;
        m_stack->push(new LambdaCommand(
            [=] { DataUtilities::SetPropertyStaticValue(*manager, control, key, newValue); },
            [=] { DataUtilities::SetPropertyStaticValue(*manager, control, key, oldValue); }));
    }
    void SetPropertyAnimated(bool animated) override {
        Log(animated ? "SetPropertyAnimated 1" : "SetPropertyAnimated 0");
    }
    int CurrentFrame() override { return *m_frame; }
    void PreviewKeyFrameValue(TreeItem::Control control, std::string key, int frame, QVariant value,
                              int) override {
        Log("PreviewKeyFrameValue");
        QString text;
        const project::PropertyValue converted = DataUtilities::VariantToPropertyValue(control, value, text);
        // The keyframe is found by its frame but edited by its ID. The lambda takes the converted
        // value by reference, which holds only while EditKeyFrame runs it before returning.
        m_manager->EditKeyFrame(key.c_str(), m_manager->KeyFrames(key.c_str()).At(frame).ID(),
                                [&converted](project::KeyFrame& k) { k.SetValue(converted); });
    }
    void CommitKeyFrameValue(TreeItem::Control, std::string, int, QVariant, QVariant) override {
        Log("CommitKeyFrameValue");
    }
    void CommitInsertKeyFrame(std::string key, project::KeyFrame keyFrame) override {
        Log("CommitInsertKeyFrame");
        auto* manager = m_manager;
        // The lambdas copy the key as a std::string and call c_str() when they run, so the pointer
        // is valid at each undo and redo. The copied keyframe brings the same ID each time, and
        // undo removes by that ID.
        m_stack->push(new LambdaCommand([=] { manager->AddKeyFrame(key.c_str(), keyFrame); },
                                        [=] { manager->RemoveKeyFrame(key.c_str(), keyFrame.ID()); }));
    }
    void KeyFrameInserted(std::string, project::KeyFrame) override { Log("KeyFrameInserted"); }
    void KeyFrameRemoved(std::string, project::KeyFrame) override { Log("KeyFrameRemoved"); }

private:
    void Log(const char* call) { m_recorder->calls.append(QString::fromLatin1(call)); }

    project::PropertyManager* m_manager;
    QUndoStack* m_stack;
    Recorder* m_recorder;
    const int* m_frame;
};

class RecordingTree : public PropertyTree {
public:
    RecordingTree(int mode, project::PropertyManager* manager, QUndoStack* stack, Recorder* recorder,
                  QWidget* parent = nullptr)
        : PropertyTree(mode, kcore::KtID::Generate(), parent), m_manager(manager), m_stack(stack),
          m_recorder(recorder) {}

    // Cells hold the address of this field, not its value: setting it to 25 makes the next
    // CurrentFrame() of existing cells return 25.
    int frame = 10;
    // Opens the protected startDrag() of the base class to tests, with a move as the supported
    // action.
    void StartDrag() { startDrag(Qt::MoveAction); }
    // One entry for each PropertySelectionChanged call, in call order, so the length of the outer
    // list is the number of notifications.
    QList<QList<kcore::KtID>> propertySelections;

    PropertyTreeWidget* CreateRowWidget(const TreeItemPtr& item, QTreeWidgetItem* row,
                                        QWidget* parent) override {
        m_recorder->calls.append(QStringLiteral("Create ") + item->Name());
        // Only property and field rows hold a value to edit and get a recording cell. Other rows,
        // such as layers, get the plain widget, so their editing leaves no cell hooks in the
        // recorder.
        if (item->ObjectType() == DataTypePropertyRow || item->ObjectType() == DataTypeFieldRow)
            return new RecordingCell(item, row, TreeMode(), m_manager, m_stack, m_recorder, &frame);
        return new PropertyTreeWidget(item, row, TreeMode(), parent);
    }
    void RefreshItem(const TreeItemPtr& item) override {
        m_recorder->calls.append(QStringLiteral("Refresh ") + item->Name());
    }
    void SelectionChanged() override { m_recorder->calls.append(QStringLiteral("SelectionChanged")); }
    void PropertySelectionChanged(const QList<kcore::KtID>& properties) override {
        propertySelections.append(properties);
    }
    void ModelSelectionChanged(const Selection&, DataType, const kcore::KtID&) override {
        m_recorder->calls.append(QStringLiteral("ModelSelectionChanged"));
    }
    void ItemExpansionChanged(const TreeItemPtr& item, bool expanded) override {
        // The flag is written as a number: unfolding an item named Layer records "Expansion Layer
        // 1", folding it "Expansion Layer 0".
        m_recorder->calls.append(QStringLiteral("Expansion %1 %2").arg(item->Name()).arg(expanded));
    }

private:
    project::PropertyManager* m_manager;
    QUndoStack* m_stack;
    Recorder* m_recorder;
};

constexpr std::uint32_t kBothTrees = TreeItem::ShownInListTree | TreeItem::ShownInControlsTree;

// One generated ID fills both ID arguments. The item is returned so that properties can be put
// under it, and ShowLayer can look up its row by ObjectID().
inline TreeItemPtr AddLayer(const TreeItemPtr& root, const QString& name,
                            DataType type = DataTypeAssetLayer) {
    const kcore::KtID id = kcore::KtID::Generate();
    auto layer = TreeItem::CreateObjectItem(type, name, kBothTrees, id, id);
    root->AppendChild(layer);
    return layer;
}

// The property takes the parent's object ID as its first argument and a fresh ID as its last, so
// two properties with the same name and key still differ.
inline TreeItemPtr AddProperty(const TreeItemPtr& parent, const QString& name, const std::string& key,
                               TreeItem::Control control, const QVariant& data = QVariant(),
                               std::uint32_t options = kBothTrees | TreeItem::CanKeyFrame) {
    auto item = TreeItem::CreatePropertyItem(parent->ObjectID(), name, key, control, options, data,
                                             kcore::KtID::Generate());
    parent->AppendChild(item);
    return item;
}

// A tree in a shown window over a manager and an undo stack.
struct TreeHost {
    // Members are destroyed in reverse order, so this order matters: the window goes first and
    // deletes the tree, its child, while recorder, stack and manager still exist. The stack then
    // drops its commands before the manager they point to is gone.
    project::PropertyManager manager;
    QUndoStack stack;
    Recorder recorder;
    QWidget window;
    RecordingTree* tree;
    TreeItemPtr root = TreeItem::CreateRootItem();

    explicit TreeHost(int mode) {
        tree = new RecordingTree(mode, &manager, &stack, &recorder, &window);
        tree->setGeometry(0, 0, 520, 420);
        window.resize(520, 420);
        window.move(300, 200);
    }
    // Adds the layer, shows it as the current object and unfolds it, so that its rows are built.
    void ShowLayer(const TreeItemPtr& layer) {
        tree->AddItem(layer);
        tree->SetCurrentObjectItem(layer);
        if (QTreeWidgetItem* row = tree->TreeWidgetItem(layer->ObjectID()))
            row->setExpanded(true);
    }
    // Gives null when the row has no widget in that column or the widget is not a W, so
    // Cell<RecordingCell>(item) also tests which kind of widget the tree made.
    template <class W = PropertyTreeWidget> W* Cell(const TreeItemPtr& item, int column = 1) {
        return dynamic_cast<W*>(tree->RowWidget(item->ObjectID(), column));
    }
};

} // namespace proptest
