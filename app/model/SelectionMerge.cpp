/*
 * Combines maps of selected identifiers type by type, and tests whether one map lies within
 * another. The form with a mode changes its target in place; the form with a bool copies selection
 * and runs the same merge on the copy. Types that only the target holds stay untouched.
 */
#include <model/SelectionMerge.h>

namespace oxel::ui::common {

QList<kcore::KtID> MergeSelection(CommonModel::SelectionByType& target,
                                  const CommonModel::SelectionByType& source, SelectionMergeMode mode) {
    QList<kcore::KtID> removed;
    for (auto it = source.constBegin(); it != source.constEnd(); ++it) {
        const QList<kcore::KtID> current = target.value(it.key());
        QList<kcore::KtID> result = current;
        QList<kcore::KtID> incoming = it.value();
        // Shared identifiers leave incoming in either mode, so the append below adds only new
        // ones. With 1, 2, 3 in target and 3, 4 in source, adding gives 1, 2, 3, 4; toggling gives
        // 1, 2, 4 and answers 3.
        for (const kcore::KtID& id : current) {
            if (!incoming.removeOne(id))
                continue;
            if (mode == kSelectionToggle) {
                result.removeOne(id);
                removed.append(id);
            }
        }
        result.append(incoming);
        if (result.isEmpty())
            target.remove(it.key());
        else
            target.insert(it.key(), result);
    }
    return removed;
}

bool IsSelectionSubset(const CommonModel::SelectionByType& a, const CommonModel::SelectionByType& b) {
    for (auto it = a.constBegin(); it != a.constEnd(); ++it) {
        const auto other = b.constFind(it.key());
        if (other == b.constEnd())
            return false;
        for (const kcore::KtID& id : it.value())
            if (!other->contains(id))
                return false;
    }
    return true;
}

CommonModel::SelectionByType MergeSelection(const CommonModel::SelectionByType& anchor,
                                            const CommonModel::SelectionByType& selection, bool toggle) {
    CommonModel::SelectionByType result = selection;
    MergeSelection(result, anchor, toggle ? kSelectionToggle : kSelectionAdd);
    return result;
}

} // namespace oxel::ui::common
