// The model side of the property trees (items, their factories and structure errors) and the
// helper functions over the rows of a real tree on the X server.

#include "WidgetTestSupport.h"

#include <model/TreeItem.h>
#include <propertytree/TreeItemHelpers.h>

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

#include <stdexcept>

using namespace oxel::ui::common;

namespace {

// Compares lists by identity and order: two rows with equal fields still count as different. The
// pointers are borrowed, so a list made here is good only while something else keeps the items
// alive.
QList<TreeItem*> Raw(const QList<TreeItemPtr>& items) {
    QList<TreeItem*> raw;
    for (const auto& item : items)
        raw.append(item.get());
    return raw;
}

} // namespace

TEST(TreeItem, FactoriesFillTheirFields) {
    const auto root = TreeItem::CreateRootItem();
    EXPECT_EQ(root->ItemKind(), 1000);
    EXPECT_EQ(root->ObjectType(), DataTypeNone);
    EXPECT_EQ(root->Name(), QStringLiteral("<root>"));
    EXPECT_EQ(root->Key(), "<No Key>");
    EXPECT_EQ(root->RowOptions(), 3u);
    EXPECT_TRUE(root->IsVisible());
    EXPECT_FALSE(root->IsExpanded());
    EXPECT_FALSE(root->IsAnimatable());
    EXPECT_FALSE(root->ObjectID().IsNull());
    // The root is its own owner: one non-null ID stands in both fields.
    EXPECT_EQ(root->ObjectID(), root->OwnerID());
    EXPECT_FALSE(root->Data().isValid());

    // Two different IDs are needed, because object and owner have the same type and a swapped pair
    // of arguments would compile. The object factory below takes the object first and the owner
    // last.
    const kcore::KtID object = kcore::KtID::Generate(), owner = kcore::KtID::Generate();
    const auto layer =
        TreeItem::CreateObjectItem(DataTypeTextLayer, QStringLiteral("Title"), 1, object, owner);
    EXPECT_EQ(layer->ItemKind(), 1001);
    EXPECT_EQ(layer->ObjectType(), DataTypeTextLayer);
    EXPECT_EQ(layer->SubType(), 1000);
    EXPECT_EQ(layer->ObjectID(), object);
    EXPECT_EQ(layer->OwnerID(), owner);
    EXPECT_EQ(layer->ControlType(), TreeItem::ControlNone);
    EXPECT_TRUE(layer->Key().empty());

    // The group and property factories take the owner first and the object last.
    const auto group = TreeItem::CreateGroupItem(owner, DataFieldLayerBlendMode, QStringLiteral("Blend"),
                                                 TreeItem::ControlChoice, 2, QVariant(5), object);
    EXPECT_EQ(group->ItemKind(), 1002);
    EXPECT_EQ(group->ObjectType(), DataTypeFieldRow);
    // A group keeps its data field as the subtype, whereas object and property rows both report
    // 1000 there.
    EXPECT_EQ(group->SubType(), DataFieldLayerBlendMode);
    EXPECT_EQ(group->OwnerID(), owner);
    EXPECT_EQ(group->ObjectID(), object);
    EXPECT_EQ(group->Data().toInt(), 5);

    const auto property = TreeItem::CreatePropertyItem(owner, QStringLiteral("Opacity"), "Opacity",
                                                       TreeItem::ControlFloat, 10, QVariant(), object);
    EXPECT_EQ(property->ItemKind(), 1003);
    EXPECT_EQ(property->ObjectType(), DataTypePropertyRow);
    EXPECT_EQ(property->SubType(), 1000);
    EXPECT_EQ(property->Key(), "Opacity");
    EXPECT_EQ(property->RowOptions(), 10u);

    // Only the 2D point makes two components.
    for (const auto control : {TreeItem::ControlPoint2D, TreeItem::ControlPoint3D, TreeItem::ControlFloat}) {
        // ControlPoint3D falls in with ControlFloat and gives 1001; ControlPoint2D alone gives
        // 1000. The streamed control value tells which pass of the loop failed.
        const auto item = TreeItem::CreatePropertyItem(owner, QString(), "k", control, 2, QVariant(), object);
        EXPECT_EQ(item->ControlMode(), control == TreeItem::ControlPoint2D ? 1000 : 1001) << control;
    }
}

TEST(TreeItem, StructureOperationsAndTheirErrors) {
    const auto root = TreeItem::CreateRootItem();
    const auto layer = TreeItem::CreateObjectItem(DataTypeAssetLayer, QStringLiteral("L"), 3,
                                                  kcore::KtID::Generate(), kcore::KtID::Generate());
    root->AppendChild(layer);
    QList<TreeItemPtr> kids;
    for (int i = 0; i < 3; ++i) {
        kids.append(TreeItem::CreateObjectItem(DataTypeMask, QString::number(i), 3, kcore::KtID::Generate(),
                                               layer->ObjectID()));
        layer->AppendChild(kids.last());
    }
    const auto fourth = TreeItem::CreateObjectItem(DataTypeMask, QStringLiteral("3"), 3,
                                                   kcore::KtID::Generate(), layer->ObjectID());
    layer->AppendChild(fourth);
    EXPECT_EQ(fourth->Row(), 3);
    EXPECT_EQ(fourth->Parent().lock(), layer);

    const auto first = TreeItem::CreateObjectItem(DataTypeMask, QStringLiteral("f"), 3,
                                                  kcore::KtID::Generate(), layer->ObjectID());
    // Inserting at the front shifts every later row by one. The list goes from 0, 1, 2, 3 to f, 0,
    // 1, 2, 3, so kids[0] moves to row 1 and the fourth to row 4.
    layer->InsertChild(0, first);
    EXPECT_EQ(first->Row(), 0);
    EXPECT_EQ(kids[0]->Row(), 1);
    EXPECT_EQ(fourth->Row(), 4);

    // Snapshot of the five children, used below to prove that a refused insert changes neither the
    // members nor their order.
    const QList<TreeItem*> before = Raw(layer->Children());
    try {
        // Index 1 is in range and kids[2] already sits at row 3, so the duplicate is the only
        // ground for refusal. The try block is used instead of EXPECT_THROW because the message is
        // checked too.
        layer->InsertChild(1, kids[2]);
        ADD_FAILURE() << "no error";
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "Child already inserted");
    }
    // Fresh items keep the duplicate check out of play, so only the index can be at fault: 7 lies
    // past the five children and -1 before them.
    EXPECT_THROW(layer->InsertChild(7, TreeItem::CreateRootItem()), std::out_of_range);
    EXPECT_THROW(layer->InsertChild(-1, TreeItem::CreateRootItem()), std::out_of_range);
    EXPECT_EQ(Raw(layer->Children()), before);
    // A row placed once is found again in the list, whichever way it went in.
    const auto placed = TreeItem::CreateRootItem();
    layer->AppendChild(placed);
    EXPECT_THROW(layer->AppendChild(placed), std::domain_error);
    // Removal has to forget the item completely, or the insert on the next line would be refused
    // as a duplicate.
    layer->RemoveChild(placed);
    layer->InsertChild(0, placed);
    EXPECT_THROW(layer->InsertChild(2, placed), std::domain_error);
    layer->RemoveChild(placed);
    EXPECT_EQ(Raw(layer->Children()), before);
    try {
        layer->RemoveChild(TreeItem::CreateRootItem());
        ADD_FAILURE() << "no error";
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "Child does not exist");
    }
    layer->RemoveChild(first);
    EXPECT_EQ(kids[0]->Row(), 0);

    // The top-level item is the object row below the root, from any depth.
    const auto group = TreeItem::CreateObjectItem(DataTypePropertyGroup, QStringLiteral("g"), 3,
                                                  kcore::KtID::Generate(), layer->ObjectID());
    // The chain is now root, layer, kids[1], group, property. kids[1] and group come from the
    // object factory as well, so the climb from the property must not stop at the nearest object
    // row but go on until the parent is the root.
    kids[1]->AppendChild(group);
    const auto property =
        TreeItem::CreatePropertyItem(layer->ObjectID(), QStringLiteral("p"), "p", TreeItem::ControlFloat, 3,
                                     QVariant(), kcore::KtID::Generate());
    group->AppendChild(property);
    EXPECT_EQ(property->TopLevelItem().lock(), layer);
    EXPECT_EQ(layer->TopLevelItem().lock(), layer);

    // A lone item is its own top and row 0; a parent that is gone leaves no parent.
    auto orphan =
        TreeItem::CreateObjectItem(DataTypeMask, QString(), 3, kcore::KtID::Generate(), kcore::KtID());
    {
        // The block holds the only shared pointer to this parent. The child's link back does not
        // keep it alive, so lock() yields null once the block ends.
        auto parent = TreeItem::CreateRootItem();
        parent->AppendChild(orphan);
    }
    EXPECT_FALSE(orphan->Parent().lock());
    EXPECT_EQ(orphan->Row(), 0);
    EXPECT_EQ(orphan->TopLevelItem().lock(), orphan);

    layer->SetExpanded(true);
    layer->SetVisible(false);
    EXPECT_TRUE(layer->IsExpanded());
    EXPECT_FALSE(layer->IsVisible());
    layer->ClearChildren();
    EXPECT_TRUE(layer->Children().isEmpty());
}

TEST(TreeItem, TravelsAsItsRegisteredMetaType) {
    RegisterTreeItemMetaType();
    // The lookup by name works only after registration, and the string must be the fully qualified
    // name.
    const QMetaType type = QMetaType::fromName("oxel::ui::common::TreeItemPtr");
    ASSERT_TRUE(type.isValid());
    EXPECT_EQ(type, QMetaType::fromType<TreeItemPtr>());
}

namespace {

// A tree with a header, three top-level rows of 20 pixels, the first with two children and
// widgets on some rows.
struct HelperTree {
    // The tree owns the rows below and deletes them with itself or on clear(); the members only
    // point at them.
    QTreeWidget tree;
    QTreeWidgetItem* a;
    QTreeWidgetItem* a1;
    QTreeWidgetItem* a2;
    QTreeWidgetItem* b;
    QTreeWidgetItem* c;
    HelperTree() {
        tree.setColumnCount(1);
        tree.resize(300, 300);
        // Away from the screen's origin, local and global coordinates differ, so a forgotten
        // mapping shows up.
        tree.move(400, 200);
        a = new QTreeWidgetItem(&tree, 2500);
        a1 = new QTreeWidgetItem(a, 3111);
        a2 = new QTreeWidgetItem(a, 3111);
        b = new QTreeWidgetItem(&tree, 2600);
        c = new QTreeWidgetItem(&tree, 2600);
        for (auto* item : {a, a1, a2, b, c})
            item->setSizeHint(0, QSize(100, 20));
    }
};

} // namespace

TEST(TreeItemHelpers, DepthParentAndNumbering) {
    HelperTree h;
    ASSERT_TRUE(kittest::ShowExposed(h.tree));
    auto* grand = new QTreeWidgetItem(h.a1, 3111);
    // Depth counts the ancestors that carry an item widget, not the levels of nesting. The
    // grandchild has two ancestors but stays at 0 until they get their labels.
    EXPECT_EQ(Depth(h.a), 0);
    EXPECT_EQ(Depth(grand), 0);
    h.tree.setItemWidget(h.a, 0, new QLabel(QStringLiteral("a")));
    EXPECT_EQ(Depth(grand), 1); // a has a widget, a1 none
    h.tree.setItemWidget(h.a1, 0, new QLabel(QStringLiteral("a1")));
    EXPECT_EQ(Depth(grand), 2);

    EXPECT_EQ(ParentOrRoot(h.a1), h.a);
    EXPECT_EQ(ParentOrRoot(h.b), h.tree.invisibleRootItem());

    // Numbers run parent first, then its children, then the next sibling: root 0, a 1, a1 2, grand
    // 3, a2 4, b 5, c 6. Rows under a collapsed parent are counted too.
    NumberItems(&h.tree, 0);
    EXPECT_EQ(h.tree.invisibleRootItem()->data(0, Qt::UserRole).toInt(), 0);
    EXPECT_EQ(h.a->data(0, Qt::UserRole).toInt(), 1);
    EXPECT_EQ(h.a1->data(0, Qt::UserRole).toInt(), 2);
    EXPECT_EQ(grand->data(0, Qt::UserRole).toInt(), 3);
    EXPECT_EQ(h.a2->data(0, Qt::UserRole).toInt(), 4);
    EXPECT_EQ(h.c->data(0, Qt::UserRole).toInt(), 6);
}

TEST(TreeItemHelpers, ItemAtWalksUpToATypeThatPasses) {
    HelperTree h;
    // Children of a collapsed row have no visual rectangle, so without this the point would not
    // lie over a1.
    h.a->setExpanded(true);
    ASSERT_TRUE(kittest::ShowExposed(h.tree));
    const QPoint overA1 = h.tree.visualItemRect(h.a1).center();
    EXPECT_EQ(ItemAt(&h.tree, overA1, {}), h.a1);
    // a1 has type 3111 and does not pass, so the search climbs to a. The filter value 1500 admits
    // type 2500, which is 1000 higher, the value of QTreeWidgetItem::UserType.
    EXPECT_EQ(ItemAt(&h.tree, overA1, {1500}), h.a);
    EXPECT_EQ(ItemAt(&h.tree, overA1, {1600}), nullptr); // never the invisible root
    EXPECT_EQ(ItemAt(&h.tree, QPoint(5, 280), {}), nullptr);
}

TEST(TreeItemHelpers, DropIndicatorPositions) {
    HelperTree h;
    h.a->setExpanded(true);
    ASSERT_TRUE(kittest::ShowExposed(h.tree));
    QTreeWidget& t = h.tree;
    const int header = t.header()->height();
    // The block covers a and its two children, 60 pixels in all, so its halves meet around y 30
    // and not in the middle of a's own row.
    const QRect block = ExpandedItemRect(h.a);
    EXPECT_EQ(block, t.visualItemRect(h.a).united(t.visualItemRect(h.a2)));

    struct Case {
        const char* name;
        QPoint position;
        QList<int> types;
        QPoint expected; // in the tree's coordinates before the header push
        // Index among the top-level rows at which a drop would land. Over a2, at about y 50, the
        // filter leads up to a; the point is in the lower half of a's block, so the index is 0 + 1
        // = 1.
        int index;
    };
    const QRect bRect = t.visualItemRect(h.b);
    const QRect cRect = t.visualItemRect(h.c);
    const Case cases[] = {
        {"upper half of an unfolded block",
         QPoint(5, block.top() + 2),
         {1500},
         block.topLeft() - QPoint(0, 1),
         0},
        {"lower half, over a child", t.visualItemRect(h.a2).center(), {1500}, block.bottomLeft(), 1},
        {"lower half of a plain row", QPoint(5, bRect.bottom() - 1), {}, bRect.bottomLeft(), 2},
        {"below the last row", QPoint(5, 250), {}, cRect.bottomLeft(), 3},
    };
    for (const Case& c : cases) {
        // No case expects -1, so a call that leaves the index unwritten fails.
        int index = -1;
        const QPoint point = DropIndicatorPosition(&t, c.position, c.types, &index);
        // Row rectangles are measured from the viewport, which starts below the header, while
        // mapToGlobal counts from the tree's own top edge. Adding the header's height makes up the
        // difference.
        EXPECT_EQ(point, t.mapToGlobal(c.expected) + QPoint(0, header)) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }

    // This deletes the rows, so the item pointers in h must not be used from here on. With no row
    // to measure, the indicator sits directly under the header.
    t.clear();
    int index = -1;
    EXPECT_EQ(DropIndicatorPosition(&t, QPoint(5, 5), {}, &index), t.mapToGlobal(QPoint(0, header)));
    EXPECT_EQ(index, 0);
}
