#pragma once
// The Qt meta-types of the enumerations of project, media and render settings (bits per channel,
// pixel aspect ratio, audio sampling rate, light falloff) that the settings controls carry.
// The names under which they are registered, and so looked up by receivers, are given in
// DataMetaTypes.cpp; a file that puts one of these in a QVariant includes this header, so that
// every file sees the same meta-type for it.

#include <project/AudioVideoSettings.h>
#include <project/CompositionRenderSettings.h>
#include <project/ProjectSettings.h>

#include <QMetaType>

Q_DECLARE_METATYPE(oxel::project::BPC)
Q_DECLARE_METATYPE(oxel::project::PAR)
Q_DECLARE_METATYPE(oxel::project::AudioSamplingRate)
Q_DECLARE_METATYPE(oxel::project::CompositionRenderSettings::FalloffType)
