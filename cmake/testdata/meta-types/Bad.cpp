/*
 * Wraps a shared pointer to a forward-declared type in a QVariant and reads one back.
 */
#include <QVariant>
#include <memory>
namespace demo { struct Thing; using ThingPtr = std::shared_ptr<Thing>; }
QVariant Make(const demo::ThingPtr& thing) {
    return QVariant::fromValue<demo::ThingPtr>(thing);
}
auto Back(const QVariant& v) { return ObjectOf<demo::Thing>(v); }
struct Pair { int value; };
// Both conditions must hold: {-2} against {-1} gives false because -1 is not above 0.
bool Less(Pair a, Pair b) { return a.value < b.value && b.value > 0; }
