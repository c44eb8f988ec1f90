#include <QVariant>
// A value<demo::ThingPtr>() here is no use, nor is "qvariant_cast<demo::ThingPtr>" in a text.
const char* text = "qvariant_cast<demo::ThingPtr>(v)";
