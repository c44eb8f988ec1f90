/*
 * Shows the kind and the components of a PropertyValue in failed GoogleTest expectations: PrintTo
 * hands its stream to a visitor, which writes whichever kind the variant holds.
 */
#pragma once
// Shared helpers of the property tests: readable values in failure messages and exception texts.

#include "ThrownMessage.h"

#include <project/PropertyValue.h>

#include <exception>
#include <functional>
#include <ostream>
#include <string>

namespace oxel::project {

struct PropertyValuePrinter : boost::static_visitor<void> {
    std::ostream* os;
    void operator()(int v) const { *os << "int32 " << v; }
    void operator()(unsigned v) const { *os << "uint32 " << v; }
    // Streamed as unsigned char, 200 would come out as a character; the cast prints the number.
    void operator()(unsigned char v) const { *os << "uint8 " << unsigned(v); }
    void operator()(float v) const { *os << "float " << v; }
    void operator()(double v) const { *os << "double " << v; }
    void operator()(bool v) const { *os << "bool " << v; }
    void operator()(const Scale3D& v) const { *os << "Scale3D " << v.X << ", " << v.Y << ", " << v.Z; }
    void operator()(const Orientation3D& v) const {
        *os << "Orientation3D " << v.X << ", " << v.Y << ", " << v.Z;
    }
    void operator()(const KtColorRGBA_32f& v) const {
        *os << "colour " << v.R << ", " << v.G << ", " << v.B << ", " << v.A;
    }
    // Takes the kinds that have no overload of their own, the point and vector tuples, through
    // their Size and operator[].
    template <typename Tuple> void operator()(const Tuple& v) const {
        *os << "tuple";
        for (int i = 0; i < Tuple::Size; ++i)
            *os << (i ? ", " : " ") << v[i];
    }
    void operator()(const KtID& v) const { *os << "KtID " << v.ToStdString(); }
};

// GoogleTest finds this through the value's kinds and prints values as "kind components".
inline void PrintTo(const PropertyValue& value, std::ostream* os) {
    PropertyValuePrinter printer;
    // The visitor writes through this pointer, so it must be set before the visit.
    printer.os = os;
    boost::apply_visitor(printer, value);
}


} // namespace oxel::project
