#pragma once
// The keys of the animated properties that more than one place looks up by name: the names a
// property manager holds its values under, stored as they are in project files. Code that reads or
// edits a property names its key here so that a misspelt key fails to compile instead of finding
// nothing.

namespace oxel::project::keys {

// The transform of clips and layers; "opacity" is a mask's too.
inline constexpr char kPosition[] = "position";
inline constexpr char kAnchorPoint[] = "anchorPoint";
inline constexpr char kScale[] = "scale";
inline constexpr char kScaleLinked[] = "scaleLinked";
inline constexpr char kOrientation[] = "orientation";
inline constexpr char kRotationX[] = "rotationX";
inline constexpr char kRotationY[] = "rotationY";
inline constexpr char kRotationZ[] = "rotationZ";
inline constexpr char kOpacity[] = "opacity";

// Clips and asset layers.
inline constexpr char kSpeed[] = "speed";
inline constexpr char kAudioLevel[] = "audioLevel";

// The material of a layer in 3D space.
inline constexpr char kIlluminated[] = "illuminated";
inline constexpr char kReceiveShadows[] = "receiveShadows";
inline constexpr char kCastShadows[] = "castShadows"; // a light's too
inline constexpr char kCastShadowsIfLayerDisabled[] = "castShadowsIfLayerDisabled";
inline constexpr char kBillboardedShadows[] = "billboardedShadows";
inline constexpr char kBillboardedLights[] = "billboardedLights";
inline constexpr char kMatAmbient[] = "matAmbient";
inline constexpr char kMatDiffuse[] = "matDiffuse";
inline constexpr char kMatSpecular[] = "matSpecular";
inline constexpr char kMatShininess[] = "matShininess";
inline constexpr char kMatEmissiveColor[] = "matEmissiveColor";

// Cameras and lights.
inline constexpr char kTarget[] = "target";
inline constexpr char kZoom[] = "zoom";
inline constexpr char kFocusDistance[] = "focusDistance";
inline constexpr char kAperture[] = "aperture";
inline constexpr char kBlurDoF[] = "blurDoF";
inline constexpr char kColor[] = "color";
inline constexpr char kIntensity[] = "intensity";
inline constexpr char kFalloff[] = "falloff";
inline constexpr char kReach[] = "reach";
inline constexpr char kSpotlightAngle[] = "spotlightAngle";
inline constexpr char kSpotlightFeather[] = "spotlightFeather";
inline constexpr char kShadowOpacity[] = "shadowOpacity";
inline constexpr char kShadowDiffusion[] = "shadowDiffusion";

// Masks, their motion path and its points.
inline constexpr char kInverted[] = "inverted";
inline constexpr char kFeather[] = "feather";
inline constexpr char kFeatherMode[] = "featherMode";
inline constexpr char kExpansion[] = "expansion";
inline constexpr char kRoundness[] = "roundness";
inline constexpr char kBlendMode[] = "blendMode";
inline constexpr char kMotionPath[] = "motionPath";
inline constexpr char kLeftHandle[] = "leftHandle";
inline constexpr char kRightHandle[] = "rightHandle";

// Tracking points.
inline constexpr char kFeaturePosition[] = "featurePosition";
inline constexpr char kFeatureDimensions[] = "featureDimensions";
inline constexpr char kFeatureOffset[] = "featureOffset";
inline constexpr char kSearchPosition[] = "searchPosition";
inline constexpr char kSearchDimensions[] = "searchDimensions";

} // namespace oxel::project::keys
