#pragma once
// The Qt meta-types of masks and their path points, and of trackers and their tracking points,
// which cross the user interface as shared pointers in QVariants.
// The names under which they are registered, and so looked up by receivers, are given in
// DataMetaTypes.cpp; a file that puts one of these in a QVariant includes this header, so that
// every file sees the same meta-type for it.

#include <project/Mask.h>
#include <project/MotionPath.h>
#include <project/Tracker.h>
#include <project/TrackingPoint.h>

#include <QMetaType>

Q_DECLARE_METATYPE(oxel::project::MaskPtr)
Q_DECLARE_METATYPE(oxel::project::PathPointPtr)
Q_DECLARE_METATYPE(oxel::project::TrackerPtr)
Q_DECLARE_METATYPE(oxel::project::TrackingPointPtr)
