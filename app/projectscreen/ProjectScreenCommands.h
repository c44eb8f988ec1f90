#pragma once
// The undo commands that carry confirmed settings of the project screen into the project: one
// field of the project or of its editor sequence (SetDataCmd), the editor sequence's settings
// with the frame-rate conversion of its positions (EditProjectSequenceCmd), and the project's
// colour bit depth (EditProjectCmd). They change the project only through the field table, post
// each change on the screen's model, and tell the other screens' models through the main
// window's messages after every redo and undo.

#include <projectscreen/ProjectScreenModel.h>
#include <settings/LorvexAppApi.h>

#include <model/DataType.h>
#include <model/ModelCommand.h>

#include <kcore/KtID.h>
#include <project/AudioVideoSettings.h>
#include <project/ProjectSettings.h>

#include <QList>
#include <QVariant>

namespace oxel::ui::projectscreen {

class ProjectScreenModelCmd : public common::ModelCommand<ProjectScreenModelPtr> {
public:
    ProjectScreenModelCmd(const ProjectScreenModelPtr& model, QUndoCommand* parent);
    ~ProjectScreenModelCmd() override;
};

class SetDataCmd : public ProjectScreenModelCmd {
public:
    // Type 1100 writes the model's project, 1200 its editor sequence; the old value is read now.
    LORVEX_APP_API SetDataCmd(const ProjectScreenModelPtr& model, common::DataType type,
                              const kcore::KtID& id, common::DataField field, const QVariant& newValue,
                              QUndoCommand* parent);
    LORVEX_APP_API ~SetDataCmd() override;

    common::DataField Field() const { return m_field; }
    const QVariant& NewValue() const { return m_newValue; }
    const QVariant& OldValue() const { return m_oldValue; }

protected:
    void Apply() override;
    void Revert() override;

private:
    common::DataType m_type;
    QVariant m_object;
    kcore::KtID m_id;
    common::DataField m_field;
    QVariant m_newValue;
    QVariant m_oldValue;
};

class EditProjectSequenceCmd : public ProjectScreenModelCmd {
public:
    // One child per setting that differs from the sequence's, in the order width, height, length,
    // in point, out point, playhead, frame rate, pixel aspect, sample rate. A new frame rate
    // converts the length and, when that changes, the three positions.
    LORVEX_APP_API EditProjectSequenceCmd(const ProjectScreenModelPtr& model,
                                          const project::AudioVideoSettings& wanted);
    LORVEX_APP_API ~EditProjectSequenceCmd() override;

    // The fields the children change, in the order they were made.
    const QList<int>& Fields() const { return m_fields; }

protected:
    void AfterRedo() override;
    void AfterUndo() override;

private:
    void NotifyScreens();

    QList<int> m_fields;
};

class EditProjectCmd : public ProjectScreenModelCmd {
public:
    // A child only when the project's depth differs; the other screens hear of it regardless.
    LORVEX_APP_API EditProjectCmd(const ProjectScreenModelPtr& model, project::BPC wanted);
    LORVEX_APP_API ~EditProjectCmd() override;

protected:
    void AfterRedo() override;
    void AfterUndo() override;

private:
    void NotifyScreens();
};

} // namespace oxel::ui::projectscreen
