#pragma once
// Paste of copied properties onto the selected property rows: a static value becomes the row's
// static value, or its key frame at the playhead; copied key frames are laid onto the row's
// property so that the earliest lands on the playhead of the row's layer.

#include <composition/CompositionModel.h>
#include <settings/LorvexAppApi.h>

#include <model/TreeItem.h>

#include <project/KeyFrame.h>

#include <QDataStream>
#include <QList>
#include <QMimeData>
#include <QVariant>

#include <stdexcept>
#include <string>

namespace oxel::ui::composition {

// Property data on the clipboard that ends early or is no such record. What the paste pushed
// before it is for the caller to take back.
class UnreadablePropertyData : public std::runtime_error {
public:
    UnreadablePropertyData() : std::runtime_error("property data could not be read") {}
};

// One copied entry goes onto every selected row; several entries pair with the rows in tree order
// until either runs out. Runs inside the caller's transaction; throws UnreadablePropertyData.
void PasteProperties(const CompositionModelPtr& model, const QMimeData* data);
// False when the value does not convert to the row's control.
LORVEX_APP_API bool PasteStaticValue(const CompositionModelPtr& model, int sourceControl,
                                     const QVariant& value, const common::TreeItemPtr& row);
// False when the property cannot be animated or a value does not convert (key frames pasted
// before stay). Key frames on the frame grid land on it again.
LORVEX_APP_API bool PasteKeyFrames(const CompositionModelPtr& model, int sourceControl,
                                   const std::string& key, int targetControl, int ownerType,
                                   const QVariant& owner, int origin,
                                   const QList<project::KeyFrame>& keyFrames);
// The position and handle key frames of each of the mask's path points, read from stream; stops
// quietly where the data end on a point's boundary.
void PastePathPointKeyFrames(const CompositionModelPtr& model, const QVariant& mask, int origin,
                             QDataStream& stream);

} // namespace oxel::ui::composition
