#pragma once
// A row of the property trees: the data item behind a row (an object, a group of properties or one
// property) with the object-type code, name, key, value control and flags the trees build the row
// from. Items live in one tree under a root; a parent owns its children. The control code decides
// the control widget, the QVariant form of the row's value and how that value is named in the undo
// history.

#include <common/DataType.h>
#include <common/KtIDMetaType.h>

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
using TreeItemWeakPtr = std::weak_ptr<TreeItem>;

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

    enum Kind : std::int32_t { KindRoot = 1000, KindObject = 1001, KindGroup = 1002, KindProperty = 1003 };
    // Row options: shown in trees of mode 1000 (1) and 1001 (2); keyframable (8) unless 4 is set.
    enum RowOption : std::int32_t {
        RowInTimelineTree = 1,
        RowInControlsTree = 2,
        RowNoKeyToggle = 4,
        RowKeyframable = 8
    };
    enum StateFlag : std::int32_t { StateVisible = 1, StateExpanded = 2, StateAnimatable = 4 };

    static TreeItemPtr CreateRootItem();
    static TreeItemPtr CreateObjectItem(DataType objectType, const QString& name, std::int32_t rowOptions,
                                        const kcore::KtID& objectId, const kcore::KtID& ownerId);
    static TreeItemPtr CreateGroupItem(const kcore::KtID& ownerId, std::int32_t subType, const QString& name,
                                       Control controlType, std::int32_t rowOptions, const QVariant& data,
                                       const kcore::KtID& objectId);
    static TreeItemPtr CreatePropertyItem(const kcore::KtID& ownerId, const QString& name,
                                          const std::string& key, Control controlType,
                                          std::int32_t rowOptions, const QVariant& data,
                                          const kcore::KtID& objectId);

    std::int32_t ItemKind() const { return m_kind; }
    DataType ObjectType() const { return m_objectType; }
    std::int32_t SubType() const { return m_subType; }
    const QString& Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    const std::string& Key() const { return m_key; }
    Control ControlType() const { return m_controlType; }
    std::int32_t RowOptions() const { return m_rowOptions; }
    const QVariant& Data() const { return m_data; }
    QVariant& Data() { return m_data; }
    const kcore::KtID& ObjectID() const { return m_objectId; }
    const kcore::KtID& OwnerID() const { return m_ownerId; }
    void SetOwnerID(const kcore::KtID& id) { m_ownerId = id; }
    std::int32_t ControlMode() const { return m_controlMode; }
    void SetControlMode(std::int32_t mode) { m_controlMode = mode; }
    const QString& CacheKey() const { return m_cacheKey; }
    void SetCacheKey(const QString& key) { m_cacheKey = key; }
    std::int32_t TreeOrder() const { return m_treeOrder; }
    void SetTreeOrder(std::int32_t order) { m_treeOrder = order; }

    bool IsVisible() const { return (m_state & StateVisible) != 0; }
    void SetVisible(bool on) { SetState(StateVisible, on); }
    bool IsExpanded() const { return (m_state & StateExpanded) != 0; }
    void SetExpanded(bool on) { SetState(StateExpanded, on); }
    bool IsAnimatable() const { return (m_state & StateAnimatable) != 0; }
    void SetAnimatable(bool on) { SetState(StateAnimatable, on); }

    const TreeItemWeakPtr& Parent() const { return m_parent; }
    QList<TreeItemPtr>& Children() { return m_children; }
    const QList<TreeItemPtr>& Children() const { return m_children; }

    // Throws std::domain_error "Child already inserted" for a child already in the list, and
    // std::out_of_range for a position outside 0..count; the list is then unchanged.
    void InsertChild(qsizetype index, const TreeItemPtr& child);
    void AppendChild(const TreeItemPtr& child);
    // Throws std::domain_error "Child does not exist" when the child is not in the list.
    void RemoveChild(const TreeItemPtr& child);
    void ClearChildren();
    // The index among the parent's children; 0 without a parent.
    qsizetype Row() const;
    // The ancestor directly below the root (the item itself when it is top level or has no parent).
    TreeItemWeakPtr TopLevelItem();

protected:
    TreeItem() = default; // made only by the factories

private:
    void SetState(std::int32_t bit, bool on) { m_state = on ? (m_state | bit) : (m_state & ~bit); }

    std::int32_t m_kind = KindRoot;
    DataType m_objectType = DataTypeNone;
    std::int32_t m_subType = 1000;
    QString m_name;
    std::string m_key;
    Control m_controlType = ControlNone;
    std::int32_t m_rowOptions = 0;
    QVariant m_data;
    kcore::KtID m_objectId;
    TreeItemWeakPtr m_parent;
    QList<TreeItemPtr> m_children;
    QString m_cacheKey;
    std::int32_t m_controlMode = 1001;
    kcore::KtID m_ownerId;
    std::int32_t m_state = StateVisible;
    std::int32_t m_treeOrder = 0;
};

} // namespace oxel::ui::common

Q_DECLARE_METATYPE(oxel::ui::common::TreeItemPtr)
