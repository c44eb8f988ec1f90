// Merging a requested selection with the current one.

#include <model/SelectionMerge.h>

#include <gtest/gtest.h>

using namespace oxel::ui::common;

namespace {

using Map = CommonModel::SelectionByType;

// The in-place form changes its first argument and returns the identifiers it took out. The value
// form at the end returns the merged map instead.
TEST(SelectionMerge, AddingAndTogglingByType) {
    const kcore::KtID a = kcore::KtID::Generate();
    const kcore::KtID b = kcore::KtID::Generate();
    const kcore::KtID c = kcore::KtID::Generate();
    const Map target{{DataTypeAssetLayer, {a, b}}, {DataTypeMask, {c}}};

    Map unchanged = target;
    EXPECT_TRUE(MergeSelection(unchanged, Map(), kSelectionToggle).isEmpty());
    EXPECT_EQ(unchanged, target);

    Map toggled = target;
    QList<kcore::KtID> removed = MergeSelection(toggled, target, kSelectionToggle);
    // Toggling away the last identifier of a type must drop the type's key as well, or the map
    // would not be empty.
    EXPECT_TRUE(toggled.isEmpty());
    // Generated identifiers have no order known beforehand, so both lists are sorted to compare
    // content alone.
    std::sort(removed.begin(), removed.end());
    QList<kcore::KtID> all{a, b, c};
    std::sort(all.begin(), all.end());
    EXPECT_EQ(removed, all);

    Map added = target;
    EXPECT_TRUE(MergeSelection(added, Map{{DataTypeAssetLayer, {b, a}}}, kSelectionAdd).isEmpty());
    EXPECT_EQ(added, target);

    Map twice{{DataTypeAssetLayer, {a}}};
    // A repeated identifier in the request stays repeated, and a type not selected before gains
    // its own entry.
    MergeSelection(twice, Map{{DataTypeAssetLayer, {a, a, c}}, {DataTypeMask, {b}}}, kSelectionAdd);
    EXPECT_EQ(twice, (Map{{DataTypeAssetLayer, {a, a, c}}, {DataTypeMask, {b}}}));

    Map mixed{{DataTypeAssetLayer, {a, b}}};
    // b is on both sides, so it is removed and returned; c is new, so it joins a.
    EXPECT_EQ(MergeSelection(mixed, Map{{DataTypeAssetLayer, {b, c}}}, kSelectionToggle),
              QList<kcore::KtID>{b});
    EXPECT_EQ(mixed, (Map{{DataTypeAssetLayer, {a, c}}}));

    // The value form puts the requested identifiers first.
    EXPECT_EQ(MergeSelection(Map{{DataTypeAssetLayer, {a}}}, Map{{DataTypeAssetLayer, {c}}}, false),
              (Map{{DataTypeAssetLayer, {c, a}}}));
}

TEST(SelectionMerge, Subsets) {
    const kcore::KtID a = kcore::KtID::Generate();
    const kcore::KtID b = kcore::KtID::Generate();
    const Map both{{DataTypeAssetLayer, {a, b}}};
    EXPECT_TRUE(IsSelectionSubset(Map(), both));
    EXPECT_TRUE(IsSelectionSubset(Map{{DataTypeAssetLayer, {b}}}, both));
    EXPECT_FALSE(IsSelectionSubset(Map{{DataTypeMask, {b}}}, both));
    EXPECT_FALSE(IsSelectionSubset(both, Map{{DataTypeAssetLayer, {a}}}));
    // Types count as well as identifiers: an empty list under a type the other map lacks is still
    // no subset.
    EXPECT_FALSE(IsSelectionSubset(Map{{DataTypeMask, {}}}, both));
    EXPECT_TRUE(IsSelectionSubset(Map{{DataTypeMask, {}}}, Map{{DataTypeMask, {}}}));
}

} // namespace
