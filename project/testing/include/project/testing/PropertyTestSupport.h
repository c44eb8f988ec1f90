/*
 * Turns a PropertyValue into a string of characters in two ways, by visiting the variant: a
 * readable form for failure messages and an exact byte form for comparisons. Each visitor writes
 * through a raw pointer that starts out unset, so the wrapper function has to point it at the
 * output before it applies the visitor.
 */
#pragma once
// Shared helpers of the property tests: readable values in failure messages and exception texts.

#include <project/testing/ThrownMessage.h>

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
    // Widened to a number first: a stream writes an unsigned char as a character, so 65 would come
    // out as "A".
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
    // Takes the kinds without an overload of their own; the type needs a static Size and an index
    // operator. Two elements 3 and 4 print as "tuple 3, 4".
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
    printer.os = os;
    boost::apply_visitor(printer, value);
}

// The value's kind and the bits of its components: equal only for the very same result, where
// the value equality allows for rounding.
struct ValueBitsWriter : boost::static_visitor<void> {
    std::string* out;
    // Copies the object representation, so 0.0f and -0.0f differ although they compare equal.
    // Suited to plain scalars only.
    template <typename T> void Append(const T& v) const {
        out->append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    void operator()(bool v) const { Append(v); }
    void operator()(int v) const { Append(v); }
    void operator()(unsigned v) const { Append(v); }
    void operator()(unsigned char v) const { Append(v); }
    void operator()(float v) const { Append(v); }
    void operator()(double v) const { Append(v); }
    // Written by component, so padding in the struct could never enter the result.
    void operator()(const Scale3D& v) const { Append(v.X), Append(v.Y), Append(v.Z); }
    void operator()(const Orientation3D& v) const { Append(v.X), Append(v.Y), Append(v.Z); }
    void operator()(const KtColorRGBA_32f& v) const { Append(v.R), Append(v.G), Append(v.B), Append(v.A); }
    template <typename Tuple> void operator()(const Tuple& v) const {
        for (int i = 0; i < Tuple::Size; ++i)
            Append(v[i]);
    }
    void operator()(const KtID& v) const { out->append(v.ToStdString()); }
};

inline std::string ValueBits(const PropertyValue& value) {
    // The kind's index leads, so int 1 and unsigned 1, whose bytes are the same, still give
    // different strings.
    std::string text(1, char(value.which()));
    ValueBitsWriter writer;
    writer.out = &text;
    boost::apply_visitor(writer, value);
    return text;
}

} // namespace oxel::project
