#pragma once
// Property groups of the composite shot as constant data. A group's rows are a table of records
// (property key or data field, label, control, range, decimals, suffix, row flags, the variants of
// the object they are made for, choice entries), and one routine appends the rows of a table to a
// group row. Labels and choice texts stay source texts in the tables; the routine translates them
// with the translation function of the factory that owns the table, so a translation file
// addresses each label under that factory's class name.

#include <model/DataType.h>
#include <model/TreeItem.h>

#include <kcore/KtID.h>

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <span>

namespace oxel::ui::composition {

using common::TreeItem;
using common::TreeItemPtr;

// Row flags of the tables.
constexpr std::uint32_t kTimelineTreeOnly = TreeItem::ShownInListTree;
constexpr std::uint32_t kLayerTreeOnly = TreeItem::ShownInControlsTree;
constexpr std::uint32_t kBothTrees = TreeItem::ShownInListTree | TreeItem::ShownInControlsTree;
constexpr std::uint32_t kAnimatable = kBothTrees | TreeItem::CanKeyFrame;

// A factory's translation function: source text and disambiguation (always none here).
using TranslateFunction = QString (*)(const char* source, const char* disambiguation, int n);

struct RowChoice {
    const char* text;
    std::int32_t value;
};

// The variants of an object a row is made for: bit i for variant i. What a variant is belongs to
// the builder (a layer kind, a shape type, a strategy type).
constexpr std::uint32_t Variants(std::initializer_list<int> variants) {
    std::uint32_t mask = 0;
    for (int v : variants)
        mask |= 1u << v;
    return mask;
}

struct RowSpec {
    const char* key = nullptr; // nullptr: a data row editing field
    std::int32_t field = common::DataFieldNone;
    const char* label = "";
    TreeItem::Control control = TreeItem::ControlNone;
    bool ranged = false; // whether the row carries factory data with a range
    double minimum = 0.0;
    double maximum = 0.0;
    int decimals = 1;
    const char* suffix = "";
    std::uint32_t flags = kBothTrees;
    std::uint32_t variants = 0; // 0: every variant
    std::span<const RowChoice> choices;
    int controlMode = 0; // 0: the mode the row maker gives

    constexpr RowSpec For(std::uint32_t mask) const {
        RowSpec copy = *this;
        copy.variants = mask;
        return copy;
    }
    constexpr RowSpec Mode(int mode) const {
        RowSpec copy = *this;
        copy.controlMode = mode;
        return copy;
    }
    constexpr bool IsMadeFor(int variant) const {
        return variants == 0 || (variant >= 0 && variant < 32 && (variants & (1u << variant)) != 0);
    }
};

// A property row without factory data.
constexpr RowSpec Property(const char* key, const char* label, TreeItem::Control control,
                           std::uint32_t flags) {
    RowSpec row;
    row.key = key;
    row.label = label;
    row.control = control;
    row.flags = flags;
    return row;
}

// A number, point, vector or angle row with its range (and, for numbers, decimals and suffix).
constexpr RowSpec Ranged(const char* key, const char* label, TreeItem::Control control, double minimum,
                         double maximum, int decimals, const char* suffix, std::uint32_t flags) {
    RowSpec row = Property(key, label, control, flags);
    row.ranged = true;
    row.minimum = minimum;
    row.maximum = maximum;
    row.decimals = decimals;
    row.suffix = suffix;
    return row;
}

// An angle row bounded to a range; the turns field shows only for ranges beyond one revolution.
constexpr RowSpec Angle(const char* key, const char* label, double minimum, double maximum,
                        std::uint32_t flags) {
    return Ranged(key, label, TreeItem::ControlAngle, minimum, maximum, 0, "", flags);
}

constexpr RowSpec Choice(const char* key, const char* label, std::span<const RowChoice> choices,
                         std::uint32_t flags) {
    RowSpec row = Property(key, label, TreeItem::ControlChoice, flags);
    row.choices = choices;
    return row;
}

// A data row: edits one data field of its owner rather than a property.
constexpr RowSpec Field(std::int32_t field, const char* label, TreeItem::Control control,
                        std::uint32_t flags) {
    RowSpec row;
    row.field = field;
    row.label = label;
    row.control = control;
    row.flags = flags;
    return row;
}

constexpr RowSpec ChoiceField(std::int32_t field, const char* label, std::span<const RowChoice> choices,
                              std::uint32_t flags) {
    RowSpec row = Field(field, label, TreeItem::ControlChoice, flags);
    row.choices = choices;
    return row;
}

// The factory data the row's control is configured from; an empty variant for rows without.
QVariant RowFactoryData(const RowSpec& row, TranslateFunction tr);

// One row made from its record, owned by owner, with a fresh identifier.
TreeItemPtr MakeRow(const RowSpec& row, const kcore::KtID& owner, TranslateFunction tr);

// Appends the rows of table made for variant to group, each owned by owner.
void AppendRows(const TreeItemPtr& group, const kcore::KtID& owner, std::span<const RowSpec> table,
                TranslateFunction tr, int variant = -1);

// A label-only group row with a fresh identifier, owned by owner.
TreeItemPtr MakeGroup(common::DataType type, const char* label, const kcore::KtID& owner,
                      TranslateFunction tr, std::uint32_t flags = kBothTrees);

// A group row with its rows appended.
TreeItemPtr MakeGroup(common::DataType type, const char* label, const kcore::KtID& owner,
                      std::span<const RowSpec> table, TranslateFunction tr, int variant = -1);

} // namespace oxel::ui::composition
