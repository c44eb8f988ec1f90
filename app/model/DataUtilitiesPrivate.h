#pragma once
// What the sources of DataUtilities share: taking a coded object out of its QVariant, and the
// translation of their texts.

#include <model/DataType.h>
#include <model/LayerMetaTypes.h>

#include <QCoreApplication>
#include <QString>
#include <QVariant>

#include <memory>
#include <stdexcept>
#include <type_traits>

namespace oxel::ui::common::DataUtilities::detail {

[[noreturn]] inline void Fail(const char* message) {
    throw std::invalid_argument(message);
}

// The live object of class T that the QVariant holds; anything else (another type, an empty
// pointer) is refused before anything is touched.
template <typename T> std::shared_ptr<T> ObjectOf(const QVariant& object) {
    if (object.metaType() != QMetaType::fromType<std::shared_ptr<T>>())
        Fail("Invalid object");
    std::shared_ptr<T> pointer = object.value<std::shared_ptr<T>>();
    if (!pointer)
        Fail("Invalid object");
    return pointer;
}

// The layer of a layer code (1500 to 1506), which must be a layer of that kind.
inline project::LayerPtr LayerOf(DataType type, const QVariant& object) {
    project::LayerPtr layer = ObjectOf<project::AbstractLayer>(object);
    if (static_cast<std::int32_t>(layer->Type()) != type - DataTypeAssetLayer)
        Fail("Invalid object");
    return layer;
}

// The new value as T. Numbers and texts convert as QVariant converts them; enumerations also take
// a whole number; colours and identifiers must be of their own type. Anything else is refused.
template <typename T> T FromVariant(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<T>())
        return value.value<T>();
    if constexpr (std::is_enum_v<T>) {
        bool ok = false;
        const int number = value.toInt(&ok);
        if (!ok)
            Fail("Invalid value");
        return static_cast<T>(number);
    } else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, QString>) {
        QVariant converted = value;
        if (!value.isValid() || !converted.convert(QMetaType::fromType<T>()))
            Fail("Invalid value");
        return converted.value<T>();
    } else {
        Fail("Invalid value");
    }
}

// Texts of the undo history and the value displays.
inline QString Translate(const char* text) {
    return QCoreApplication::translate("DataUtilities", text);
}

} // namespace oxel::ui::common::DataUtilities::detail
