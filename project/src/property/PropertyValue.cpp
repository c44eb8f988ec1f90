/*
 * Compares the composite property values and turns a PropertyValue, a boost variant, into an XML
 * element and back. On writing, the index of the held alternative picks the element's tag, and a
 * visitor fills in the content: plain values become text, composite ones become attributes. On
 * reading, the tag is looked up in the same table and its position selects the parser. Both
 * directions therefore depend on kTags, the variant's alternatives and the Kind constants sharing
 * one order.
 */
#include <project/PropertyValue.h>
#include <project/PropertyValueXml.h>
#include <project/XmlHelpers.h>

#include <cmath>
#include <initializer_list>

namespace oxel::project {

namespace {
// The allowance grows with the smaller magnitude and does not fall below 1e-12. At 100 it is about
// 1.01e-10, so 100 and 100.00000000005 are equal while 100 and 100.001 are not. A NaN on either
// side compares unequal.
bool NearlyEqualDouble(double a, double b) {
    return std::fabs(a - b) <= 1e-12 * std::fmin(std::fabs(a) + 1.0, std::fabs(b) + 1.0);
}
} // namespace

bool operator==(const Scale3D& a, const Scale3D& b) {
    return NearlyEqualDouble(a.X, b.X) && NearlyEqualDouble(a.Y, b.Y) && NearlyEqualDouble(a.Z, b.Z);
}

// Borrows the comparison of KtVector3_32f, so orientations follow that type's rule and not the
// tolerance used for scales.
bool operator==(const Orientation3D& a, const Orientation3D& b) {
    return KtVector3_32f(a.X, a.Y, a.Z) == KtVector3_32f(b.X, b.Y, b.Z);
}

} // namespace oxel::project

namespace oxel::project::xml {

namespace {
// The position in this table is the kind: "float" sits at 3, which has to be both which() of a
// held float and KindFloat. A new kind goes into the variant, the constants and this table at the
// same place. Renaming a tag makes elements saved under the old one unknown to the reader.
const char* const kTags[] = {"int32_t",      "uint32_t",      "uint8_t",       "float",     "double",
                             "bool",         "Scale3D",       "Orientation3D", "OxelColor", "KtPoint2_32f",
                             "KtPoint3_32f", "KtVector2_32f", "KtVector3_32f", "KtID"};
// Taken from the table so that it follows additions. The reader also uses it as the "no such tag"
// result of its search.
constexpr int kKindCount = static_cast<int>(sizeof kTags / sizeof kTags[0]);

void SetFloatAttribute(QDomElement& element, const char* name, float value) {
    element.setAttribute(QString::fromLatin1(name), FormatFloat(value));
}

// Presence of every attribute is tested before any is read, so a failure assigns nothing.
void CheckAttributes(const QDomElement& element, std::initializer_list<const char*> names) {
    for (const char* name : names)
        CheckAttribute(element, QString::fromLatin1(name));
}

float FloatAttribute(const QDomElement& element, const char* name) {
    return ParseFloat(element.attribute(QString::fromLatin1(name)));
}

// Fills the element for whichever alternative the variant holds; boost picks the overload by type.
// It keeps references to the document and the element, so both must outlive the visit.
class ValueWriter : public boost::static_visitor<void> {
public:
    ValueWriter(QDomDocument& doc, QDomElement& element) : doc_(doc), element_(element) {}

    void operator()(int v) const { Text(QString::number(v)); }
    void operator()(unsigned int v) const { Text(QString::number(v)); }
    // Widened to unsigned, so the value is written as digits: 200 gives the text "200".
    void operator()(unsigned char v) const { Text(QString::number(static_cast<unsigned>(v))); }
    void operator()(float v) const { Text(FormatFloat(v)); }
    void operator()(double v) const { Text(FormatDouble(v)); }
    void operator()(bool v) const { Text(v ? QStringLiteral("1") : QStringLiteral("0")); }
    void operator()(const Scale3D& v) const {
        element_.setAttribute(QStringLiteral("X"), FormatDouble(v.X));
        element_.setAttribute(QStringLiteral("Y"), FormatDouble(v.Y));
        element_.setAttribute(QStringLiteral("Z"), FormatDouble(v.Z));
    }
    void operator()(const Orientation3D& v) const {
        SetFloatAttribute(element_, "X", v.X);
        SetFloatAttribute(element_, "Y", v.Y);
        SetFloatAttribute(element_, "Z", v.Z);
    }
    void operator()(const KtColorRGBA_32f& v) const {
        SetFloatAttribute(element_, "R", v.R);
        SetFloatAttribute(element_, "G", v.G);
        SetFloatAttribute(element_, "B", v.B);
        SetFloatAttribute(element_, "A", v.A);
    }
    // Points and vectors are written with the same attributes; the element's tag alone tells them
    // apart.
    template <int N, typename T> void operator()(const kcore::matl::KtPoint<N, T>& v) const { Components(v); }
    template <int N, typename T> void operator()(const kcore::matl::KtVector<N, T>& v) const {
        Components(v);
    }
    void operator()(const KtID& v) const { Text(QString::fromStdString(v.ToStdString())); }

private:
    void Text(const QString& text) const { element_.appendChild(doc_.createTextNode(text)); }
    template <typename Tuple> void Components(const Tuple& v) const {
        SetFloatAttribute(element_, "X", v.x);
        SetFloatAttribute(element_, "Y", v.y);
        // The test is made at compile time because a two-component type need not have a member z
        // at all.
        if constexpr (Tuple::Size == 3)
            SetFloatAttribute(element_, "Z", v.z);
    }

    QDomDocument& doc_;
    QDomElement& element_;
};

// Counterpart of ValueWriter::Components. The same Size test decides whether Z is demanded, so a
// two-component element is accepted without it.
template <typename Tuple> Tuple ReadComponents(const QDomElement& element) {
    if constexpr (Tuple::Size == 3) {
        CheckAttributes(element, {"X", "Y", "Z"});
        return Tuple(FloatAttribute(element, "X"), FloatAttribute(element, "Y"),
                     FloatAttribute(element, "Z"));
    } else {
        CheckAttributes(element, {"X", "Y"});
        return Tuple(FloatAttribute(element, "X"), FloatAttribute(element, "Y"));
    }
}
} // namespace

// An index outside the table gives a null string instead of reading past its end.
QString PropertyValueTag(int kindIndex) {
    return kindIndex >= 0 && kindIndex < kKindCount ? QString::fromLatin1(kTags[kindIndex]) : QString();
}

void AppendPropertyValueElement(QDomDocument& doc, QDomNode& parent, const PropertyValue& value) {
    // QDomElement is a handle to a shared node, so what the visitor adds after the element has
    // been appended still lands in the parent's tree.
    QDomElement element = doc.createElement(PropertyValueTag(value.which()));
    parent.appendChild(element);
    boost::apply_visitor(ValueWriter(doc, element), value);
}

// Reads the first child element of the container and ignores later ones. Without a child element
// the value stays as it was, so a caller can set a default beforehand.
void ReadPropertyValueElement(const QDomElement& container, PropertyValue& value) {
    const QDomElement element = container.firstChildElement();
    if (element.isNull())
        return;
    const QString tag = element.tagName();
    int kind = 0;
    // Stops at the matching position or at kKindCount: "double" ends at 4, and a tag outside the
    // table ends at 14, which falls to the default case.
    while (kind < kKindCount && tag != QLatin1String(kTags[kind]))
        ++kind;

    switch (kind) {
    case KindInt32:
        value = ParseInt(element.text());
        break;
    case KindUInt32:
        value = ParseUInt(element.text());
        break;
    case KindUInt8:
        // Keeps the low byte, so 300 becomes 44. The cast selects the alternative: without it the
        // masked result is an unsigned int, and the variant would change its kind.
        value = static_cast<unsigned char>(ParseUInt(element.text()) & 0xFFu);
        break;
    case KindFloat:
        value = ParseFloat(element.text());
        break;
    case KindDouble:
        value = ParseDouble(element.text());
        break;
    case KindBool:
        value = ParseBool(element);
        break;
    case KindScale3D: {
        // Read in double: the writer keeps 17 digits so that a scale survives a save exactly.
        CheckAttributes(element, {"X", "Y", "Z"});
        value = Scale3D{ParseDouble(element.attribute(QStringLiteral("X"))),
                        ParseDouble(element.attribute(QStringLiteral("Y"))),
                        ParseDouble(element.attribute(QStringLiteral("Z")))};
        break;
    }
    case KindOrientation3D: {
        CheckAttributes(element, {"X", "Y", "Z"});
        value = Orientation3D{FloatAttribute(element, "X"), FloatAttribute(element, "Y"),
                              FloatAttribute(element, "Z")};
        break;
    }
    case KindColor: {
        CheckAttributes(element, {"R", "G", "B", "A"});
        value = KtColorRGBA_32f{FloatAttribute(element, "R"), FloatAttribute(element, "G"),
                                FloatAttribute(element, "B"), FloatAttribute(element, "A")};
        break;
    }
    case KindPoint2:
        value = ReadComponents<KtPoint2_32f>(element);
        break;
    case KindPoint3:
        value = ReadComponents<KtPoint3_32f>(element);
        break;
    case KindVector2:
        value = ReadComponents<KtVector2_32f>(element);
        break;
    case KindVector3:
        value = ReadComponents<KtVector3_32f>(element);
        break;
    case KindID:
        value = ParseID(element.text(), element);
        break;
    default:
        break; // an unknown tag leaves the value as it was
    }
}

// Written in plain decimal, the same form the visitor uses for unsigned values.
void AppendUIntElement(QDomDocument& doc, QDomNode& parent, const QString& name, unsigned int value) {
    AppendTextElement(doc, parent, name, QString::number(value));
}

} // namespace oxel::project::xml
