/*
 * Moves the selected visual clips directly, step by step, and records the whole movement as one
 * undoable step at the end. The constructor stores each clip's identifier and position; Nudge
 * changes the live positions and leaves the stored ones alone, and the destructor's Commit pairs
 * them with the final positions. Clips are found anew by identifier each time, so one that has
 * left the model is skipped.
 */
#include <sequence/MoveObjectAgent.h>

#include <sequence/DataCommands.h>

#include <model/CommandProcessor.h>
#include <model/KtIDMetaType.h>
#include <model/SequenceMetaTypes.h>
#include <model/ValueMetaTypes.h>

#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/VisualObject.h>

#include <QDebug>
#include <QObject>

namespace oxel::ui::sequence {

namespace {

kcore::matl::KtPoint2_32f Offset(int code) {
    switch (code) {
    case MoveObjectAgent::MoveRight:
        return {1.0f, 0.0f};
    case MoveObjectAgent::MoveUp:
        return {0.0f, 1.0f};
    case MoveObjectAgent::MoveDown:
        return {0.0f, -1.0f};
    case MoveObjectAgent::MoveLeftFar:
        return {-10.0f, 0.0f};
    case MoveObjectAgent::MoveRightFar:
        return {10.0f, 0.0f};
    case MoveObjectAgent::MoveUpFar:
        return {0.0f, 10.0f};
    case MoveObjectAgent::MoveDownFar:
        return {0.0f, -10.0f};
    default:
        return {-1.0f, 0.0f};
    }
}

// Asks ContainsObject first, so an identifier gone from the model gives null and not a failed
// look-up; an object that is not visual gives null as well.
project::VisualObjectPtr Held(const SequenceModelPtr& model, const kcore::KtID& id) {
    return model->ContainsObject(id)
               ? std::dynamic_pointer_cast<project::VisualObject>(model->GetSequenceObject(id))
               : nullptr;
}

} // namespace

MoveObjectAgent::MoveObjectAgent(const SequenceModelPtr& model) : m_model(model) {
    for (const kcore::KtID& id : model->SelectedIds({common::DataTypeVisualObject}))
        if (const project::VisualObjectPtr clip = Held(model, id))
            m_startPositions.append({id, clip->Position()});
}

MoveObjectAgent::~MoveObjectAgent() {
    try {
        // An exception leaving a destructor would end the program, so it is caught and logged
        // here.
        Commit();
    } catch (const std::exception& e) {
        qWarning() << "recording the nudge failed:" << e.what();
    }
}

void MoveObjectAgent::Nudge(int code) {
    const kcore::matl::KtPoint2_32f offset = Offset(code);
    for (const auto& [id, start] : m_startPositions) {
        const project::VisualObjectPtr clip = Held(m_model, id);
        if (!clip)
            continue;
        const kcore::matl::KtPoint2_32f position = clip->Position();
        clip->SetPosition({position[0] + offset[0], position[1] + offset[1]});
        m_model->NotifyPropertyChanged(common::DataTypeVisualObject, id, project::keys::kPosition,
                                       kcore::KtID(), common::DataFieldNone, 0);
    }
}

// The clips already stand at their final positions, so the stored start is passed as the old value
// and the command does not read it itself. A clip nudged right three times from (5, 5) is recorded
// with new value (8, 5) and old value (5, 5).
void MoveObjectAgent::Commit() {
    common::ScopedTransaction transaction(QObject::tr("Move Object(s)"));
    for (const auto& [id, start] : m_startPositions)
        if (const project::VisualObjectPtr clip = Held(m_model, id))
            common::CommandProcessor::Instance().Push(new SetStaticPropertyDataCmd(
                m_model, common::DataTypeVisualObject, QVariant::fromValue(clip),
                int(common::TreeItem::ControlPoint2D), project::keys::kPosition,
                QVariant::fromValue(clip->Position()), QVariant::fromValue(start)));
    m_startPositions.clear();
}

} // namespace oxel::ui::sequence
