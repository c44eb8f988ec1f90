/*
 * Holds one fixed description for each clip kind, and the public functions hand out references
 * into it. Creating a clip uses the property list, and reading one uses the keys derived from that
 * list, so the two cannot drift apart.
 */
#include "sequence/ClipKinds.h"

#include <project/PropertyKeys.h>
#include <project/PropertyValue.h>

namespace oxel::project {

namespace {
struct ClipKind {
    QString tag;
    std::vector<PropertySpec> properties;
    std::vector<const char*> keys;

    ClipKind(const QString& name, std::vector<PropertySpec> specs) : tag(name), properties(std::move(specs)) {
        // Reads the member, because the parameter specs has already been moved from.
        for (const PropertySpec& spec : properties)
            keys.push_back(spec.key);
    }
};

const ClipKind& KindOf(ObjectType kind) {
    // Built on the first call and kept until the program ends, so the returned references stay
    // valid.
    static const ClipKind visual(
        QStringLiteral("VisualObject"),
        {
            {keys::kOpacity, 100.0f, PropertyManager::Animatable, false},
            {keys::kAnchorPoint, KtPoint2_32f(0, 0), PropertyManager::Animatable, false},
            {keys::kPosition, KtPoint2_32f(0, 0), PropertyManager::Animatable, false},
            {keys::kScale, Scale3D{100.0, 100.0, 100.0}, PropertyManager::Animatable, false},
            {keys::kScaleLinked, true, PropertyManager::StaticSwitch, false},
            {keys::kRotationZ, 0.0f, PropertyManager::Animatable, false},
            {keys::kSpeed, 1.0, PropertyManager::Animatable, false},
        });
    // Literal types matter: the getters ask for a float level and a double speed, and 1.0f here
    // would make Speed throw.
    static const ClipKind audio(QStringLiteral("AudioObject"),
                                {
                                    {keys::kAudioLevel, 0.0f, PropertyManager::Animatable, false},
                                    {keys::kSpeed, 1.0, PropertyManager::Animatable, false},
                                });
    // Any kind other than audio is treated as visual.
    return kind == ObjectType_Audio ? audio : visual;
}
} // namespace

const QString& ClipTag(ObjectType kind) {
    return KindOf(kind).tag;
}

const std::vector<PropertySpec>& ClipProperties(ObjectType kind) {
    return KindOf(kind).properties;
}

const std::vector<const char*>& ClipPropertyKeys(ObjectType kind) {
    return KindOf(kind).keys;
}

} // namespace oxel::project
