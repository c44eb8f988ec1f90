/*
 * Builds undoable edits of key frames: insert, remove, set one field, remove all, move and
 * replace. Public constructors first check the request and collect what they need in a Plan, then
 * delegate to a second constructor that builds the command and its child commands from it. Apply
 * and Revert later look up the property manager again and write through it, finding an existing
 * key frame by its ID. A mask's motion path is handled together with its path points, whose own
 * key frames are changed by child commands. Listeners are told after the data has changed.
 */
#include <composition/KeyFrameCommands.h>

#include <composition/PropertyDataCommands.h>

#include <model/AssetMetaTypes.h>
#include <model/CodedObjects.h>
#include <model/KeyFrameMetaTypes.h>
#include <model/KtIDMetaType.h>
#include <model/MaskMetaTypes.h>
#include <model/PropertyValues.h>
#include <model/ValueMetaTypes.h>

#include <project/KeyFrameList.h>
#include <project/MotionPath.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace oxel::ui::composition {
namespace {

using kcore::matl::KtPoint2_32f;
using kcore::matl::KtVector2_32f;

// The path point properties that are keyed along with a mask's motion path. Each point contributes
// up to three child commands to an insert, remove or move, so a mask with 4 points can add 12.
const char* const kPathPointKeys[] = {project::keys::kPosition, project::keys::kLeftHandle,
                                      project::keys::kRightHandle};

// Also serves as a plain check: several constructors call it for its exception alone and drop the
// result. The error text is the caller's, so the same missing key can be worded differently by
// each command.
project::PropertyManager& ManagerWithKey(int type, const QVariant& object, const std::string& key,
                                         const char* error) {
    project::PropertyManager& manager = common::DataUtilities::GetPropertyManager(DataType(type), object);
    if (!manager.HasProperty(key.c_str()))
        throw std::domain_error(error);
    return manager;
}

// Both parts must match. A path point's own key frames give false here, which is why child
// commands built for DataTypePathPoint don't look for children of their own.
bool IsMotionPath(int type, const std::string& key) {
    return type == common::DataTypeMask && key == project::keys::kMotionPath;
}

// Returns a copy because the mask pointer is local to this function. A variant that holds no mask
// gives an empty list, so callers' loops then simply do nothing.
std::vector<project::PathPointPtr> PathPointsOf(const QVariant& mask) {
    const project::MaskPtr m = mask.value<project::MaskPtr>();
    if (!m)
        return {};
    const project::PathPointList& points = m->PathPoints();
    return std::vector<project::PathPointPtr>(points.begin(), points.end());
}

// Passes an empty expression engine and no composition, so the value is taken without the
// project's expression support. RemoveAllKeyFramesCmd evaluates the main property differently,
// with the project's engine and composition.
project::PropertyValue ValueAt(const project::PropertyManager& manager, const char* key, int time) {
    std::shared_ptr<project::AbstractExpressionEngine> noEngine;
    return manager.ValueAtTime(key, time, noEngine, nullptr);
}

// Everything about the key frame comes from the copy passed in, not from the property's list.
// RemoveStep depends on this, because the key frame has already left the list when its notice is
// built.
CommonModel::Notification KeyFrameNotice(int type, const QVariant& object, const std::string& key,
                                         const project::KeyFrame& keyFrame) {
    return CommonModel::Notification{DataType(type),
                                     common::DataUtilities::GetObjectId(DataType(type), object),
                                     keyFrame.Time(),
                                     common::DataFieldNone,
                                     key,
                                     keyFrame.ID(),
                                     1};
}

// The one way a key frame is put in, used by insert's Apply and remove's Revert. The change comes
// before the notice so that a listener reading the property back finds the new key frame there.
void AddStep(const CompositionModelPtr& model, int type, const QVariant& object, const std::string& key,
             const project::KeyFrame& keyFrame) {
    common::DataUtilities::GetPropertyManagerWithKey(DataType(type), object, key)
        .AddKeyFrame(key.c_str(), keyFrame);
    model->PostKeyFrameInserted(KeyFrameNotice(type, object, key, keyFrame));
}

// The mirror of AddStep, used by insert's Revert and remove's Apply. It matches by ID, so the key
// frame stored in the command must be the one that was added; another key frame at the same time
// doesn't count.
void RemoveStep(const CompositionModelPtr& model, int type, const QVariant& object, const std::string& key,
                const project::KeyFrame& keyFrame) {
    common::DataUtilities::GetPropertyManagerWithKey(DataType(type), object, key)
        .RemoveKeyFrame(key.c_str(), keyFrame.ID());
    model->PostKeyFrameRemoved(KeyFrameNotice(type, object, key, keyFrame));
}

// Handles travel in a QVariant as vectors while key frames store points. EditKeyFrameCmd does the
// opposite conversion when it fills its children.
KtPoint2_32f PointOf(const QVariant& value) {
    const auto vector = value.value<KtVector2_32f>();
    return KtPoint2_32f(vector.x, vector.y);
}

// The checks of a move of keyFrame from the time from; the path points' key frames at that time,
// one per point and key, for a mask's motion path.
std::vector<std::pair<QVariant, std::pair<const char*, kcore::KtID>>>
CheckMove(int type, const QVariant& object, const std::string& key, const kcore::KtID& keyFrame, int from) {
    const project::PropertyManager& manager =
        ManagerWithKey(type, object, key, "Property key does not exist");
    if (!manager.KeyFrames(key.c_str()).Exists(keyFrame))
        throw std::domain_error("Key frame does not exist for specified ID");
    std::vector<std::pair<QVariant, std::pair<const char*, kcore::KtID>>> children;
    // For a motion path each point must have a key frame at the source time under every one of the
    // keys, or the whole move is refused. That is stricter than insert and remove, which skip the
    // points that don't fit. With 3 points the result holds 9 entries; for other properties it is
    // empty.
    if (IsMotionPath(type, key))
        for (const project::PathPointPtr& point : PathPointsOf(object))
            for (const char* pointKey : kPathPointKeys) {
                const project::PropertyManager& pointManager = point->Animation();
                if (!pointManager.HasProperty(pointKey) || !pointManager.KeyFrames(pointKey).Exists(from))
                    throw std::domain_error("path point keyframe does not exist at source time");
                // The ID is noted rather than the time, so each child still finds its key frame
                // after it has been moved, when undo has to bring it back.
                children.push_back(
                    {QVariant::fromValue(point), {pointKey, pointManager.KeyFrames(pointKey).At(from).ID()}});
            }
    return children;
}

// An exact comparison with no tolerance: a handle at (0.001, 0) is not zero, and EditKeyFrameCmd
// then won't add its type change.
bool IsZero(const KtPoint2_32f& point) {
    return point.x == 0.0f && point.y == 0.0f;
}

} // namespace

// --- insert and remove --------------------------------------------------------------------------

struct InsertKeyFrameCmd::Plan {
    int type;
    QVariant object;
    std::string key;
    project::KeyFrame keyFrame;
    struct Child {
        QVariant point;
        const char* key;
        project::KeyFrame keyFrame;
    };
    // Stays empty unless the key frame belongs to a mask's motion path.
    std::vector<Child> children;
};

InsertKeyFrameCmd::InsertKeyFrameCmd(const CompositionModelPtr& model, int type, const QVariant& object,
                                     const std::string& key, const project::KeyFrame& keyFrame,
                                     QUndoCommand* parent)
    : InsertKeyFrameCmd(
          model,
          [&] {
              // The lambda runs before the base class is constructed. If a check throws, the
              // command has not yet been added to the parent's child list, so the parent is not
              // left with a pointer to a command that was never finished. The other commands here
              // gather their plans in front of the base for the same effect.
              ManagerWithKey(type, object, key, "property does not exist");
              Plan plan{type, object, key, keyFrame, {}};
              if (IsMotionPath(type, key))
                  for (const project::PathPointPtr& point : PathPointsOf(object))
                      for (const char* pointKey : kPathPointKeys) {
                          const project::PropertyManager& manager = point->Animation();
                          // A point that already has a key frame at this time keeps it and gets no
                          // child, so undoing the insert won't remove it either. With 3 points and
                          // one existing position key frame at time 12, an insert at 12 makes 8
                          // children instead of 9.
                          if (!manager.HasProperty(pointKey) ||
                              manager.KeyFrames(pointKey).Exists(keyFrame.Time()))
                              continue;
                          // The new key frame takes the value the point already has at that time.
                          // It is built once and kept in the child, so a later undo removes by the
                          // ID of this very object.
                          plan.children.push_back(
                              {QVariant::fromValue(point), pointKey,
                               project::KeyFrame(keyFrame.Time(),
                                                 ValueAt(manager, pointKey, keyFrame.Time()))});
                      }
              return plan;
          }(),
          parent) {}

InsertKeyFrameCmd::InsertKeyFrameCmd(const CompositionModelPtr& model, const Plan& plan, QUndoCommand* parent)
    : CompositionCommand(model, parent), m_type(plan.type), m_object(plan.object), m_key(plan.key),
      m_keyFrame(plan.keyFrame) {
    setText(
        QObject::tr("Insert KeyFrame (%1 - %2F)").arg(QString::fromStdString(m_key)).arg(m_keyFrame.Time()));
    // The parent owns these children, as QUndoCommand does with commands constructed on it. The
    // loop only records them; constructing a command changes no key frame.
    for (const Plan::Child& child : plan.children)
        new InsertKeyFrameCmd(model, common::DataTypePathPoint, child.point, child.key, child.keyFrame, this);
}

InsertKeyFrameCmd::~InsertKeyFrameCmd() = default;

void InsertKeyFrameCmd::Apply() {
    AddStep(Model(), m_type, m_object, m_key, m_keyFrame);
}

void InsertKeyFrameCmd::Revert() {
    RemoveStep(Model(), m_type, m_object, m_key, m_keyFrame);
}

struct RemoveKeyFrameCmd::Plan {
    int type;
    QVariant object;
    std::string key;
    // A full copy, since Revert has nothing else from which to put the removed key frame back.
    project::KeyFrame keyFrame;
    struct Child {
        QVariant point;
        const char* key;
        project::KeyFrame keyFrame;
    };
    std::vector<Child> children;
};

RemoveKeyFrameCmd::RemoveKeyFrameCmd(const CompositionModelPtr& model, int type, const QVariant& object,
                                     const std::string& key, const project::KeyFrame& keyFrame,
                                     QUndoCommand* parent)
    : RemoveKeyFrameCmd(
          model,
          [&] {
              ManagerWithKey(type, object, key, "property does not exist");
              Plan plan{type, object, key, keyFrame, {}};
              if (IsMotionPath(type, key))
                  for (const project::PathPointPtr& point : PathPointsOf(object))
                      for (const char* pointKey : kPathPointKeys) {
                          const project::PropertyManager& manager = point->Animation();
                          // Path points are matched by time, because their key frames have IDs of
                          // their own. A point with nothing at this time is skipped: there is
                          // nothing to remove and undo must not invent one.
                          if (!manager.HasProperty(pointKey) ||
                              !manager.KeyFrames(pointKey).Exists(keyFrame.Time()))
                              continue;
                          // Copies the point's existing key frame whole, so undo brings back its
                          // type and handles as well as its value.
                          plan.children.push_back({QVariant::fromValue(point), pointKey,
                                                   manager.KeyFrames(pointKey).At(keyFrame.Time())});
                      }
              return plan;
          }(),
          parent) {}

RemoveKeyFrameCmd::RemoveKeyFrameCmd(const CompositionModelPtr& model, const Plan& plan, QUndoCommand* parent)
    : CompositionCommand(model, parent), m_type(plan.type), m_object(plan.object), m_key(plan.key),
      m_keyFrame(plan.keyFrame) {
    setText(
        QObject::tr("Remove KeyFrame (%1 - %2)").arg(QString::fromStdString(m_key)).arg(m_keyFrame.Time()));
    for (const Plan::Child& child : plan.children)
        new RemoveKeyFrameCmd(model, common::DataTypePathPoint, child.point, child.key, child.keyFrame, this);
}

RemoveKeyFrameCmd::~RemoveKeyFrameCmd() = default;

void RemoveKeyFrameCmd::Apply() {
    RemoveStep(Model(), m_type, m_object, m_key, m_keyFrame);
}

void RemoveKeyFrameCmd::Revert() {
    AddStep(Model(), m_type, m_object, m_key, m_keyFrame);
}

// --- set key-frame data -------------------------------------------------------------------------

struct SetKeyFrameDataCmd::Plan {
    int controlType;
    std::string key;
    QString name;
    // Always an ID, even when the caller named the key frame by time. The command then keeps
    // following the same key frame if it is moved.
    kcore::KtID keyFrame;
    int type;
    int field;
    QVariant object;
    QVariant newValue;
    QVariant oldValue;
    // The type and both handles are saved whichever field is edited, because setting one handle
    // also changes the type, and setting the type can overwrite both handles.
    std::int32_t keyFrameType;
    KtPoint2_32f incoming;
    KtPoint2_32f outgoing;
};

// Accepts the key frame either by ID or, when the pointer is null, by time; the constructor that
// has an ID passes a time of 0, which is then never read. The new and old values come from the
// caller, while the old type and handles are read from the list, so this must run before the edit
// changes them.
SetKeyFrameDataCmd::Plan SetKeyFrameDataCmd::MakePlan(int controlType, const std::string& key,
                                                      const QString& name, const kcore::KtID* keyFrame,
                                                      int time, int type, const QVariant& object, int field,
                                                      const QVariant& newValue, const QVariant& oldValue) {
    const project::PropertyManager& manager =
        ManagerWithKey(type, object, key, "Property key does not exist");
    // A range test on the enumerators, so it depends on the key-frame fields lying between these
    // two in the enumeration. A field such as DataFieldKeyFrameTime isn't handled by Write; time
    // changes go through MoveKeyFrameCmd.
    if (field < common::DataFieldKeyFrameData || field > common::DataFieldKeyFrameType)
        throw std::domain_error("KeyFrameField not defined");
    const project::KeyFrameList& list = manager.KeyFrames(key.c_str());
    if (keyFrame ? !list.Exists(*keyFrame) : !list.Exists(time))
        throw std::domain_error("KeyFrame does not exist");
    // A reference into the manager's list, used only to copy its fields into the plan. The
    // existence test above has to come first.
    const project::KeyFrame& current = keyFrame ? list.GetByID(*keyFrame) : list.At(time);
    return Plan{controlType,
                key,
                name,
                current.ID(),
                type,
                field,
                object,
                newValue,
                oldValue,
                current.Type(),
                current.IncomingPoint(),
                current.OutgoingPoint()};
}

SetKeyFrameDataCmd::SetKeyFrameDataCmd(const CompositionModelPtr& model, int controlType,
                                       const std::string& key, const QString& name,
                                       const kcore::KtID& keyFrame, int type, const QVariant& object,
                                       int field, const QVariant& newValue, const QVariant& oldValue,
                                       QUndoCommand* parent)
    : SetKeyFrameDataCmd(
          model, MakePlan(controlType, key, name, &keyFrame, 0, type, object, field, newValue, oldValue),
          parent) {}

SetKeyFrameDataCmd::SetKeyFrameDataCmd(const CompositionModelPtr& model, int controlType,
                                       const std::string& key, const QString& name, int time, int type,
                                       const QVariant& object, int field, const QVariant& newValue,
                                       const QVariant& oldValue, QUndoCommand* parent)
    : SetKeyFrameDataCmd(
          model, MakePlan(controlType, key, name, nullptr, time, type, object, field, newValue, oldValue),
          parent) {}

// Also called by EditKeyFrameCmd with a plan it fills itself, which skips MakePlan's checks. The
// text set here is provisional: Apply replaces it once it has written a value.
SetKeyFrameDataCmd::SetKeyFrameDataCmd(const CompositionModelPtr& model, const Plan& plan,
                                       QUndoCommand* parent)
    : CompositionCommand(model, parent), m_controlType(plan.controlType), m_key(plan.key), m_name(plan.name),
      m_keyFrame(plan.keyFrame), m_type(plan.type), m_field(plan.field), m_object(plan.object),
      m_newValue(plan.newValue), m_oldValue(plan.oldValue), m_oldKeyFrameType(plan.keyFrameType),
      m_oldIncoming(plan.incoming), m_oldOutgoing(plan.outgoing) {
    setText(AbstractCommand::tr("Set Key Frame Data"));
}

SetKeyFrameDataCmd::~SetKeyFrameDataCmd() = default;

// Shared by Apply and Revert. Returns the text for the undo entry, or nothing when the key frame
// is gone, in which case no listener is notified. With restoring set, value matters only for the
// data field; the other fields go back to the saved type and handles.
std::optional<QString> SetKeyFrameDataCmd::Write(const QVariant& value, bool restoring) {
    project::PropertyManager& manager =
        common::DataUtilities::GetPropertyManagerWithKey(DataType(m_type), m_object, m_key);
    const project::KeyFrameList& list = manager.KeyFrames(m_key.c_str());
    if (!list.Exists(m_keyFrame)) {
        // Another edit took the key frame away; undo and redo must not fail the whole stack.
        std::printf("Set Key Frame Data: the key frame %s of \"%s\" no longer exists; nothing changed\n",
                    m_keyFrame.ToStdString().c_str(), m_key.c_str());
        std::fflush(stdout);
        return std::nullopt;
    }
    // The edit keeps the key's time, so its neighbours are those it has now.
    const project::KeyFrame* before = nullptr;
    const project::KeyFrame* after = nullptr;
    const int time = list.GetByID(m_keyFrame).Time();
    list.AdjacentKeyFrames(time, &before, &after);
    // Signed distances to the neighbours, copied out as numbers so that the edit below holds no
    // pointers into the list. For a key frame at 20 between 10 and 50 they are -10 and 30; 0 means
    // there is no neighbour on that side.
    const int previousGap = before ? before->Time() - time : 0;
    const int nextGap = after ? after->Time() - time : 0;
    QString shown;
    const auto edit = [&](project::KeyFrame& keyFrame) {
        // Type and handles are restored together. Putting back only the edited handle would leave
        // the type at FreeControlPoints, and putting back only the type would leave the handles
        // that the type change had replaced.
        if (restoring && m_field != common::DataFieldKeyFrameData) {
            keyFrame.SetType(m_oldKeyFrameType);
            keyFrame.SetIncomingPoint(m_oldIncoming);
            keyFrame.SetOutgoingPoint(m_oldOutgoing);
            return;
        }
        switch (m_field) {
        case common::DataFieldKeyFrameData:
            keyFrame.SetValue(common::DataUtilities::VariantToPropertyValue(
                common::TreeItem::Control(m_controlType), value, shown));
            break;
        case common::DataFieldKeyFrameIncoming:
            // A handle set by hand only fits a type with free control points, so the type changes
            // with it. The other handle is left as it is.
            keyFrame.SetType(project::KeyFrame::FreeControlPoints);
            keyFrame.SetIncomingPoint(PointOf(value));
            break;
        case common::DataFieldKeyFrameOutgoing:
            keyFrame.SetType(project::KeyFrame::FreeControlPoints);
            keyFrame.SetOutgoingPoint(PointOf(value));
            break;
        default: {
            const std::int32_t type = common::KeyFrameTypeFromVariant(value);
            keyFrame.SetType(type);
            // Types outside Linear to SmoothOut are stored without touching the handles. Within
            // the range the handles are rebuilt, so whatever was set by hand before is replaced.
            if (type < project::KeyFrame::Linear || type > project::KeyFrame::SmoothOut)
                break;
            const bool smoothIn = type == project::KeyFrame::Smooth || type == project::KeyFrame::SmoothIn;
            const bool smoothOut = type == project::KeyFrame::Smooth || type == project::KeyFrame::SmoothOut;
            // Smooth handles reach about a third of the way to the neighbour, flat in value. With
            // gaps of -10 and 30, Smooth gives (-3.3, 0) and (9.9, 0), while SmoothIn gives only
            // the first and a default point for the other. Without a neighbour that side gets the
            // default point too.
            keyFrame.SetIncomingPoint(
                smoothIn && previousGap < 0 ? KtPoint2_32f(float(0.33 * previousGap), 0.0f) : KtPoint2_32f());
            keyFrame.SetOutgoingPoint(smoothOut && nextGap >= 1 ? KtPoint2_32f(float(0.33 * nextGap), 0.0f)
                                                                : KtPoint2_32f());
            break;
        }
        }
    };
    // A drag on the key frame has set its last value before its release pushes this command:
    // written again, it would raise the document's revisions for nothing.
    const bool held = m_field == common::DataFieldKeyFrameData &&
                      IdenticalValues(list.GetByID(m_keyFrame).Value(),
                                      common::DataUtilities::VariantToPropertyValue(
                                          common::TreeItem::Control(m_controlType), value, shown));
    if (!held)
        manager.EditKeyFrame(m_key.c_str(), m_keyFrame, edit);
    // Sent even when the write was skipped as already held, so listeners are told about the
    // finished edit in either case.
    Model()->NotifyPropertyChanged(DataType(m_type),
                                   common::DataUtilities::GetObjectId(DataType(m_type), m_object), m_key,
                                   m_keyFrame, DataField(m_field), 1);
    return AbstractCommand::tr("Set %1 (%2)").arg(m_name, shown);
}

void SetKeyFrameDataCmd::Apply() {
    // When the key frame no longer exists the text stays as it was.
    if (const std::optional<QString> shown = Write(m_newValue, false))
        setText(*shown);
}

void SetKeyFrameDataCmd::Revert() {
    Write(m_oldValue, true);
}

// --- remove all ---------------------------------------------------------------------------------

struct RemoveAllKeyFramesCmd::Plan {
    int type;
    QVariant object;
    std::string key;
    // A value to be kept as the property's static one. For a motion path there is one for each key
    // of each path point, and then one for the property itself.
    struct StaticValue {
        int type;
        QVariant object;
        int control;
        std::string key;
        QVariant value;
    };
    std::vector<StaticValue> statics;
    std::vector<project::KeyFrame> keyFrames;
};

RemoveAllKeyFramesCmd::RemoveAllKeyFramesCmd(const CompositionModelPtr& model, int type,
                                             const QVariant& object, const std::string& key,
                                             QUndoCommand* parent)
    : RemoveAllKeyFramesCmd(
          model,
          [&] {
              Plan plan{type, object, key, {}, {}};
              const project::ProjectPtr project = model->Project();
              if (!project)
                  throw std::domain_error("no project");
              if (IsMotionPath(type, key)) {
                  const project::MaskPtr mask = object.value<project::MaskPtr>();
                  // Path points are evaluated at the playhead in the time of the layer that owns
                  // the mask, since key frame times are relative to the layer.
                  const int t =
                      model->GetLayer(mask->ParentLayerID())->PlayheadRelativeTime(project->Assets());
                  for (const project::PathPointPtr& point : PathPointsOf(object))
                      for (const char* pointKey : kPathPointKeys) {
                          // Comparing with a std::string compares the text; two plain char
                          // pointers would compare addresses. Positions are converted as points
                          // and the two handles as vectors.
                          const auto control = pointKey == std::string(project::keys::kPosition)
                                                   ? common::TreeItem::ControlPoint2D
                                                   : common::TreeItem::ControlVector2D;
                          plan.statics.push_back({common::DataTypePathPoint, QVariant::fromValue(point),
                                                  control, pointKey,
                                                  common::DataUtilities::PropertyValueToVariant(
                                                      control, ValueAt(point->Animation(), pointKey, t))});
                      }
              }
              project::PropertyManager& manager =
                  common::DataUtilities::GetPropertyManager(DataType(type), object);
              const int t =
                  model->OwnerLayer(DataType(type), object)->PlayheadRelativeTime(project->Assets());
              // The row is needed for its control type, which decides how the value is turned into
              // a variant here and how the static-value command reads it later.
              const common::TreeItemPtr row =
                  model->PropertyItem(common::DataUtilities::GetObjectId(DataType(type), object), key);
              // Taken while the key frames still exist, so that the property keeps the value it
              // shows at the playhead once they are gone.
              const project::PropertyValue value =
                  manager.ValueAtTime(key.c_str(), t, project->ExpressionEngine(), model->Composition());
              plan.statics.push_back(
                  {type, object, row->ControlType(), key,
                   common::DataUtilities::PropertyValueToVariant(row->ControlType(), value)});
              // Copies the key frames out first, because the removals built from them will change
              // this list.
              manager.KeyFrames(key.c_str()).ForEach([&](const project::KeyFrame& keyFrame) {
                  plan.keyFrames.push_back(keyFrame);
              });
              return plan;
          }(),
          parent) {}

RemoveAllKeyFramesCmd::RemoveAllKeyFramesCmd(const CompositionModelPtr& model, const Plan& plan,
                                             QUndoCommand* parent)
    : CompositionCommand(model, parent) {
    setText(QObject::tr("Remove All '%1' KeyFrames").arg(QString::fromStdString(plan.key)));
    // Static values are added before the removals, and this command has no data of its own beyond
    // its children. For a motion path each RemoveKeyFrameCmd gathers the matching path point key
    // frames itself; nothing has been removed during construction, so it still finds them.
    for (const Plan::StaticValue& s : plan.statics)
        new SetStaticPropertyDataCmd(model, s.type, s.object, s.control, s.key, s.value, this);
    for (const project::KeyFrame& keyFrame : plan.keyFrames)
        new RemoveKeyFrameCmd(model, plan.type, plan.object, plan.key, keyFrame, this);
}

RemoveAllKeyFramesCmd::~RemoveAllKeyFramesCmd() = default;

// --- move ---------------------------------------------------------------------------------------

struct MoveKeyFrameCmd::Plan {
    int type;
    QVariant object;
    std::string key;
    kcore::KtID keyFrame;
    // Both times are kept: to for Apply, from for Revert. Path point children use the same pair,
    // so they stay in step with the motion path.
    int to;
    int from;
    struct Child {
        QVariant point;
        const char* key;
        kcore::KtID keyFrame;
    };
    std::vector<Child> children;
};

MoveKeyFrameCmd::MoveKeyFrameCmd(const CompositionModelPtr& model, int type, const QVariant& object,
                                 const std::string& key, const kcore::KtID& keyFrame, int to, int from,
                                 QUndoCommand* parent)
    : MoveKeyFrameCmd(
          model,
          [&] {
              Plan plan{type, object, key, keyFrame, to, from, {}};
              // All checks for the path points are made here at once, before any child exists.
              // Each child checks only its own key frame again when it is constructed.
              for (const auto& child : CheckMove(type, object, key, keyFrame, from))
                  plan.children.push_back({child.first, child.second.first, child.second.second});
              return plan;
          }(),
          parent) {}

MoveKeyFrameCmd::MoveKeyFrameCmd(const CompositionModelPtr& model, const Plan& plan, QUndoCommand* parent)
    : CompositionCommand(model, parent), m_type(plan.type), m_object(plan.object), m_key(plan.key),
      m_keyFrame(plan.keyFrame), m_to(plan.to), m_from(plan.from) {
    setText(QObject::tr("Move %1 KeyFrame To %2").arg(QString::fromStdString(m_key)).arg(m_to));
    for (const Plan::Child& child : plan.children)
        new MoveKeyFrameCmd(model, common::DataTypePathPoint, child.point, child.key, child.keyFrame, m_to,
                            m_from, this);
}

MoveKeyFrameCmd::~MoveKeyFrameCmd() = default;

// Works in both directions because the key frame is found by ID, whatever its present time. The
// notice carries the time just set, not the one it left.
void MoveKeyFrameCmd::MoveTo(int time) {
    common::DataUtilities::GetPropertyManagerWithKey(DataType(m_type), m_object, m_key)
        .MoveKeyFrame(m_key.c_str(), m_keyFrame, time);
    Model()->PostPropertyChanged(CommonModel::Notification{
        DataType(m_type), common::DataUtilities::GetObjectId(DataType(m_type), m_object), time,
        common::DataFieldKeyFrameTime, m_key, m_keyFrame, 1});
}

void MoveKeyFrameCmd::Apply() {
    MoveTo(m_to);
}

void MoveKeyFrameCmd::Revert() {
    MoveTo(m_from);
}

// --- edit ---------------------------------------------------------------------------------------

struct EditKeyFrameCmd::Plan {
    int type;
    QVariant object;
    std::string key;
    QString name;
    project::KeyFrame newKeyFrame;
    project::KeyFrame oldKeyFrame;
};

EditKeyFrameCmd::EditKeyFrameCmd(const CompositionModelPtr& model, int type, const QVariant& object,
                                 const std::string& key, const QString& name,
                                 const project::KeyFrame& newKeyFrame, const project::KeyFrame& oldKeyFrame,
                                 QUndoCommand* parent)
    : EditKeyFrameCmd(
          model,
          [&] {
              ManagerWithKey(type, object, key, "Property key does not exist");
              // The pointer form of boost::get gives null for another type instead of throwing, so
              // this refuses non-float values early. The second constructor can then use the
              // reference form without a check.
              if (!boost::get<float>(&newKeyFrame.Value()) || !boost::get<float>(&oldKeyFrame.Value()))
                  throw std::invalid_argument("key frame values are not floats");
              // The result is dropped; only the exceptions matter. The move child would make the
              // same checks, but by then this command would already be attached to its parent.
              if (newKeyFrame.Time() != oldKeyFrame.Time())
                  CheckMove(type, object, key, oldKeyFrame.ID(), oldKeyFrame.Time());
              return Plan{type, object, key, name, newKeyFrame, oldKeyFrame};
          }(),
          parent) {}

EditKeyFrameCmd::EditKeyFrameCmd(const CompositionModelPtr& model, const Plan& plan, QUndoCommand* parent)
    : CompositionCommand(model, parent) {
    const project::KeyFrame& n = plan.newKeyFrame;
    const project::KeyFrame& o = plan.oldKeyFrame;
    setText(QStringLiteral("Set KeyFrame Data (%1 - %2 -> %3)").arg(plan.name).arg(o.Time()).arg(n.Time()));
    // Each child records the old key frame's state, whatever the list holds now (a live edit may
    // already have written the new one).
    const auto child = [&](int field, const QVariant& newValue, const QVariant& oldValue) {
        // Filled by hand instead of through MakePlan, which would read the type and handles from
        // the list. All children carry the same old type and handles, so undoing any handle or
        // type child leads back to the same state.
        SetKeyFrameDataCmd::Plan data{common::TreeItem::ControlFloat,
                                      plan.key,
                                      plan.name,
                                      o.ID(),
                                      plan.type,
                                      field,
                                      plan.object,
                                      newValue,
                                      oldValue,
                                      o.Type(),
                                      o.IncomingPoint(),
                                      o.OutgoingPoint()};
        new SetKeyFrameDataCmd(model, data, this);
    };
    const auto vector = [](const KtPoint2_32f& p) { return QVariant::fromValue(KtVector2_32f(p.x, p.y)); };
    // The children find the key frame by the old one's ID, so changing its time first doesn't make
    // the later ones miss it.
    if (n.Time() != o.Time())
        new MoveKeyFrameCmd(model, plan.type, plan.object, plan.key, o.ID(), n.Time(), o.Time(), this);
    if (!n.IncomingPoint().Identical(o.IncomingPoint()))
        child(common::DataFieldKeyFrameIncoming, vector(n.IncomingPoint()), vector(o.IncomingPoint()));
    if (!n.OutgoingPoint().Identical(o.OutgoingPoint()))
        child(common::DataFieldKeyFrameOutgoing, vector(n.OutgoingPoint()), vector(o.OutgoingPoint()));
    // Added after the handle children because each of those sets FreeControlPoints. If the
    // incoming handle goes from (-3, 0) to zero, its child leaves that type behind, and this one
    // then sets Linear. A key frame with any non-zero handle gets no type child.
    if (IsZero(n.IncomingPoint()) && IsZero(n.OutgoingPoint()) && n.Type() != o.Type())
        child(common::DataFieldKeyFrameType, QVariant::fromValue(project::KeyFrame::Linear),
              QVariant::fromValue(project::KeyFrame::KeyFrameType(o.Type())));
    const float newValue = boost::get<float>(n.Value());
    const float oldValue = boost::get<float>(o.Value());
    // Values are compared as text with three decimals, so tiny differences make no child: 1.0001
    // and 1.0004 both read 1.000, while 1.0004 and 1.0006 read 1.000 and 1.001 and do make one. If
    // nothing differs at all, the command has no children.
    if (QString::number(newValue, 'f', 3) != QString::number(oldValue, 'f', 3))
        child(common::DataFieldKeyFrameData, newValue, oldValue);
}

EditKeyFrameCmd::~EditKeyFrameCmd() = default;

} // namespace oxel::ui::composition
