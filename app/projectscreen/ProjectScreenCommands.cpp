/*
 * Turns wanted settings into a tree of undo commands. The two edit constructors compare the wanted
 * values with the project's and attach a SetDataCmd child for each difference; nothing is written
 * until redo. Each child then writes its field through DataUtilities and notifies the screen's
 * model, after which the parent tells the other screens through the main window. Old values and
 * positions are read at construction, so a command has to be built from the state it will be
 * redone on.
 */
#include <projectscreen/ProjectScreenCommands.h>

#include <common/document/OxelDocument.h>
#include <model/AssetMetaTypes.h>
#include <model/DataFields.h>
#include <model/KtIDMetaType.h>
#include <model/SequenceMetaTypes.h>
#include <model/SettingsMetaTypes.h>
#include <model/WindowMessages.h>

#include <project/AssetList.h>
#include <project/EditorSequence.h>
#include <project/Project.h>

#include <cmath>

namespace oxel::ui::projectscreen {

using namespace oxel::ui::common;

namespace {

// Wraps the object that DataUtilities reads or writes for this type. The result is an invalid
// QVariant when there is no project or the type is neither of the two.
QVariant ObjectOf(const ProjectScreenModelPtr& model, DataType type) {
    const project::ProjectPtr project = model->Project();
    if (!project)
        return QVariant();
    if (type == DataTypeProject)
        return QVariant::fromValue(project);
    if (type == DataTypeSequence)
        return QVariant::fromValue(project->Sequence());
    return QVariant();
}

WindowHandle MainWindowOf(const ProjectScreenModelPtr& model) {
    const std::shared_ptr<OxelDocument> document = model->Document();
    return document ? document->GetMainWindowHandle() : 0;
}

// A frame position carried over to another rate: the same time, truncated to a whole frame.
int Convert(int frames, double oldRate, double newRate) {
    // 100 frames from 25 to 29.97 give 119.88, so 119. The rates are not checked here: the caller
    // has to rule out zero and non-finite ones before converting.
    return static_cast<int>(std::trunc(static_cast<double>(frames) / oldRate * newRate));
}

} // namespace

ProjectScreenModelCmd::ProjectScreenModelCmd(const ProjectScreenModelPtr& model, QUndoCommand* parent)
    : ModelCommand(model, parent) {}

ProjectScreenModelCmd::~ProjectScreenModelCmd() = default;

// The target object is looked up at construction and kept, so redo and undo write the same project
// or sequence even if the document has another project by then.
SetDataCmd::SetDataCmd(const ProjectScreenModelPtr& model, DataType type, const kcore::KtID& id,
                       DataField field, const QVariant& newValue, QUndoCommand* parent)
    : ProjectScreenModelCmd(model, parent), m_type(type), m_object(ObjectOf(model, type)), m_id(id),
      m_field(field), m_newValue(newValue),
      m_oldValue(DataUtilities::GetFieldValue(type, ObjectOf(model, type), field)) {
    setText(tr("SetData(%1)").arg(newValue.toString()));
}

SetDataCmd::~SetDataCmd() = default;

void SetDataCmd::Apply() {
    // The text returned for the write replaces the constructor's provisional one: "SetData(1920)"
    // becomes "Set Sequence Width (1920)".
    setText(DataUtilities::SetFieldValue(m_type, m_object, m_field, m_newValue));
    Model()->NotifyDataChanged(m_type, m_id, m_field, 1, QVariant());
}

void SetDataCmd::Revert() {
    DataUtilities::SetFieldValue(m_type, m_object, m_field, m_oldValue);
    Model()->NotifyDataChanged(m_type, m_id, m_field, 1, QVariant());
}

EditProjectSequenceCmd::EditProjectSequenceCmd(const ProjectScreenModelPtr& model,
                                               const project::AudioVideoSettings& wanted)
    : ProjectScreenModelCmd(model, nullptr) {
    setText(tr("Edit Editor Settings"));
    const project::ProjectPtr project = model->Project();
    const project::EditorSequencePtr sequence = project ? project->Sequence() : nullptr;
    // Without a sequence the command stays empty: it has no children, and NotifyScreens finds no
    // fields to report.
    if (!sequence)
        return;
    const project::AudioVideoSettings current = sequence->Settings();
    const kcore::KtID id = sequence->ID();
    const auto child = [&](DataField field, const QVariant& value) {
        m_fields.append(field);
        // Passing this command as parent makes it own the child. Children are redone in the order
        // they were created and undone in reverse.
        new SetDataCmd(model, DataTypeSequence, id, field, value, this);
    };
    if (current.Width() != wanted.Width())
        child(DataFieldSequenceWidth, wanted.Width());
    if (current.Height() != wanted.Height())
        child(DataFieldSequenceHeight, wanted.Height());
    if (current.FrameRate() != wanted.FrameRate()) {
        const double oldRate = current.FrameRate();
        const double newRate = wanted.FrameRate();
        // The length comes from the sequence, not from the wanted settings, whose frame count is
        // ignored.
        const int length = current.FrameCount();
        // A sequence without a usable rate has no time to keep: its frames stay as they are.
        const bool convertible =
            oldRate > 0.0 && std::isfinite(oldRate) && newRate > 0.0 && std::isfinite(newRate);
        const int newLength = convertible ? Convert(length, oldRate, newRate) : length;
        // A small rate change can leave the length alone: 250 frames from 25 to 25.05 give 250.5,
        // truncated to 250. The positions are then left alone too.
        if (newLength != length) {
            child(DataFieldSequenceLength, newLength);
            const std::pair<DataField, int> positions[] = {
                {DataFieldSequenceInPoint, sequence->InPoint()},
                {DataFieldSequenceOutPoint, sequence->OutPoint()},
                {DataFieldSequenceCti, sequence->CurrentTimeIndicator()},
            };
            for (const auto& [field, frame] : positions) {
                // A position may equal the new length but not exceed it. From 30 to 15 with 100
                // frames the length becomes 50, so an out point of 400 converts to 200 and is held
                // at 50.
                const int converted = std::min(Convert(frame, oldRate, newRate), newLength);
                if (converted != frame)
                    child(field, converted);
            }
        }
        child(DataFieldSequenceFrameRate, newRate);
    }
    if (current.PixelAspectRatio() != wanted.PixelAspectRatio())
        child(DataFieldSequencePixelAspectRatio, QVariant::fromValue(wanted.PixelAspectRatio()));
    if (current.AudioSampleRate() != wanted.AudioSampleRate())
        child(DataFieldSequenceAudioSampleRate, QVariant::fromValue(wanted.AudioSampleRate()));
}

EditProjectSequenceCmd::~EditProjectSequenceCmd() = default;

void EditProjectSequenceCmd::AfterRedo() {
    NotifyScreens();
}

void EditProjectSequenceCmd::AfterUndo() {
    NotifyScreens();
}

// The field list is fixed at construction, so redo and undo send the same messages. All fields
// travel in one message, and a command that changes nothing sends none.
void EditProjectSequenceCmd::NotifyScreens() {
    const project::ProjectPtr project = Model()->Project();
    if (m_fields.isEmpty() || !project || !project->Sequence())
        return;
    const WindowHandle window = MainWindowOf(Model());
    const kcore::KtID id = project->Sequence()->ID();
    DataUtilities::NotifySequenceFieldsChanged(window, DataTypeSequence, id, m_fields);
    // The media bin shows the sequence's sample rate as well.
    if (m_fields.contains(DataFieldSequenceAudioSampleRate))
        DataUtilities::NotifyMediaFieldsChanged(window, DataTypeSequence, id,
                                                {DataFieldSequenceAudioSampleRate});
}

EditProjectCmd::EditProjectCmd(const ProjectScreenModelPtr& model, project::BPC wanted)
    : ProjectScreenModelCmd(model, nullptr) {
    setText(tr("Edit Project Settings"));
    const project::ProjectPtr project = model->Project();
    if (project && project->Settings().ColorBitDepth() != wanted)
        new SetDataCmd(model, DataTypeProject, project->ID(), DataFieldProjectColorBitDepth,
                       QVariant::fromValue(wanted), this);
}

EditProjectCmd::~EditProjectCmd() = default;

void EditProjectCmd::AfterRedo() {
    NotifyScreens();
}

void EditProjectCmd::AfterUndo() {
    NotifyScreens();
}

void EditProjectCmd::NotifyScreens() {
    const project::ProjectPtr project = Model()->Project();
    if (!project)
        return;
    const WindowHandle window = MainWindowOf(Model());
    const kcore::KtID id = project->ID();
    DataUtilities::NotifySequenceFieldsChanged(window, DataTypeProject, id, {DataFieldProjectColorBitDepth});
    // Every composite shot renders at the project's depth.
    for (const project::AssetPtr& asset : project->Assets().GetByType(project::AssetType::CompositionAsset))
        DataUtilities::NotifyCompositionFieldsChanged(window, DataTypeProject, id, asset->ID(),
                                                      {DataFieldProjectColorBitDepth});
}

} // namespace oxel::ui::projectscreen
