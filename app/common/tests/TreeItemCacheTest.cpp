// The property-tree item cache, its layer row rules, the plug-in parameter rows and the tree helpers.

#include "DataTestObjects.h"

#include <model/ControlFactoryData.h>
#include <model/FieldIdentifiers.h>
#include <propertytree/PluginParameterRows.h>
#include <propertytree/TreeItemCache.h>

#include <NotificationSpy.h>

#include <project/CompositionAsset.h>
#include <project/PropertyKeys.h>
#include <project/SolidAsset.h>
#include <project/testing/TestTreeBuilder.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace oxel::ui::common;
using namespace oxel;
using namespace datatest;

namespace {

// Checks the cache that finds tree rows by identifier, by key text and by owner plus property or
// field, along with the rules that show, hide and rename a layer's rows. The helpers below make
// single rows; a test appends them to the tree, inserts the top one into the cache, changes the
// project object and asks the cache to refresh. Refreshes change flags on the rows and, when given
// a model, announce them, which a spy records as lines of text. Failures are expected as
// std::domain_error, whose text is compared.
template <typename Call> std::string DomainError(Call&& call) {
    try {
        call();
    } catch (const std::domain_error& error) {
        // Only a domain error becomes text. Another kind of exception passes through and fails the
        // test, and a call that throws nothing gives "no error", which matches none of the
        // expected messages.
        return error.what();
    }
    return "no error";
}

// The row gets a new identifier on each call, so two rows made with the same owner and key are
// still two different items. The key doubles as the name.
TreeItemPtr PropertyRow(const kcore::KtID& owner, const std::string& key,
                        TreeItem::Control control = TreeItem::ControlFloat,
                        const QVariant& data = QVariant()) {
    return TreeItem::CreatePropertyItem(owner, QString::fromStdString(key), key, control, 3, data,
                                        kcore::KtID::Generate());
}

// The group has an identifier of its own and names the object it belongs to as owner. An object
// row differs: its own identifier is that of the object.
TreeItemPtr Group(const kcore::KtID& owner, const QString& name) {
    return TreeItem::CreateObjectItem(DataTypePropertyGroup, name, 3, kcore::KtID::Generate(), owner);
}

// Found by owner and field number instead of by a property key. The number also serves as the
// name.
TreeItemPtr FieldRow(const kcore::KtID& owner, int field) {
    return TreeItem::CreateGroupItem(owner, field, QString::number(field), TreeItem::ControlSwitch, 3,
                                     QVariant(), kcore::KtID::Generate());
}

// Taking the base pointer type matters: a QVariant remembers the exact type put into it, so a
// pointer to a derived layer has to be converted first to be read back as a LayerPtr.
QVariant HoldLayer(const project::LayerPtr& layer) {
    return QVariant::fromValue(layer);
}

// The object for rows whose properties it does not have: shown and not modified.
QVariant PlainLayer() {
    // Created once and shared by the tests that use it. Nothing here changes the layer, so no
    // state passes from one test to another.
    static const project::LayerPtr layer = project::PointLayer::Create(L"Plain");
    return QVariant::fromValue(layer);
}

// Relies on the data type codes of the layers standing in the same order as the layer types of the
// project, counted from the asset layer. A type added to one list must be added at the same place
// in the other.
DataType LayerCode(const project::LayerPtr& layer) {
    return DataType(DataTypeAssetLayer + static_cast<int>(layer->Type()));
}

// A key that a test asks for must be in this list. The cache answers an unknown key with the root
// row, so a missing key would report the root's visibility and give no error.
const std::vector<std::string> kLayerKeys{project::keys::kOpacity,
                                          project::keys::kAnchorPoint,
                                          project::keys::kPosition,
                                          project::keys::kScale,
                                          project::keys::kTarget,
                                          project::keys::kOrientation,
                                          project::keys::kRotationX,
                                          project::keys::kRotationY,
                                          project::keys::kRotationZ,
                                          project::keys::kIlluminated,
                                          project::keys::kReceiveShadows,
                                          project::keys::kCastShadows,
                                          project::keys::kCastShadowsIfLayerDisabled,
                                          project::keys::kBillboardedLights,
                                          project::keys::kBillboardedShadows,
                                          project::keys::kMatAmbient,
                                          project::keys::kMatDiffuse,
                                          project::keys::kMatSpecular,
                                          project::keys::kMatShininess,
                                          project::keys::kMatEmissiveColor,
                                          project::keys::kFalloff,
                                          project::keys::kReach,
                                          project::keys::kSpotlightAngle,
                                          project::keys::kSpotlightFeather,
                                          project::keys::kShadowOpacity,
                                          project::keys::kShadowDiffusion};

// A layer's rows as the group builders make them: the object row, a "Layer Properties" group with
// the field rows, a "Transform" group with every key above and a "Material" group.
struct LayerRowsFixture {
    // The whole subtree is put together first and entered with a single Insert() at the end. A row
    // appended after that would not be known to the cache until it was inserted itself.
    explicit LayerRowsFixture(const project::LayerPtr& l) : layer(l) {
        const kcore::KtID id = layer->ID();
        object = TreeItem::CreateObjectItem(LayerCode(layer), QStringLiteral("Layer"), 3, id, kcore::KtID());
        cache.RootItem()->AppendChild(object);
        const TreeItemPtr fields = Group(id, QStringLiteral("Layer Properties"));
        object->AppendChild(fields);
        // These five are the field rows that FieldShown() can be asked for; a field missing here
        // would also be answered with the root.
        for (int field : {DataFieldLayerVisible, DataFieldLayerMuted, DataFieldLayerBlendMode,
                          DataFieldAssetLayerPromoteLights, DataFieldAssetLayerAlignment})
            fields->AppendChild(FieldRow(id, field));
        const TreeItemPtr transform = Group(id, QStringLiteral("Transform"));
        object->AppendChild(transform);
        material = Group(id, QStringLiteral("Material"));
        object->AppendChild(material);
        // All the keys are present whatever the kind of layer, so a test can check that the rows
        // which do not suit the layer are hidden. Position gets a point control and the others a
        // plain number.
        for (const std::string& key : kLayerKeys)
            transform->AppendChild(PropertyRow(id, key,
                                               key == project::keys::kPosition ? TreeItem::ControlPoint2D
                                                                               : TreeItem::ControlFloat));
        // Only the modified flags are brought up to date here. The visibility rules have not run
        // yet, which is why the tests call UpdateLayerItems() before they look at the rows.
        cache.Insert(LayerCode(layer), HoldLayer(layer), object, TreeItemCache::RefreshModified);
    }
    bool Shown(const std::string& key) const { return cache.PropertyItem(layer->ID(), key)->IsVisible(); }
    bool FieldShown(int field) const { return cache.FieldItem(layer->ID(), field)->IsVisible(); }

    project::LayerPtr layer;
    TreeItemCache cache;
    TreeItemPtr object;
    TreeItemPtr material;
};

// A miss is answered in four ways. Item() throws, ItemByKey() gives null, the single lookups by
// property or field and FieldItems() give the root, and PropertyItems() gives an empty list. A
// caller therefore has to compare with the root, not with null, to notice a missing property row.
TEST(TreeItemCache, ANewCacheHoldsTheRootAndMissesAnswerAsDocumented) {
    TreeItemCache cache;
    const TreeItemPtr root = cache.RootItem();
    const kcore::KtID rootId = root->ObjectID();
    EXPECT_TRUE(cache.Contains(rootId));
    // The root can be found by its identifier but not by key text, although other object rows are
    // found by exactly that text, as the mask row below shows.
    EXPECT_TRUE(cache.ItemsByKey(QString::fromStdString(rootId.ToStdString())).isEmpty());

    const kcore::KtID unknown = kcore::KtID::Generate();
    EXPECT_EQ(DomainError([&] { cache.Item(unknown); }), "item id not cached");
    EXPECT_EQ(cache.ItemByKey("x"), nullptr);
    EXPECT_EQ(cache.PropertyItem(unknown, project::keys::kOpacity), root);
    EXPECT_EQ(cache.FieldItem(unknown, DataFieldLayerVisible), root);
    EXPECT_EQ(cache.FieldItems(unknown, DataFieldLayerVisible), QList<TreeItemPtr>{root});
    EXPECT_TRUE(cache.PropertyItems(unknown, project::keys::kOpacity).isEmpty());

    const kcore::KtID owner = kcore::KtID::Generate();
    const TreeItemPtr object = TreeItem::CreateObjectItem(DataTypeMask, "Mask", 3, owner, kcore::KtID());
    root->AppendChild(object);
    // With flags of 0, neither RefreshVisible nor RefreshModified is requested, so inserting
    // leaves the row's states alone.
    cache.Insert(DataTypePointLayer, PlainLayer(), object, 0);
    EXPECT_EQ(cache.ItemByKey(QString::fromStdString(owner.ToStdString())), object);
    // Clearing keeps the root's identifier, so an identifier remembered earlier still finds the
    // root. Its children and their entries are gone.
    cache.Clear();
    EXPECT_EQ(cache.RootItem()->ObjectID(), rootId);
    EXPECT_TRUE(cache.RootItem()->Children().isEmpty());
    EXPECT_FALSE(cache.Contains(owner));
    EXPECT_TRUE(cache.Contains(rootId));
}

// An insert is all or nothing: the complete subtree has to be checked for known identifiers before
// the first row is entered.
TEST(TreeItemCache, AFailedInsertOrRemoveLeavesTheCacheAsItWas) {
    TreeItemCache cache;
    const kcore::KtID owner = kcore::KtID::Generate();
    const TreeItemPtr group = Group(owner, "Transform");
    cache.RootItem()->AppendChild(group);
    const TreeItemPtr first = PropertyRow(owner, project::keys::kOpacity);
    group->AppendChild(first);
    cache.Insert(DataTypePointLayer, PlainLayer(), group, 0);
    EXPECT_EQ(DomainError([&] { cache.Insert(DataTypePointLayer, PlainLayer(), group, 0); }),
              "item already cached");

    // A new subtree whose last row is already cached enters nothing, so a retry without it works.
    const TreeItemPtr other = Group(owner, "Other");
    const TreeItemPtr fresh = PropertyRow(owner, "fresh");
    // The new row stands before the cached one on purpose. An insert that entered rows one by one
    // would already have stored the new row when it met the duplicate.
    other->AppendChild(fresh);
    other->AppendChild(first);
    EXPECT_EQ(DomainError([&] { cache.Insert(DataTypePointLayer, PlainLayer(), other, 0); }),
              "item already cached");
    EXPECT_FALSE(cache.Contains(other->ObjectID()));
    EXPECT_FALSE(cache.Contains(fresh->ObjectID()));
    // Getting the root here means that the property index holds no trace of the failed insert
    // either, not just the index by identifier.
    EXPECT_EQ(cache.PropertyItem(owner, "fresh"), cache.RootItem());

    // Two rows of one new subtree with the same identifier, far apart in it, none cached yet.
    const TreeItemPtr twins = Group(owner, "Twins");
    // Both rows carry this identifier and neither is cached, so a look into the cache finds no
    // conflict. The insert must also compare the new rows with each other, and the four rows
    // between them rule out a check of neighbours only.
    const kcore::KtID shared = kcore::KtID::Generate();
    twins->AppendChild(
        TreeItem::CreatePropertyItem(owner, "left", "left", TreeItem::ControlFloat, 3, {}, shared));
    for (const char* key : {"a", "b", "c", "d"})
        twins->AppendChild(PropertyRow(owner, key));
    twins->AppendChild(
        TreeItem::CreatePropertyItem(owner, "right", "right", TreeItem::ControlFloat, 3, {}, shared));
    EXPECT_EQ(DomainError([&] { cache.Insert(DataTypePointLayer, PlainLayer(), twins, 0); }),
              "item already cached");
    EXPECT_FALSE(cache.Contains(twins->ObjectID()));
    EXPECT_FALSE(cache.Contains(shared));
    EXPECT_EQ(cache.PropertyItem(owner, "a"), cache.RootItem());

    const TreeItemPtr stranger = PropertyRow(owner, "stranger");
    EXPECT_EQ(DomainError([&] { cache.Remove(stranger); }), "item not cached");
}

// A row can stand under several keys, and a key can lead to several rows. Removing a row must take
// away its own entries under all of its keys and leave those of other rows in place.
TEST(TreeItemCache, RowsSharingAKeyAndMultiKeyRowsLeaveExactlyTheirOwnEntries) {
    TreeItemCache cache;
    const kcore::KtID owner = kcore::KtID::Generate();
    const TreeItemPtr older = PropertyRow(owner, "amount");
    const TreeItemPtr newer = PropertyRow(owner, "amount");
    std::array<std::string, 9> wheelKeys;
    for (int i = 0; i < 9; ++i)
        wheelKeys[i] = "wheel" + std::to_string(i);
    std::array<std::string, 25> levelKeys;
    for (int i = 0; i < 25; ++i)
        levelKeys[i] = "level" + std::to_string(i);
    // The wheel row has an empty key of its own and is found through the nine keys in its data.
    // The levels row has both: its own key and 25 more. An empty key is not entered, so it cannot
    // collect unrelated rows.
    const TreeItemPtr wheels = PropertyRow(owner, "", TreeItem::ControlColorCorrection,
                                           QVariant::fromValue(ColorCorrectionControlFactoryData(wheelKeys)));
    const TreeItemPtr levels = PropertyRow(owner, "levels", TreeItem::ControlHistogramLevels,
                                           QVariant::fromValue(HistogramFactoryData(levelKeys)));
    for (const TreeItemPtr& row : {older, newer, wheels, levels}) {
        cache.RootItem()->AppendChild(row);
        cache.Insert(DataTypePointLayer, PlainLayer(), row, 0);
    }
    // The row inserted last wins the single lookup, and the list has the newest first. When the
    // newer one is removed, the older is found again.
    EXPECT_EQ(cache.PropertyItem(owner, "amount"), newer);
    EXPECT_EQ(cache.PropertyItems(owner, "amount"), (QList<TreeItemPtr>{newer, older}));
    for (const std::string& key : wheelKeys)
        EXPECT_EQ(cache.PropertyItems(owner, key), QList<TreeItemPtr>{wheels}) << key;
    EXPECT_TRUE(cache.PropertyItems(owner, "").isEmpty());
    EXPECT_EQ(cache.PropertyItem(owner, "levels"), levels);
    EXPECT_EQ(cache.PropertyItems(owner, "level24"), QList<TreeItemPtr>{levels});

    cache.Remove(newer);
    EXPECT_EQ(cache.PropertyItems(owner, "amount"), QList<TreeItemPtr>{older});
    cache.Remove(wheels);
    cache.Remove(levels);
    EXPECT_TRUE(cache.PropertyItems(owner, "wheel0").isEmpty());
    EXPECT_TRUE(cache.PropertyItems(owner, "level0").isEmpty());
    EXPECT_TRUE(cache.PropertyItems(owner, "levels").isEmpty());
}

// An object's key text is its identifier, a group below an object adds a slash and its name, and a
// group directly below the root has just the slash and name. Both groups here have the same owner,
// so the place in the tree decides and not the owner.
TEST(TreeItemCache, KeyTextsOfGroupsFieldsAndObjects) {
    TreeItemCache cache;
    const kcore::KtID owner = kcore::KtID::Generate();
    const TreeItemPtr object = TreeItem::CreateObjectItem(DataTypeMask, "Mask", 3, owner, kcore::KtID());
    const TreeItemPtr topGroup = Group(owner, "Top");
    cache.RootItem()->AppendChild(object);
    cache.RootItem()->AppendChild(topGroup);
    const TreeItemPtr material = Group(owner, "Material");
    const TreeItemPtr field = FieldRow(owner, DataFieldLayerVisible);
    object->AppendChild(material);
    object->AppendChild(field);
    cache.Insert(DataTypePointLayer, PlainLayer(), object, 0);
    cache.Insert(DataTypePointLayer, PlainLayer(), topGroup, 0);
    EXPECT_EQ(cache.ItemByKey(DataUtilities::NamedItemIdentifier(owner, "/Material")), material);
    EXPECT_EQ(cache.ItemByKey("/Top"), topGroup);
    EXPECT_EQ(cache.FieldItem(owner, DataFieldLayerVisible), field);
    // A field row's text is the owner's identifier, an underscore and the field number.
    EXPECT_EQ(field->CacheKey(), QString::fromStdString(owner.ToStdString()) + "_3001");
}

// The target of a move is an object, not the row that becomes the parent. The cache looks below
// that object for a row of the same kind as the old parent: a mask taken from the mask field row
// of A goes into the mask field row of B.
TEST(TreeItemCache, MoveItemFindsTheGroupOfTheOldParentsKindAndPutsTheRowBackOnFailure) {
    TreeItemCache cache;
    const TreeItemPtr root = cache.RootItem();
    const kcore::KtID a = kcore::KtID::Generate();
    const kcore::KtID b = kcore::KtID::Generate();
    const TreeItemPtr layerA = TreeItem::CreateObjectItem(DataTypeAssetLayer, "A", 3, a, kcore::KtID());
    const TreeItemPtr layerB = TreeItem::CreateObjectItem(DataTypeAssetLayer, "B", 3, b, kcore::KtID());
    const TreeItemPtr masksA = FieldRow(a, DataFieldMaskName);
    const TreeItemPtr masksB = FieldRow(b, DataFieldMaskName);
    const kcore::KtID maskId = kcore::KtID::Generate();
    const TreeItemPtr mask = TreeItem::CreateObjectItem(DataTypeMask, "Mask", 3, maskId, a);
    root->AppendChild(layerA);
    root->AppendChild(layerB);
    layerA->AppendChild(masksA);
    layerB->AppendChild(masksB);
    masksA->AppendChild(mask);
    cache.Insert(DataTypePointLayer, PlainLayer(), layerA, 0);
    cache.Insert(DataTypePointLayer, PlainLayer(), layerB, 0);

    // The arguments are the row to move, the object to move it to, the position among the new
    // siblings and the new owner. The parent and the owner both have to change, as they are stored
    // separately.
    cache.MoveItem(maskId, b, 0, b);
    // A row refers to its parent weakly, so the pointer must be locked before it is compared.
    EXPECT_EQ(mask->Parent().lock(), masksB);
    EXPECT_EQ(mask->OwnerID(), b);

    // The layer's old parent is the root, which the search from the root finds first.
    cache.MoveItem(b, root->ObjectID(), 0, kcore::KtID());
    EXPECT_EQ(root->Children(), (QList<TreeItemPtr>{layerB, layerA}));

    // Layer A has no group of the mask's old parent's kind... once its field row is gone.
    layerA->RemoveChild(masksA);
    const TreeItemPtr other =
        TreeItem::CreateObjectItem(DataTypeMask, "Other", 3, kcore::KtID::Generate(), b);
    // Appended behind the mask so that the mask's old position can be seen: after the failed move
    // it must be first again. Putting it back at the end would give the other order.
    masksB->AppendChild(other);
    cache.Insert(DataTypePointLayer, PlainLayer(), other, 0);
    EXPECT_EQ(DomainError([&] { cache.MoveItem(maskId, a, 0, a); }), "group item does not exist");
    EXPECT_EQ(masksB->Children(), (QList<TreeItemPtr>{mask, other}));
    EXPECT_EQ(mask->OwnerID(), b);
    // An unknown target object fails with a different message than a known object without a
    // matching group.
    EXPECT_EQ(DomainError([&] { cache.MoveItem(maskId, kcore::KtID::Generate(), 0, a); }),
              "item id not cached");
}

// A refresh of one property sets its row and then goes up through the group to the layer's row.
// The root is left out. Each row is announced only when its flag really changes, which the
// following steps check with exact lists of lines.
TEST(TreeItemCache, ModifiedFlagsFollowTheLayerAndAnnounceEachChange) {
    DataTestObjects objects;
    LayerRowsFixture f(objects.assetLayer);
    const kcore::KtID id = f.layer->ID();
    const TreeItemPtr opacity = f.cache.PropertyItem(id, project::keys::kOpacity);
    const TreeItemPtr transform = opacity->Parent().lock();
    ASSERT_FALSE(opacity->IsModified());
    ASSERT_FALSE(f.object->IsModified());

    auto model = std::make_shared<CommonModel>();
    apptest::NotificationSpy spy;
    spy.SetModel(model);
    // The rows have generated identifiers that differ from run to run. Names given to the spy
    // replace them, so the lines can be compared as fixed text.
    spy.Name(opacity->ObjectID(), project::keys::kOpacity);
    spy.Name(transform->ObjectID(), "transform");
    spy.Name(id, "layer");
    f.layer->Animation().SetStaticValue(project::keys::kOpacity, 40.0f);
    f.cache.RefreshPropertyModified(DataTypeAssetLayer, HoldLayer(f.layer), project::keys::kOpacity, model);
    EXPECT_TRUE(opacity->IsModified());
    EXPECT_TRUE(transform->IsModified());
    EXPECT_TRUE(f.object->IsModified());
    EXPECT_FALSE(f.cache.RootItem()->IsModified());
    // The order is from the property outward: the row, its group, then the layer.
    EXPECT_EQ(spy.lines, (std::vector<std::string>{"changed 2111 opacity field 5604",
                                                   "changed 2102 transform field 5604",
                                                   "changed 1500 layer field 5604"}));
    ASSERT_FALSE(spy.notifications.empty());
    // A receiver gets the row itself in the notification and needs no lookup of its own.
    EXPECT_EQ(spy.notifications[0].value.value<TreeItemPtr>(), opacity);
    EXPECT_EQ(spy.notifications[0].value.metaType(), QMetaType::fromName("oxel::ui::common::TreeItemPtr"));

    // Another modified row keeps the group modified when opacity returns to its default.
    f.layer->Animation().SetStaticValue(project::keys::kRotationZ, 30.0f);
    f.cache.RefreshPropertyModified(DataTypeAssetLayer, HoldLayer(f.layer), project::keys::kRotationZ,
                                    nullptr);
    f.layer->Animation().SetStaticValue(project::keys::kOpacity,
                                        f.layer->Animation().DefaultValue(project::keys::kOpacity));
    spy.lines.clear();
    f.cache.RefreshPropertyModified(DataTypeAssetLayer, HoldLayer(f.layer), project::keys::kOpacity, model);
    EXPECT_FALSE(opacity->IsModified());
    EXPECT_TRUE(transform->IsModified());
    // One line only. The rotation row is still modified, so the group and the layer keep their
    // flags and have nothing to announce.
    EXPECT_EQ(spy.lines, std::vector<std::string>{"changed 2111 opacity field 5604"});

    // Without a model the flags still change, silently.
    f.layer->Animation().SetStaticValue(project::keys::kRotationZ,
                                        f.layer->Animation().DefaultValue(project::keys::kRotationZ));
    spy.lines.clear();
    // The last modified row goes back to its default, so the flags of the group and the layer fall
    // as well. A flag can thus be cleared on the way up as well as set.
    f.cache.RefreshPropertyModified(DataTypeAssetLayer, HoldLayer(f.layer), project::keys::kRotationZ,
                                    nullptr);
    EXPECT_FALSE(transform->IsModified());
    EXPECT_FALSE(f.object->IsModified());
    EXPECT_TRUE(spy.lines.empty());
    // The text layer was never inserted into this cache, so its row is not found and the refresh
    // fails instead of doing nothing.
    EXPECT_EQ(DomainError([&] {
                  f.cache.RefreshPropertyModified(DataTypeTextLayer, HoldLayer(objects.text),
                                                  project::keys::kOpacity, model);
              }),
              "item id not cached");
}

// What is expected for one type of light. A key in neither list is not checked for that type, such
// as the Y rotation of a spot light.
struct LightCase {
    project::LightLayer::LightType type;
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
};

TEST(LayerRowStates, LightRowsFollowTheLightType) {
    // A spot light has rows for place, direction, cone and shadow. An ambient light has none of
    // them. A directional light keeps position and target but no rotation, and a point light has a
    // position but no target.
    const std::vector<LightCase> cases{
        {project::LightLayer::Spot,
         {project::keys::kPosition, project::keys::kTarget, project::keys::kOrientation,
          project::keys::kRotationX, project::keys::kRotationZ, project::keys::kSpotlightAngle,
          project::keys::kSpotlightFeather, project::keys::kShadowOpacity, project::keys::kCastShadows,
          project::keys::kReach, project::keys::kFalloff},
         {}},
        {project::LightLayer::Ambient,
         {},
         {project::keys::kPosition, project::keys::kTarget, project::keys::kOrientation,
          project::keys::kRotationX, project::keys::kRotationY, project::keys::kRotationZ,
          project::keys::kShadowOpacity, project::keys::kShadowDiffusion, project::keys::kCastShadows,
          project::keys::kReach, project::keys::kFalloff, project::keys::kSpotlightAngle,
          project::keys::kSpotlightFeather}},
        {project::LightLayer::Directional,
         {project::keys::kPosition, project::keys::kTarget, project::keys::kReach},
         {project::keys::kOrientation, project::keys::kRotationX, project::keys::kRotationZ,
          project::keys::kSpotlightAngle, project::keys::kSpotlightFeather}},
        {project::LightLayer::Point,
         {project::keys::kPosition, project::keys::kFalloff},
         {project::keys::kTarget, project::keys::kOrientation, project::keys::kSpotlightAngle}},
    };
    for (const LightCase& c : cases) {
        const project::LightLayerPtr light = project::LightLayer::Create(L"Light", project::LightLayer::Spot);
        LayerRowsFixture f(light);
        // The rows are first set up for a spot light and then switched. The second update
        // therefore has to hide rows that were shown before, not just leave them in the state they
        // were created with.
        f.cache.UpdateLayerItems(light, nullptr);
        light->SetLightSourceType(c.type);
        f.cache.UpdateLayerItems(light, nullptr);
        for (const std::string& key : c.shown)
            EXPECT_TRUE(f.Shown(key)) << c.type << " " << key;
        for (const std::string& key : c.hidden)
            EXPECT_FALSE(f.Shown(key)) << c.type << " " << key;
    }
}

// The same layer is updated flat, in 3D and then facing the camera, so each step shows that the
// rules are worked out again from the layer's present state.
TEST(LayerRowStates, AnAssetLayerShowsItsRowsByDimensionAndAnnouncesEveryRowEachTime) {
    DataTestObjects objects;
    const project::AssetLayerPtr layer = objects.assetLayer;
    LayerRowsFixture f(layer);
    const kcore::KtID id = layer->ID();
    f.cache.UpdateLayerItems(layer, nullptr);
    EXPECT_TRUE(f.FieldShown(DataFieldLayerVisible));
    EXPECT_FALSE(f.FieldShown(DataFieldLayerMuted));
    EXPECT_FALSE(f.FieldShown(DataFieldAssetLayerAlignment));
    EXPECT_TRUE(f.FieldShown(DataFieldLayerBlendMode));
    for (const char* key :
         {project::keys::kOrientation, project::keys::kRotationX, project::keys::kRotationY,
          project::keys::kIlluminated, project::keys::kMatAmbient, project::keys::kBillboardedLights})
        EXPECT_FALSE(f.Shown(key)) << key;
    EXPECT_FALSE(f.material->IsVisible());
    // A flat layer has one rotation, called plainly "Rotation". In 3D the same row gets its axis
    // added, since X and Y then stand beside it. The row found by the key stays the same.
    EXPECT_EQ(f.cache.PropertyItem(id, project::keys::kRotationZ)->Name(), "Rotation");
    // The control mode moves with the dimensions: 1000 while the layer is flat, 1001 in 3D for the
    // anchor point, position and scale.
    EXPECT_EQ(f.cache.PropertyItem(id, project::keys::kPosition)->ControlMode(), 1000);

    layer->SetDimensions(project::LayerDimensions::Plane3D);
    auto model = std::make_shared<CommonModel>();
    apptest::NotificationSpy spy;
    spy.SetModel(model);
    f.cache.UpdateLayerItems(layer, model);
    EXPECT_TRUE(f.FieldShown(DataFieldAssetLayerAlignment));
    for (const char* key :
         {project::keys::kOrientation, project::keys::kRotationX, project::keys::kIlluminated,
          project::keys::kMatAmbient, project::keys::kMatEmissiveColor})
        EXPECT_TRUE(f.Shown(key)) << key;
    EXPECT_TRUE(f.material->IsVisible());
    // Being in 3D is not enough for the billboard rows. They wait for the layer to turn towards
    // the camera, which is set at the end of the test.
    EXPECT_FALSE(f.Shown(project::keys::kBillboardedLights));
    EXPECT_EQ(f.cache.PropertyItem(id, project::keys::kRotationZ)->Name(), "Rotation (Z)");
    for (const char* key : {project::keys::kAnchorPoint, project::keys::kPosition, project::keys::kScale})
        EXPECT_EQ(f.cache.PropertyItem(id, key)->ControlMode(), 1001) << key;

    const std::vector<std::string> first = spy.lines;
    // No names were given to this spy, so the expected line has to contain the row's real
    // identifier.
    EXPECT_NE(std::find(first.begin(), first.end(),
                        "changed 2111 " +
                            f.cache.PropertyItem(id, project::keys::kRotationZ)->ObjectID().ToStdString() +
                            " field 5602"),
              first.end());
    spy.lines.clear();
    f.cache.UpdateLayerItems(layer, model);
    // The second update changes nothing on the layer and still gives the same lines. This differs
    // from the modified flags, which are announced on change only, so a receiver must cope with
    // repeated notifications.
    EXPECT_EQ(spy.lines, first);

    layer->SetAutoOrientation(project::AutoOrient::TowardsActiveCamera);
    f.cache.UpdateLayerItems(layer, nullptr);
    EXPECT_TRUE(f.Shown(project::keys::kBillboardedLights));
    EXPECT_TRUE(f.Shown(project::keys::kBillboardedShadows));
}

// Unrolled is a third case beside flat and 3D. The layer's own opacity, blend mode and material
// rows disappear, while the orientation row remains as for a 3D layer.
TEST(LayerRowStates, ACompositionLayerUnrolledHidesOpacityAndBlendAndShowsPromoteLights) {
    const project::CompositionAssetPtr shot =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_HD720_25, 100);
    const project::AssetLayerPtr layer = project::AssetLayer::Create(shot);
    layer->SetDimensions(project::LayerDimensions::Unrolled3D);
    LayerRowsFixture f(layer);
    f.cache.UpdateLayerItems(layer, nullptr);
    // Several rows are expected to be hidden below, so this first makes sure that the composition
    // counts as having video and the hiding is not judged on a layer without a picture.
    ASSERT_TRUE(layer->AssetHadVideo());
    EXPECT_FALSE(f.Shown(project::keys::kOpacity));
    EXPECT_FALSE(f.FieldShown(DataFieldLayerBlendMode));
    EXPECT_TRUE(f.FieldShown(DataFieldAssetLayerPromoteLights));
    EXPECT_FALSE(f.material->IsVisible());
    EXPECT_FALSE(f.Shown(project::keys::kMatDiffuse));
    EXPECT_TRUE(f.Shown(project::keys::kOrientation));
}

TEST(LayerRowStates, TextAndPointLayersSwitchTheirRotationRows) {
    DataTestObjects objects;
    LayerRowsFixture text(objects.text);
    // The dimensions change after the rows were built, so nothing has followed yet. The update on
    // the next line brings the rows in step.
    objects.text->SetDimensions(project::LayerDimensions::Plane3D);
    text.cache.UpdateLayerItems(objects.text, nullptr);
    EXPECT_TRUE(text.material->IsVisible());
    EXPECT_TRUE(text.Shown(project::keys::kOrientation));
    EXPECT_FALSE(text.Shown(project::keys::kBillboardedShadows));
    LayerRowsFixture point(objects.point);
    // The point layer keeps the dimensions it was created with and serves as the flat counterpart:
    // no X rotation, and the short name for Z.
    point.cache.UpdateLayerItems(objects.point, nullptr);
    EXPECT_FALSE(point.Shown(project::keys::kRotationX));
    EXPECT_EQ(point.cache.PropertyItem(objects.point->ID(), project::keys::kRotationZ)->Name(), "Rotation");
}

TEST(TreeHelpers, SearchNumberingAndVisibility) {
    const kcore::KtID owner = kcore::KtID::Generate();
    const TreeItemPtr root = TreeItem::CreateRootItem();
    const TreeItemPtr layer = TreeItem::CreateObjectItem(DataTypeAssetLayer, "L", 3, owner, kcore::KtID());
    const TreeItemPtr group = Group(owner, "G");
    const TreeItemPtr inner = Group(owner, "Inner");
    const TreeItemPtr a = PropertyRow(owner, "a");
    const TreeItemPtr b = PropertyRow(owner, "b");
    root->AppendChild(layer);
    layer->AppendChild(group);
    group->AppendChild(inner);
    inner->AppendChild(a);
    layer->AppendChild(b);

    // Numbers run depth first with a parent before its children: root 0, layer 1, group 2, inner
    // 3, a 4, b 5. Row b comes last although it hangs directly below the layer, because the group
    // before it is finished first.
    NumberRows(root);
    EXPECT_EQ(root->TreeOrder(), 0);
    EXPECT_EQ(layer->TreeOrder(), 1);
    EXPECT_EQ(a->TreeOrder(), 4);
    EXPECT_EQ(b->TreeOrder(), 5);

    // The search begins with the row it is given, so a group asked for a group finds itself. The
    // ancestor search further down does the same.
    EXPECT_EQ(FindItemOfDataType(group, DataTypePropertyGroup), group);
    // Depth first again: a is four levels down and b only two, yet a is found first because its
    // branch comes first.
    EXPECT_EQ(FindItemOfDataType(root, DataTypePropertyRow), a);
    EXPECT_EQ(FindAncestorOfType(a, DataTypeAssetLayer), layer);
    EXPECT_EQ(FindAncestorOfType(inner, DataTypePropertyGroup), inner);
    EXPECT_EQ(FindAncestorOfType(a, DataTypeMask), nullptr);

    a->SetVisible(false);
    inner->SetVisible(false);
    group->SetVisible(false);
    layer->SetVisible(false);
    // The root was not hidden, so null shows that it does not count as a visible ancestor. A
    // caller has to be ready for null.
    EXPECT_EQ(FirstVisibleAncestorOrSelf(a), nullptr);
    group->SetVisible(true);
    EXPECT_EQ(FirstVisibleAncestorOrSelf(a), group);

    auto model = std::make_shared<CommonModel>();
    apptest::NotificationSpy spy;
    spy.SetModel(model);
    SetVisibleRecursive(layer, true, model);
    EXPECT_TRUE(a->IsVisible() && inner->IsVisible() && layer->IsVisible());
    // The three lines are for the layer, the inner group and a. Row b was never hidden either, so
    // it adds none.
    EXPECT_EQ(spy.lines.size(), 3u); // the group was visible already
}

// Two ways to hide a parent whose rows are all hidden. Refreshing a subtree does so for property
// groups only; going up from a row does it for a parent of any kind, up to and including the row
// given as the end.
TEST(TreeHelpers, RefreshTouchesOnlyNamedGroupsWhilePropagationHidesAnyAncestor) {
    const kcore::KtID owner = kcore::KtID::Generate();
    const TreeItemPtr root = TreeItem::CreateRootItem();
    const TreeItemPtr layer = TreeItem::CreateObjectItem(DataTypeAssetLayer, "L", 3, owner, kcore::KtID());
    const TreeItemPtr group = Group(owner, "G");
    const TreeItemPtr field = FieldRow(owner, DataFieldMaskName);
    const TreeItemPtr a = PropertyRow(owner, "a");
    const TreeItemPtr b = PropertyRow(owner, "b");
    root->AppendChild(layer);
    layer->AppendChild(group);
    layer->AppendChild(field);
    group->AppendChild(a);
    field->AppendChild(b);
    a->SetVisible(false);
    b->SetVisible(false);

    // Both a and b are hidden, but only the group of a follows. The field row stays visible
    // although its single child is hidden, and so does the layer.
    RefreshSubtreeStates(layer, TreeItemCache::RefreshVisible, root, nullptr);
    EXPECT_FALSE(group->IsVisible());
    EXPECT_TRUE(field->IsVisible());
    EXPECT_TRUE(layer->IsVisible());

    // Row b hides its field row, and the layer then has only hidden children and goes too. The
    // root lies above the end row and is not touched.
    PropagateStatesUp(b, TreeItemCache::RefreshVisible, layer, nullptr);
    EXPECT_FALSE(field->IsVisible());
    EXPECT_FALSE(layer->IsVisible());
    EXPECT_TRUE(root->IsVisible());

    b->SetModified(true);
    // The same limit holds for the modified flag: the field row is the end here and gets the flag,
    // and the layer above it does not.
    TreeItemCache::PropagateRowFlags(b, TreeItemCache::RefreshModified, field, nullptr);
    EXPECT_TRUE(field->IsModified());
    EXPECT_FALSE(layer->IsModified());
}

// The tree defined here has ten entries at the top, two groups inside one another and one
// parameter of each kind. The order of the rows must follow the order of the definitions, as the
// table below is compared by position.
TEST(PluginParameterRows, EachNodeTypeMakesItsRow) {
    project::testsupport::TestTreeBuilder builder;
    const char* wheelKeys[9] = {"h1", "s1", "l1", "h2", "s2", "l2", "h3", "s3", "l3"};
    std::vector<std::string> levelNames;
    for (int i = 0; i < 25; ++i)
        levelNames.push_back("lv" + std::to_string(i));
    std::vector<const char*> levelKeys;
    // The pointers are taken in a loop of their own, after the list of names is complete. A vector
    // that grows moves its strings, and pointers collected during the first loop could be left
    // pointing at freed memory.
    for (const std::string& name : levelNames)
        levelKeys.push_back(name.c_str());
    builder.DefineInt(L"Count", L"px", "count", 1, 0, 10, 5);
    builder.BeginGroup(L"Outer");
    builder.BeginGroup(L"Inner");
    builder.DefineFloat(L"Amount", L"%", "amount", 1, 0.0f, 100.0f, 50.0f, 2);
    builder.EndGroup();
    builder.DefineBool(L"On", "on", 0, true);
    builder.EndGroup();
    builder.DefineChoice(L"Mode", "mode", 1, L"A|B", nullptr, 0);
    builder.DefinePoint(L"Centre", "centre", 1, 0.0f, 0.0f);
    builder.DefineAngle(L"Angle", "angle", 1, false, 0.0f);
    builder.DefineAngle(L"Spin", "spin", 1, true, 0.0f);
    builder.DefineColor(L"Colour", "colour", 1, 1.0f, 0.0f, 0.0f);
    builder.DefineLayer(L"Layer", "layer", 0);
    builder.DefineColorWheels(L"Wheels", 1, wheelKeys);
    builder.DefineHistogram(L"Levels", "levels", 1, levelKeys.data());

    const kcore::KtID owner = kcore::KtID::Generate();
    const TreeItemPtr parent = Group(owner, "Effect");
    BuildPluginParameterRows(parent, owner, builder.Root(), true);
    const QList<TreeItemPtr>& rows = parent->Children();
    ASSERT_EQ(rows.size(), 10);

    struct Expected {
        QString name;
        DataType type;
        TreeItem::Control control;
        std::uint32_t options;
        std::string key;
    };
    // A parameter defined with 1 may have key frames and gets options 11, which is the usual 3
    // plus 8. The layer parameter was defined with 0 and stays at 3. The wheels and the levels get
    // 6 although they were defined with 1.
    const std::vector<Expected> expected{
        {"Count", DataTypePropertyRow, TreeItem::ControlInteger, 11, "count"},
        {"Outer", DataTypePropertyGroup, TreeItem::ControlNone, 3, ""},
        {"Mode", DataTypePropertyRow, TreeItem::ControlChoice, 11, "mode"},
        {"Centre", DataTypePropertyRow, TreeItem::ControlPoint2D, 11, "centre"},
        {"Angle", DataTypePropertyRow, TreeItem::ControlAngle, 11, "angle"},
        {"Spin", DataTypePropertyRow, TreeItem::ControlAngle, 11, "spin"},
        {"Colour", DataTypePropertyRow, TreeItem::ControlColor, 11, "colour"},
        {"Layer", DataTypePropertyRow, TreeItem::ControlPluginLayer, 3, "layer"},
        {"Wheels", DataTypePropertyRow, TreeItem::ControlColorCorrection, 6, ""},
        {"Levels", DataTypePropertyRow, TreeItem::ControlHistogramLevels, 6, "levels"},
    };
    // A set drops duplicates, so equal sizes after the loop prove that no two of these rows share
    // an identifier. The cache would refuse a subtree in which two did.
    QSet<kcore::KtID> ids;
    for (int i = 0; i < rows.size(); ++i) {
        const TreeItemPtr& row = rows[i];
        EXPECT_EQ(row->Name(), expected[i].name);
        EXPECT_EQ(row->ObjectType(), expected[i].type) << i;
        EXPECT_EQ(row->ControlType(), expected[i].control) << i;
        EXPECT_EQ(row->RowOptions(), expected[i].options) << i;
        EXPECT_EQ(row->Key(), expected[i].key) << i;
        EXPECT_EQ(row->OwnerID(), owner);
        ids.insert(row->ObjectID());
    }
    EXPECT_EQ(ids.size(), rows.size());

    const auto count = rows[0]->Data().value<LabelScrubberFactoryData>();
    EXPECT_EQ(count.maximum, 10.0);
    // A whole number has no decimals, whereas the amount in the inner group shows the 2 it was
    // defined with.
    EXPECT_EQ(count.decimals, 0);
    EXPECT_EQ(count.trailingText, "px");
    const TreeItemPtr inner = rows[1]->Children().at(0);
    EXPECT_EQ(inner->ObjectType(), DataTypePropertyGroup);
    EXPECT_EQ(inner->Name(), "Inner");
    ASSERT_EQ(inner->Children().size(), 1);
    EXPECT_EQ(inner->Children()[0]->Data().value<LabelScrubberFactoryData>().decimals, 2);
    EXPECT_EQ(rows[1]->Children().at(1)->RowOptions(), 3u); // not key-framable
    // The choices come as one text divided by a bar, so "A|B" makes two entries.
    EXPECT_EQ(rows[2]->Data().value<ListBoxFactoryData>().entries.size(), 2);
    // An angle limited to one turn gets control data that ends just below 360. The unlimited one
    // gets no data at all, so whoever reads it must check for an invalid value first.
    EXPECT_EQ(rows[4]->Data().value<RotationControlFactoryData>().maximum, 359.9f);
    EXPECT_FALSE(rows[5]->Data().isValid());
    EXPECT_EQ(rows[8]->Data().value<ColorCorrectionControlFactoryData>().keys[8], "l3");
    EXPECT_EQ(rows[9]->Data().value<HistogramFactoryData>().keys[24], "lv24");

    // For a sequence effect a key-framable parameter gets no key-frame toggle.
    const TreeItemPtr sequence = Group(owner, "Effect");
    // The same definitions are used a second time and only the last argument differs. The count
    // row then drops from 11 to 3.
    BuildPluginParameterRows(sequence, owner, builder.Root(), false);
    EXPECT_EQ(sequence->Children()[0]->RowOptions(), 3u);
}

TEST(PluginParameterRows, AParameterThePlugInHidesGetsAHiddenRow) {
    DataTestObjects objects;
    // The builder writes into the plug-in's own property list and layout. The parameters have to
    // be defined before the effect is created from that plug-in below.
    project::testsupport::TestTreeBuilder builder(*objects.effectPlugin->properties,
                                                  objects.effectPlugin->ui);
    builder.DefineFloat(L"Amount", L"", "amount", 1, 0.0f, 1.0f, 0.5f, 1);
    // Defined with 3 where the row above has 1; the additional bit is what hides this parameter.
    builder.DefineFloat(L"Hidden", L"", "hidden", 3, 0.0f, 1.0f, 0.5f, 1);
    const project::EffectInstancePtr effect = project::EffectInstance::Create(objects.effectPlugin);
    const QVariant object = QVariant::fromValue(effect);
    EXPECT_TRUE(IsPropertyEnabled(DataTypeVisualEffect, object, "amount"));
    EXPECT_FALSE(IsPropertyEnabled(DataTypeVisualEffect, object, "hidden"));
    // A name the effect does not know counts as enabled, so a row is hidden only when its
    // parameter says so.
    EXPECT_TRUE(IsPropertyEnabled(DataTypeVisualEffect, object, "absent"));

    TreeItemCache cache;
    const TreeItemPtr row =
        TreeItem::CreateObjectItem(DataTypeVisualEffect, "Fx", 3, effect->ID(), kcore::KtID());
    cache.RootItem()->AppendChild(row);
    // The rows must exist before the insert, which enters the subtree as it finds it and sets the
    // visibility of each row from the effect.
    BuildPluginParameterRows(row, effect->ID(), objects.effectPlugin->ui, false);
    cache.Insert(DataTypeVisualEffect, object, row,
                 TreeItemCache::RefreshVisible | TreeItemCache::RefreshModified);
    EXPECT_TRUE(cache.PropertyItem(effect->ID(), "amount")->IsVisible());
    EXPECT_FALSE(cache.PropertyItem(effect->ID(), "hidden")->IsVisible());
}

} // namespace
