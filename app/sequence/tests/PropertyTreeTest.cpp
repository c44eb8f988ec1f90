// The clip property tree over the kit's sequence, shown in a real window: which object it shows for
// a selection, what it hands back, how effect drops land (index, fan-out to the selection, kinds,
// moves and copies as one undo step each) and its rows' context menu.

#include "SequenceTestKit.h"

#include <ScriptedRunner.h>
#include <WidgetTestSupport.h>

#include <sequence/EffectCommands.h>
#include <sequence/ObjectCommands.h>
#include <sequence/SequenceActions.h>
#include <sequence/SequenceObjectPropertyTree.h>

#include <model/DragMimeType.h>
#include <model/KtIDMetaType.h>

#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidgetItem>

namespace seqtest {
namespace {

using common::DropManager;

class PropertyTreeTest : public SequenceFixture {
protected:
    PropertyTreeTest() {
        c = AddEffect(v, blur, "C");
        y = Cut<project::VisualObject>(Video(1), plane, "Y", 0, 40);
        tree.resize(400, 700);
        tree.SetModel(model,
                      {common::DataTypeProject, common::DataTypeVisualObject, common::DataTypeAudioObject,
                       common::DataTypeTransition, common::DataTypeVisualEffect, common::DataTypeAudioEffect,
                       common::DataTypeLayerPropertiesGroup, common::DataTypePropertyGroup,
                       common::DataTypeEffectsGroup, common::DataTypeFieldRow, common::DataTypePropertyRow});
        model->Refresh();
        tree.SetActive(true);
        EXPECT_TRUE(kittest::ShowExposed(tree));
    }
    ~PropertyTreeTest() override { tree.SetModel(nullptr); }

    // V brings its linked A along, so V is chosen as the selection's focus, as the timeline does.
    void Choose(const CommonModel::SelectionByType& selection, const KtID& focus = KtID()) {
        model->Select(selection,
                      focus.IsNull() ? common::DataTypeNone : model->FindCachedObject(focus)->ObjectType(),
                      focus);
    }
    KtID Shown() const {
        const common::TreeItemPtr item = tree.CurrentObjectItem();
        return item ? item->ObjectID() : KtID();
    }
    // The middle of a row, or its lower or upper quarter, in global coordinates; the row's parents
    // are unfolded first.
    QPoint RowPoint(const KtID& id, double share = 0.5) {
        // Rows below a folded row are built when it unfolds.
        QList<common::TreeItemPtr> chain;
        for (common::TreeItemPtr up = model->FindCachedObject(id)->Parent().lock();
             up && up->ObjectType() != common::DataTypeNone; up = up->Parent().lock())
            chain.prepend(up);
        for (const common::TreeItemPtr& up : chain)
            if (QTreeWidgetItem* row = tree.TreeWidgetItem(up->ObjectID()))
                row->setExpanded(true);
        QTreeWidgetItem* row = tree.TreeWidgetItem(id);
        EXPECT_NE(row, nullptr) << NameOf(id);
        if (row == nullptr)
            return QPoint();
        tree.scrollToItem(row);
        const QRect rect = tree.visualItemRect(row);
        return tree.viewport()->mapToGlobal(
            QPoint(rect.center().x(), rect.top() + int(rect.height() * share)));
    }
    KtID PropertyRowOf(const project::SequenceObjectPtr& clip) const {
        for (const common::TreeItemPtr& group : model->FindCachedObject(clip->ID())->Children())
            for (const common::TreeItemPtr& row : group->Children())
                if (row->ObjectType() == common::DataTypeFieldRow ||
                    row->ObjectType() == common::DataTypePropertyRow)
                    return row->ObjectID();
        return KtID();
    }
    DropManager::DropData Drag(const char* kind, const QPoint& global) {
        DropManager::DropData data;
        data.Formats = {common::DragMimeType(kind)};
        data.GlobalPosition = global;
        return data;
    }
    std::string Effects(const project::SequenceObjectPtr& clip) {
        std::string names;
        for (const project::EffectInstancePtr& effect : clip->Effects())
            names += (names.empty() ? "" : ",") + QString::fromStdWString(effect->Name()).toStdString();
        return names;
    }
    project::EffectInstancePtr New(const project::AbstractPluginPtr& plugin, const char* name) {
        auto effect = project::EffectInstance::Create(plugin);
        effect->SetName(QString::fromLatin1(name).toStdWString());
        return effect;
    }

    project::EffectInstancePtr c;
    project::VisualObjectPtr y;
    KtID owner = KtID::Generate();
    SequenceObjectPropertyTree tree{owner};
};

// The validator and delegate the tree handed its drop manager, reached through a drag and drop
// of the tree's own: the manager is the only caller the tree has.
void Drop(SequenceObjectPropertyTree& tree, const QString& format, const QByteArray& payload,
          const QPoint& global, Qt::DropAction action) {
    QMimeData mime;
    mime.setData(format, payload);
    mime.setText(QString::fromStdString(tree.Owner().ToStdString()));
    const QPoint at = tree.viewport()->mapFromGlobal(global);
    QDragEnterEvent enter(at, action, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(tree.viewport(), &enter);
    QDragMoveEvent move(at, action, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(tree.viewport(), &move);
    QDropEvent drop(QPointF(at), action, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(tree.viewport(), &drop);
    // The manager does the work once the drag's own loop is over.
    QTest::qWait(50);
}

QByteArray PluginsPayload(const QList<project::AbstractPluginPtr>& plugins) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(plugins.size());
    for (const project::AbstractPluginPtr& plugin : plugins)
        out << QString::fromStdString(plugin->ID().ToStdString());
    return bytes;
}

QByteArray RowsPayload(const QList<std::pair<int, KtID>>& rows) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(rows.size());
    for (const auto& [type, id] : rows)
        out << qint32(type) << QString::fromStdString(id.ToStdString());
    return bytes;
}

TEST_F(PropertyTreeTest, TheTreeShowsOneObjectForASelectionAndKeepsItForAMultipleOne) {
    QSignalSpy valid(&tree, &SequenceObjectPropertyTree::SignalValidSelection);
    QSignalSpy empty(&tree, &SequenceObjectPropertyTree::SignalEmptySelection);

    // Nothing shown: the first of two clips is.
    Choose({{common::DataTypeVisualObject, {w->ID(), y->ID()}}});
    EXPECT_EQ(Shown(), w->ID());
    EXPECT_EQ(valid.size(), 1);
    // Shown: a multiple selection, two kinds, an empty list, an unknown clip change nothing.
    for (const CommonModel::SelectionByType& selection :
         {CommonModel::SelectionByType{{common::DataTypeVisualObject, {y->ID(), w->ID()}}},
          CommonModel::SelectionByType{{common::DataTypeVisualObject, {y->ID()}},
                                       {common::DataTypeAudioObject, {a->ID()}}},
          CommonModel::SelectionByType{{common::DataTypeVisualObject, {}}},
          CommonModel::SelectionByType{{common::DataTypeVisualObject, {KtID::Generate()}}}}) {
        Choose(selection);
        EXPECT_EQ(Shown(), w->ID());
    }
    EXPECT_EQ(valid.size(), 1);
    // The shown clip again only says so; another one replaces it.
    Choose({{common::DataTypeVisualObject, {w->ID()}}});
    EXPECT_EQ(valid.size(), 2);
    Choose({{common::DataTypeTransition, {t->ID()}}});
    EXPECT_EQ(Shown(), t->ID());

    // A row picked in the tree becomes the model's selection.
    Choose({{common::DataTypeVisualObject, {v->ID()}}}, v->ID());
    RowPoint(b->ID());
    QTreeWidgetItem* blurRow = tree.TreeWidgetItem(b->ID());
    ASSERT_NE(blurRow, nullptr);
    blurRow->setSelected(true);
    EXPECT_EQ(model->Selection().selection.value(common::DataTypeVisualEffect), QList<KtID>{b->ID()});

    // The shown clip removed: nothing shown.
    ASSERT_EQ(Shown(), v->ID());
    Processor().Push(new RemoveObjectCmd(model, v->ID()));
    EXPECT_EQ(Shown(), KtID());
    EXPECT_GE(empty.size(), 1);

    // A second model makes no second set of actions.
    SequenceActions* actions = tree.Actions();
    tree.SetModel(model, {common::DataTypeVisualObject});
    EXPECT_EQ(tree.Actions(), actions);
}

TEST_F(PropertyTreeTest, ApplyingTheModelsSelectionSendsNothingBack) {
    // Each selection builds or shows another object's rows, with the chosen row among them: what
    // the tree shows then is the model's choice, and the model hears it once.
    spy.SetModel(model);
    const std::pair<CommonModel::SelectionByType, KtID> choices[] = {
        {{{common::DataTypeVisualObject, {w->ID()}}}, w->ID()},
        {{{common::DataTypeVisualEffect, {c->ID()}}}, c->ID()},
        {{{common::DataTypePropertyRow, {PropertyRowOf(y)}}}, PropertyRowOf(y)},
        {{{common::DataTypeVisualEffect, {b->ID()}}}, b->ID()},
        {{{common::DataTypeTransition, {t->ID()}}}, t->ID()},
    };
    for (const auto& [selection, focus] : choices) {
        Choose(selection, focus);
        const std::vector<std::string> lines = spy.Take();
        EXPECT_EQ(lines.size(), 1u) << NameOf(focus) << ": " << ::testing::PrintToString(lines);
        EXPECT_EQ(model->Selection().selection, selection) << NameOf(focus);
    }
}

TEST_F(PropertyTreeTest, EffectsDroppedOnAClipLandBeforeItsLastOneOrBesideTheRowAndFanOutToTheSelection) {
    const QByteArray payload = PluginsPayload({blur});
    const QString format = common::DragMimeType(common::DragKind::VisualEffect);
    // Picture effects go on picture clips only, never on a sound clip or a transition.
    Choose({{common::DataTypeAudioObject, {a->ID()}}}, a->ID());
    Drop(tree, format, payload, RowPoint(PropertyRowOf(a)), Qt::CopyAction);
    EXPECT_EQ(Effects(a), "E");
    Choose({{common::DataTypeTransition, {t->ID()}}});
    Drop(tree, format, payload, RowPoint(t->ID()), Qt::CopyAction);
    EXPECT_EQ(Effects(v), "B,C");
    EXPECT_EQ(Effects(w), "");

    // V shown, V, Y and A selected: the effect goes into V before C, a copy to the end of Y, none to A.
    Choose({{common::DataTypeVisualObject, {v->ID(), y->ID()}}, {common::DataTypeAudioObject, {a->ID()}}},
           v->ID());
    ASSERT_EQ(Shown(), v->ID());
    const int steps = Stack().index();
    // On the clip's own rows: before its last effect.
    Drop(tree, format, payload, RowPoint(PropertyRowOf(v)), Qt::CopyAction);
    EXPECT_EQ(Effects(v), "B,Blur,C");
    EXPECT_EQ(Effects(y), "Blur");
    EXPECT_EQ(Effects(a), "E");
    EXPECT_EQ(Stack().index(), steps + 1);
    Processor().Undo();
    EXPECT_EQ(Effects(v), "B,C");
    EXPECT_EQ(Effects(y), "");

    // A mix of kinds (as a preset may carry) puts only the clip's kind in.
    Choose({{common::DataTypeVisualObject, {v->ID()}}}, v->ID());
    QHash<int, QList<QVariant>> mixed;
    mixed[common::DataTypeVisualEffect].append(QVariant::fromValue(New(blur, "Blur")));
    mixed[common::DataTypeAudioEffect].append(QVariant::fromValue(New(echo, "Echo")));
    DropManager::DropData data = Drag(common::DragKind::VisualPreset, RowPoint(PropertyRowOf(v)));
    data.DropIndex = 2;
    tree.GetDropDelegate()->Insert(mixed, data);
    EXPECT_EQ(Effects(v), "B,C,Blur");
}

TEST_F(PropertyTreeTest, ThePlaceOfADropFollowsTheEffectRow) {
    Choose({{common::DataTypeVisualObject, {v->ID()}}}, v->ID());
    // Through the manager's record: the validator and delegate the tree installed.
    auto* manager = tree.GetDropManager();
    ASSERT_NE(manager, nullptr);
    QSignalSpy moved(manager, &DropManager::SignalDragMoved);
    QMimeData mime;
    mime.setData(common::DragMimeType(common::DragKind::VisualEffect), PluginsPayload({blur}));
    const auto indexAt = [&](const QPoint& global) {
        const QPoint at = tree.viewport()->mapFromGlobal(global);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(tree.viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(tree.viewport(), &move);
        QDragLeaveEvent leave;
        QApplication::sendEvent(tree.viewport(), &leave);
        return moved.isEmpty() ? -1 : moved.takeLast().at(0).value<DropManager::DropData>().DropIndex;
    };
    EXPECT_EQ(indexAt(RowPoint(PropertyRowOf(v))), 1);
    EXPECT_EQ(indexAt(RowPoint(b->ID(), 0.25)), 0);
    EXPECT_EQ(indexAt(RowPoint(b->ID(), 0.75)), 1);
    EXPECT_EQ(indexAt(RowPoint(c->ID(), 0.75)), 2);
}

TEST_F(PropertyTreeTest, MovedAndCopiedEffectRowsAreOneStepAndAMoveThatCannotBeWholeIsNotDone) {
    const auto d = AddEffect(v, blur, "D");
    model->Refresh();
    Choose({{common::DataTypeVisualObject, {v->ID()}}}, v->ID());
    ASSERT_EQ(Effects(v), "B,C,D");
    const QString format = common::DragMimeType(common::DragKind::CompositionVisualEffect);
    const struct {
        const char* what;
        QList<KtID> rows;
        KtID onto;
        double share;
        Qt::DropAction action;
        const char* after;
        bool step;
    } cases[] = {
        {"the first below the last", {b->ID()}, d->ID(), 0.75, Qt::MoveAction, "C,D,B", true},
        {"the last above the first", {d->ID()}, b->ID(), 0.25, Qt::MoveAction, "D,B,C", true},
        {"onto its own place", {c->ID()}, c->ID(), 0.25, Qt::MoveAction, "B,C,D", false},
        {"two copied below the last", {b->ID(), c->ID()}, d->ID(), 0.75, Qt::CopyAction, "B,C,D,B,C", true},
        {"with a row of another clip", {b->ID(), e->ID()}, d->ID(), 0.75, Qt::MoveAction, "B,C,D", false},
    };
    for (const auto& c : cases) {
        QList<std::pair<int, KtID>> rows;
        for (const KtID& id : c.rows)
            rows.append({model->FindCachedObject(id)->ObjectType(), id});
        const int steps = Stack().index();
        Drop(tree, format, RowsPayload(rows), RowPoint(c.onto, c.share), c.action);
        EXPECT_EQ(Effects(v), c.after)
            << c.what << " " << History().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(Stack().index(), steps + (c.step ? 1 : 0)) << c.what;
        if (Stack().index() != steps)
            Processor().Undo();
        EXPECT_EQ(Effects(v), "B,C,D") << c.what;
    }
}

TEST_F(PropertyTreeTest, AnEffectMovedInItsClipMovesItsRowAndKeepsTheOthers) {
    Choose({{common::DataTypeVisualObject, {v->ID()}}}, v->ID());
    RowPoint(c->ID());
    QTreeWidgetItem* bRow = tree.TreeWidgetItem(b->ID());
    QWidget* bWidget = tree.RowWidget(b->ID(), 0);
    ASSERT_EQ(bRow->parent()->indexOfChild(bRow), 0);
    Processor().Push(new MoveEffectCmd(model, c, v, 0));
    EXPECT_EQ(tree.TreeWidgetItem(c->ID())->parent()->indexOfChild(tree.TreeWidgetItem(c->ID())), 0);
    EXPECT_EQ(tree.TreeWidgetItem(b->ID()), bRow);
    EXPECT_EQ(tree.RowWidget(b->ID(), 0), bWidget);
    EXPECT_EQ(bRow->parent()->indexOfChild(bRow), 1);
}

TEST_F(PropertyTreeTest, TheRowMenuOffersWhatTheRowTakes) {
    apptest::ScriptedRunner runner;
    Choose({{common::DataTypeVisualObject, {v->ID()}}}, v->ID());
    const auto menuAt = [&](const QPoint& global) {
        const std::size_t before = runner.menus.size();
        const QPoint at = tree.viewport()->mapFromGlobal(global);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, global);
        QApplication::sendEvent(tree.viewport(), &event);
        return runner.menus.size() == before ? std::vector<std::string>{} : runner.menus.back();
    };
    const auto has = [](const std::vector<std::string>& entries, const std::string& entry) {
        return std::find(entries.begin(), entries.end(), entry) != entries.end();
    };
    const common::TreeItemPtr group = model->FindCachedObject(b->ID())->Parent().lock();
    ASSERT_EQ(group->ObjectType(), common::DataTypeEffectsGroup);
    const std::vector<std::string> effects = menuAt(RowPoint(group->ObjectID()));
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_TRUE(effects[0].rfind("Paste", 0) == 0);

    Choose({{common::DataTypeVisualEffect, {b->ID()}}}, b->ID());
    const std::vector<std::string> one = menuAt(RowPoint(b->ID()));
    EXPECT_TRUE(has(one, "Rename"));
    EXPECT_TRUE(has(one, "Remove"));
    EXPECT_TRUE(has(one, "Create Preset"));
    Choose({{common::DataTypeVisualEffect, {b->ID(), c->ID()}}}, b->ID());
    EXPECT_FALSE(has(menuAt(RowPoint(b->ID())), "Rename"));
    // Every entry is given back when the menu goes.
    EXPECT_TRUE(tree.Actions()->FindAction(QStringLiteral("Cut"))->isVisible());
}

} // namespace
} // namespace seqtest
