#pragma once
// The codes by which the user interface names the kinds of project object (DataType) and their
// plain fields (DataField) in notifications, messages and undo commands. Values come from files,
// messages and other programs' records, so both have a fixed 32-bit underlying type; 1000 means
// none in both.

#include <QHashFunctions>
#include <QMetaType>

#include <cstdint>

namespace oxel::ui::common {

enum DataType : std::int32_t {
    DataTypeNone = 1000,
};

enum DataField : std::int32_t {
    DataFieldNone = 1000,
};

inline size_t qHash(DataType key, size_t seed = 0) noexcept {
    return ::qHash(static_cast<std::int32_t>(key), seed);
}

inline size_t qHash(DataField key, size_t seed = 0) noexcept {
    return ::qHash(static_cast<std::int32_t>(key), seed);
}

} // namespace oxel::ui::common

Q_DECLARE_METATYPE(oxel::ui::common::DataType)
