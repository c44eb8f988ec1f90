#pragma once
// A row of the property trees, on the model side: one project object, group of properties or
// property, with everything the tree needs to build and keep its row (the kind of row, the type
// codes, name, property key, the value control and the data it is made from, the identifiers of
// the object and of its owner, and a few flags). Items form a tree under one root; a parent owns
// its children, a child knows its parent weakly. Nothing here refers to widgets: the tree links an
// item to its rows by the item's object id.

#include <model/DataType.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <string>

namespace oxel::ui::common {

class TreeItem;
using TreeItemPtr = std::shared_ptr<TreeItem>;

class TreeItem : public std::enable_shared_from_this<TreeItem> {
public:
    enum Control : std::int32_t {
        ControlNone = 1000, // root and object rows
        ControlPoint2D = 1001,
        ControlPoint3D = 1002,
        ControlVector2D = 1003,
        ControlVector3D = 1004,
        ControlScale = 1005,
        ControlScaleLinked = 1006, // a scale with its "<key>Linked" switch
        ControlInteger = 1007,
        ControlUnsigned = 1008,
        ControlFloat = 1009,
        ControlDouble = 1010,
        ControlAngle = 1011,
        ControlSwitch = 1012,
        ControlColor = 1013,
        ControlWidgetColor = 1014,
        ControlChoice = 1015,
        ControlText = 1016,
        ControlUnassigned = 1017,
        ControlHistogramLevels = 1018,
        ControlOrientation = 1019,
        ControlColorCorrection = 1020,
        ControlLayer = 1021,
        ControlPluginLayer = 1022,
        ControlColorChannel = 1023,
        ControlNoControl = 1024,
        ControlHiddenSwitch = 1025,
    };

    enum Kind : std::int32_t {
        KindRoot = 1000,
        KindObject = 1001,
        KindGroup = 1002,
        KindProperty = 1003,
    };
    enum RowOption : std::uint32_t {
        ShownInListTree = 1,     // rows of trees of mode 1000
        ShownInControlsTree = 2, // rows of trees of mode 1001
        NoKeyFrameToggle = 4,    // even with CanKeyFrame
        CanKeyFrame = 8,
    };
    enum StateFlag : std::uint32_t {
        Visible = 1,
        Expanded = 2,
        Animatable = 4,
    };

    LORVEX_APP_API static TreeItemPtr CreateRootItem();
    // Note the order of the identifiers: the object's, then its owner's.
    LORVEX_APP_API static TreeItemPtr CreateObjectItem(DataType objectType, const QString& name,
                                                       std::uint32_t rowOptions, const kcore::KtID& objectId,
                                                       const kcore::KtID& ownerId);
    LORVEX_APP_API static TreeItemPtr CreateGroupItem(const kcore::KtID& ownerId, std::int32_t subType,
                                                      const QString& name, Control controlType,
                                                      std::uint32_t rowOptions, const QVariant& data,
                                                      const kcore::KtID& objectId);
    LORVEX_APP_API static TreeItemPtr CreatePropertyItem(const kcore::KtID& ownerId, const QString& name,
                                                         const std::string& key, Control controlType,
                                                         std::uint32_t rowOptions, const QVariant& data,
                                                         const kcore::KtID& objectId);

    TreeItem(const TreeItem&) = delete;
    TreeItem& operator=(const TreeItem&) = delete;

    std::int32_t ItemKind() const { return m_kind; }
    DataType ObjectType() const { return m_objectType; }
    std::int32_t SubType() const { return m_subType; }
    const QString& Name() const { return m_name; }
    const std::string& Key() const { return m_key; }
    Control ControlType() const { return m_controlType; }
    std::uint32_t RowOptions() const { return m_rowOptions; }
    const QVariant& Data() const { return m_data; }
    QVariant& Data() { return m_data; }
    const kcore::KtID& ObjectID() const { return m_objectId; }
    const kcore::KtID& OwnerID() const { return m_ownerId; }
    int ControlMode() const { return m_controlMode; }
    const QString& CacheKey() const { return m_cacheKey; }
    int TreeOrder() const { return m_treeOrder; }

    void SetName(const QString& name) { m_name = name; }
    void SetOwnerID(const kcore::KtID& id) { m_ownerId = id; }
    void SetControlMode(int mode) { m_controlMode = mode; }
    void SetCacheKey(const QString& key) { m_cacheKey = key; }
    void SetTreeOrder(int order) { m_treeOrder = order; }

    bool IsVisible() const { return (m_state & Visible) != 0; }
    bool IsExpanded() const { return (m_state & Expanded) != 0; }
    bool IsAnimatable() const { return (m_state & Animatable) != 0; }
    void SetVisible(bool on) { SetState(Visible, on); }
    void SetExpanded(bool on) { SetState(Expanded, on); }
    void SetAnimatable(bool on) { SetState(Animatable, on); }
    // The same bit seen as "the row's property has key frames or differs from its default", the
    // sense in which the item cache keeps it.
    bool IsModified() const { return IsAnimatable(); }
    void SetModified(bool on) { SetAnimatable(on); }

    const std::weak_ptr<TreeItem>& Parent() const { return m_parent; }
    QList<TreeItemPtr>& Children() { return m_children; }
    const QList<TreeItemPtr>& Children() const { return m_children; }

    // Throws std::domain_error "Child already inserted" when child is one already, and
    // std::out_of_range when index is outside 0 to the number of children; the item is then
    // unchanged.
    LORVEX_APP_API void InsertChild(int index, const TreeItemPtr& child);
    LORVEX_APP_API void AppendChild(const TreeItemPtr& child);
    // Throws std::domain_error "Child does not exist".
    LORVEX_APP_API void RemoveChild(const TreeItemPtr& child);
    LORVEX_APP_API void ClearChildren();
    // 0 without a parent.
    LORVEX_APP_API int Row() const;
    // The ancestor directly below the root (the item itself when it is one, or has no parent).
    LORVEX_APP_API std::weak_ptr<TreeItem> TopLevelItem();

private:
    TreeItem(std::int32_t kind, DataType objectType, std::int32_t subType, const QString& name,
             const std::string& key, Control controlType, std::uint32_t rowOptions, const QVariant& data,
             const kcore::KtID& objectId, const kcore::KtID& ownerId);
    void SetState(StateFlag flag, bool on) {
        m_state = on ? (m_state | flag) : (m_state & ~std::uint32_t(flag));
    }

    std::int32_t m_kind;
    DataType m_objectType;
    std::int32_t m_subType;
    QString m_name;
    std::string m_key;
    Control m_controlType;
    std::uint32_t m_rowOptions;
    QVariant m_data;
    kcore::KtID m_objectId;
    std::weak_ptr<TreeItem> m_parent;
    QList<TreeItemPtr> m_children;
    QString m_cacheKey;
    int m_controlMode;
    kcore::KtID m_ownerId;
    std::uint32_t m_state = Visible;
    int m_treeOrder = 0;
};

// Registers TreeItemPtr under "oxel::ui::common::TreeItemPtr"; later calls do nothing.
LORVEX_APP_API void RegisterTreeItemMetaType();

} // namespace oxel::ui::common

Q_DECLARE_METATYPE(oxel::ui::common::TreeItemPtr)
