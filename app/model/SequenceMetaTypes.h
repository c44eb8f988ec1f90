#pragma once
// The Qt meta-types of an editing sequence and what it holds (tracks, objects on them,
// transitions), which cross the user interface as shared pointers in QVariants.
// The names under which they are registered, and so looked up by receivers, are given in
// DataMetaTypes.cpp; a file that puts one of these in a QVariant includes this header, so that
// every file sees the same meta-type for it.

#include <project/AudioObject.h>
#include <project/EditorSequence.h>
#include <project/SequenceTracks.h>
#include <project/Transition.h>
#include <project/VisualObject.h>

#include <QMetaType>

Q_DECLARE_METATYPE(oxel::project::EditorSequencePtr)
Q_DECLARE_METATYPE(oxel::project::VideoTrackPtr)
Q_DECLARE_METATYPE(oxel::project::AudioTrackPtr)
Q_DECLARE_METATYPE(oxel::project::SequenceTrackPtr)
Q_DECLARE_METATYPE(oxel::project::SequenceObjectPtr)
Q_DECLARE_METATYPE(oxel::project::VisualObjectPtr)
Q_DECLARE_METATYPE(oxel::project::AudioObjectPtr)
Q_DECLARE_METATYPE(oxel::project::TransitionPtr)
