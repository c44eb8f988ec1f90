#pragma once
// The rows of the clip property tree: each builder takes one object of the editor sequence and
// answers its object row with its group and property rows already appended (each with a fresh
// identifier, so building twice gives equal rows with different identifiers). The sequence model
// places the rows and enters them in its item cache; an effect's row goes under its clip's
// "Effects" group at the effect's place in the clip's list. No row of the sequence key-frames.

#include <model/TreeItem.h>
#include <settings/LorvexAppApi.h>

#include <project/AudioObject.h>
#include <project/EffectInstance.h>
#include <project/Transition.h>
#include <project/VisualObject.h>

#include <QCoreApplication>

namespace oxel::ui::sequence {

using common::TreeItemPtr;

class SequenceFactory {
    Q_DECLARE_TR_FUNCTIONS(SequenceFactory)

public:
    // By the clip's type; empty for a clip that is neither visual nor audio.
    LORVEX_APP_API static TreeItemPtr BuildObjectItem(const project::SequenceObjectPtr& object);
    static TreeItemPtr BuildVisualObjectItem(const project::VisualObjectPtr& object);
    static TreeItemPtr BuildAudioObjectItem(const project::AudioObjectPtr& object);
    // Named after the transition's plug-in, followed by the plug-in's parameter rows.
    LORVEX_APP_API static TreeItemPtr BuildTransitionItem(const project::TransitionPtr& transition);
    // 1900 for a video effect, 1901 for an audio effect (by its plug-in's type).
    LORVEX_APP_API static TreeItemPtr BuildEffectItem(const project::EffectInstancePtr& effect);
};

} // namespace oxel::ui::sequence
