#pragma once
// The clipboard and drag records of key frames and property values. Records travel in a
// QDataStream of Qt's default version; they may come from another process, so every reader stops
// at the end of the data or at a read error and answers a code instead.

#include <project/KeyFrame.h>

#include <QDataStream>
#include <QList>
#include <QVariant>

namespace oxel::ui::common {

// Result codes of the readers and writers.
inline constexpr int kRecordOk = 1000;
// An object refers to an asset that is not in the project.
inline constexpr int kRecordAssetMissing = 1001;
// Data that cannot be read as a record of its kind (also a record cut short).
inline constexpr int kRecordUnreadable = 1002;
// An effect refers to a plug-in that is not installed.
inline constexpr int kRecordPluginMissing = 1003;

// The control type of the property row, the count, then each key frame's XML.
int WriteKeyFrames(int controlType, const QList<project::KeyFrame>& keyFrames, QDataStream& stream);
// Exceptions of the key-frame reader (malformed XML) pass through.
int ReadKeyFrames(QDataStream& stream, int& controlType, QList<project::KeyFrame>& keyFrames);

// The control type, then the value's fields by control type; control types without a value
// write only the code and read back leaving value untouched.
int WritePropertyValue(int controlType, const QVariant& value, QDataStream& stream);
int ReadPropertyValue(QDataStream& stream, int& controlType, QVariant& value);

} // namespace oxel::ui::common
