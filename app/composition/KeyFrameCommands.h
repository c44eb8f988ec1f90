#pragma once
// The commands that edit the key frames of the animated properties of composite-shot objects.
// They hold copies or identifiers of key frames, never pointers into a list: every apply and
// revert looks the list up again. A mask's "motionPath" key frames mark the times at which its
// path has a shape of its own, so inserting, removing, moving or clearing them does the same to
// the "position", "leftHandle" and "rightHandle" key frames of every point of the path, as child
// commands.
//
// Every check runs before a command joins the open transaction; a refused command throws
// std::domain_error and leaves nothing behind.

#include <composition/CompositionCommand.h>
#include <settings/LorvexAppApi.h>

#include <project/KeyFrame.h>

#include <QVariant>

#include <optional>
#include <string>
#include <vector>

namespace oxel::ui::composition {

class LORVEX_APP_API InsertKeyFrameCmd : public CompositionCommand {
public:
    InsertKeyFrameCmd(const CompositionModelPtr& model, int type, const QVariant& object,
                      const std::string& key, const project::KeyFrame& keyFrame,
                      QUndoCommand* parent = nullptr);
    ~InsertKeyFrameCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    struct Plan;
    InsertKeyFrameCmd(const CompositionModelPtr& model, const Plan& plan, QUndoCommand* parent);

    int m_type;
    QVariant m_object;
    std::string m_key;
    project::KeyFrame m_keyFrame;
};

class LORVEX_APP_API RemoveKeyFrameCmd : public CompositionCommand {
public:
    RemoveKeyFrameCmd(const CompositionModelPtr& model, int type, const QVariant& object,
                      const std::string& key, const project::KeyFrame& keyFrame,
                      QUndoCommand* parent = nullptr);
    ~RemoveKeyFrameCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    struct Plan;
    RemoveKeyFrameCmd(const CompositionModelPtr& model, const Plan& plan, QUndoCommand* parent);

    int m_type;
    QVariant m_object;
    std::string m_key;
    project::KeyFrame m_keyFrame;
};

class LORVEX_APP_API SetKeyFrameDataCmd : public CompositionCommand {
public:
    // Field 4001 value, 4002 incoming and 4003 outgoing control point (a 2D float vector), 4004
    // type (a KeyFrame::KeyFrameType). Undo of 4002-4004 gives the key frame back its type and both
    // control points exactly as they were when the command was made.
    SetKeyFrameDataCmd(const CompositionModelPtr& model, int controlType, const std::string& key,
                       const QString& name, const kcore::KtID& keyFrame, int type, const QVariant& object,
                       int field, const QVariant& newValue, const QVariant& oldValue,
                       QUndoCommand* parent = nullptr);
    // The key frame at time, which must have one.
    SetKeyFrameDataCmd(const CompositionModelPtr& model, int controlType, const std::string& key,
                       const QString& name, int time, int type, const QVariant& object, int field,
                       const QVariant& newValue, const QVariant& oldValue, QUndoCommand* parent = nullptr);
    ~SetKeyFrameDataCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    friend class EditKeyFrameCmd;
    struct Plan;
    SetKeyFrameDataCmd(const CompositionModelPtr& model, const Plan& plan, QUndoCommand* parent);
    static Plan MakePlan(int controlType, const std::string& key, const QString& name,
                         const kcore::KtID* keyFrame, int time, int type, const QVariant& object, int field,
                         const QVariant& newValue, const QVariant& oldValue);
    // Writes value; restoring gives back the recorded type and control points. Empty when the key
    // frame is gone (nothing changes then).
    std::optional<QString> Write(const QVariant& value, bool restoring);

    int m_controlType;
    std::string m_key;
    QString m_name;
    kcore::KtID m_keyFrame;
    int m_type;
    int m_field;
    QVariant m_object;
    QVariant m_newValue;
    QVariant m_oldValue;
    std::int32_t m_oldKeyFrameType;
    kcore::matl::KtPoint2_32f m_oldIncoming;
    kcore::matl::KtPoint2_32f m_oldOutgoing;
};

class LORVEX_APP_API RemoveAllKeyFramesCmd : public CompositionCommand {
public:
    // The property's static value becomes what the animation showed at the playhead.
    RemoveAllKeyFramesCmd(const CompositionModelPtr& model, int type, const QVariant& object,
                          const std::string& key, QUndoCommand* parent = nullptr);
    ~RemoveAllKeyFramesCmd() override;

private:
    struct Plan;
    RemoveAllKeyFramesCmd(const CompositionModelPtr& model, const Plan& plan, QUndoCommand* parent);
};

class MoveKeyFrameCmd : public CompositionCommand {
public:
    LORVEX_APP_API MoveKeyFrameCmd(const CompositionModelPtr& model, int type, const QVariant& object,
                                   const std::string& key, const kcore::KtID& keyFrame, int to, int from,
                                   QUndoCommand* parent = nullptr);
    ~MoveKeyFrameCmd() override;

protected:
    void Apply() override;
    void Revert() override;

private:
    struct Plan;
    LORVEX_APP_API MoveKeyFrameCmd(const CompositionModelPtr& model, const Plan& plan, QUndoCommand* parent);
    void MoveTo(int time);

    int m_type;
    QVariant m_object;
    std::string m_key;
    kcore::KtID m_keyFrame;
    int m_to;
    int m_from;
};

class EditKeyFrameCmd : public CompositionCommand {
public:
    // One key frame of a float property from its old state to its new one, as children only.
    LORVEX_APP_API EditKeyFrameCmd(const CompositionModelPtr& model, int type, const QVariant& object,
                                   const std::string& key, const QString& name,
                                   const project::KeyFrame& newKeyFrame, const project::KeyFrame& oldKeyFrame,
                                   QUndoCommand* parent = nullptr);
    ~EditKeyFrameCmd() override;

private:
    struct Plan;
    LORVEX_APP_API EditKeyFrameCmd(const CompositionModelPtr& model, const Plan& plan, QUndoCommand* parent);
};

} // namespace oxel::ui::composition
