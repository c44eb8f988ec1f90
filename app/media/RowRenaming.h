#pragma once
// What every media-bin row does when its name editor finishes: the trimmed text (or, when blank,
// the editor's committed text) becomes the object's name through one SetDataCmd when it differs.

#include <media/MediaModel.h>

#include <model/DataType.h>

#include <kcore/KtID.h>

#include <QString>

namespace oxel::ui::common {
class InLineEdit;
}

namespace oxel::ui::media {

// withoutUndoStep: the object was just made, so its first name joins the step that made it; the
// name is written and announced as the command's redo would, and nothing is pushed.
void ApplyRowName(const MediaModelPtr& model, common::DataType type, const kcore::KtID& id,
                  common::DataField nameField, const common::InLineEdit& editor, const QString& currentName,
                  bool withoutUndoStep);

} // namespace oxel::ui::media
