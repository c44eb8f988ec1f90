#pragma once
// How the editing models combine a requested selection with the current one while the user holds
// a modifier key. A selection map lists the selected identifiers per object type.

#include <model/CommonModel.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QList>

namespace oxel::ui::common {

// A type of its own, so that the value form's bool never converts to it.
enum class SelectionMergeMode : int { Add = 0, Toggle = 1 };
inline constexpr SelectionMergeMode kSelectionAdd = SelectionMergeMode::Add;
inline constexpr SelectionMergeMode kSelectionToggle = SelectionMergeMode::Toggle;

// Merges source into target: per type, target's identifiers keep their order and those of source
// that target lacks follow. Mode kSelectionToggle drops the identifiers that both hold from target
// instead (a type left empty goes) and answers them; other modes add and answer nothing.
LORVEX_APP_API QList<kcore::KtID> MergeSelection(CommonModel::SelectionByType& target,
                                                 const CommonModel::SelectionByType& source,
                                                 SelectionMergeMode mode);
// Whether every identifier of a is listed under the same type in b (a type of a, even with an
// empty list, must be in b).
LORVEX_APP_API bool IsSelectionSubset(const CommonModel::SelectionByType& a,
                                      const CommonModel::SelectionByType& b);

// The merge as a value: selection merged with anchor, toggling or adding.
LORVEX_APP_API CommonModel::SelectionByType MergeSelection(const CommonModel::SelectionByType& anchor,
                                                           const CommonModel::SelectionByType& selection,
                                                           bool toggle);

} // namespace oxel::ui::common
