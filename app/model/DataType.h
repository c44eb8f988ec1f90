#pragma once
// The codes by which the user interface names the kinds of project object (DataType) and their
// plain fields (DataField) in notifications, messages, tree rows and undo commands. Values come
// from files, messages and other programs' records, so both have a fixed 32-bit underlying type;
// 1000 means none in both. The two are separate code spaces whose numbers overlap.

#include <QHashFunctions>
#include <QMetaType>

#include <cstdint>
#include <initializer_list>

namespace oxel::ui::common {

enum DataType : std::int32_t {
    // The root row of a tree; the composite shot itself, and the subject of selection changes
    // that name no particular object.
    DataTypeNone = 1000,

    DataTypeProject = 1100,

    DataTypeSequence = 1200,
    DataTypeVideoTrack = 1201,
    DataTypeAudioTrack = 1202,
    DataTypeVisualObject = 1203,
    DataTypeAudioObject = 1204,
    DataTypeTransition = 1205,

    DataTypeBinFolder = 1400,
    DataTypeMediaAsset = 1401,
    DataTypeImageAsset = 1402,
    DataTypeSolidAsset = 1403,
    DataTypeCompositionAsset = 1404,

    // A layer's code is 1500 plus its layer type.
    DataTypeAssetLayer = 1500,
    DataType3DEffectLayer = 1501,
    DataTypeCameraLayer = 1502,
    DataTypeLightLayer = 1503,
    DataTypeGradeLayer = 1504,
    DataTypePointLayer = 1505,
    DataTypeTextLayer = 1506,

    DataTypeMask = 1600,
    DataTypeMotionPath = 1601,
    DataTypePathPoint = 1602,
    DataTypeEffect3D = 1603,

    DataTypeEmitterSystem = 1700,
    DataTypeEmitterShape = 1701,
    DataTypeDirectionStrategy = 1702,
    DataTypeParticleSystem = 1703,
    DataTypeParticleSystemLifeTime = 1704, // a particle system shown as its life-time row
    DataTypeDeflector = 1705,
    DataTypeForce = 1706,
    DataTypeFreeParticleSystem = 1707, // a particle system of a free (mobile) emitter
    DataTypeParticleTexture = 1708,
    DataTypeParticleTextureList = 1709, // the texture list of a particle effect

    DataTypeDeflectorCollider = 1800,
    DataTypeForceCollider = 1801,
    DataTypeForceStrategy = 1802,

    DataTypeVisualEffect = 1900,
    DataTypeAudioEffect = 1901,

    // Tree rows that stand for no single project object.
    DataTypeLayerPropertiesGroup = 2101,
    DataTypePropertyGroup = 2102,
    DataTypeMasksGroup = 2103,
    DataTypeEffectsGroup = 2104,
    DataTypeEmittersGroup = 2105,
    DataTypeDeflectorsGroup = 2106,
    DataTypeForcesGroup = 2107,
    DataTypeParticleSystemsGroup = 2108,
    DataTypeMobileEmittersGroup = 2109,
    DataTypeFieldRow = 2110, // made by the group-row factory; edits a field of its object
    DataTypePropertyRow = 2111,
    DataTypeControlLine = 2112, // a separator line between rows

    DataTypeMediaPanelState = 2203,   // its fields are metadata keys or preview requests
    DataTypeEffectsPanelState = 2205, // its fields are metadata keys

    DataTypeKeyFrame = 2300,
    DataTypeCompositionModel = 2301, // the user-interface model of a composite shot

    DataTypeViewerRenderState = 2204, // a viewer's render state; its field says what changed
    DataTypePendingKeyEvent = 2206,   // the key press the text panel left in the composite shot's model

    DataTypeTracker = 2400,
    DataTypeTrackingPoint = 2401,
    DataTypeTracksGroup = 2402,
};

enum DataField : std::int32_t {
    // An insertion or removal, or the static value of a property.
    DataFieldNone = 1000,

    DataFieldProjectColorBitDepth = 1101,

    DataFieldSequenceName = 1200,
    DataFieldSequenceInPoint = 1201,
    DataFieldSequenceOutPoint = 1202,
    DataFieldSequenceCti = 1203,
    DataFieldSequenceFrameRate = 1204,
    DataFieldSequenceLength = 1205,
    DataFieldSequenceWidth = 1206,
    DataFieldSequenceHeight = 1207,
    DataFieldSequencePixelAspectRatio = 1208,
    DataFieldSequenceAudioSampleRate = 1209,
    DataFieldSequenceTimeFormat = 1210,
    DataFieldSequenceSnapMode = 1211,
    DataFieldSequencePreviewSize = 1212,
    DataFieldSequencePreviewMode = 1213,

    DataFieldVideoTrackName = 1900,
    DataFieldVideoTrackVisible = 1901,
    DataFieldVideoTrackIndex = 1902,
    DataFieldAudioTrackName = 2000,
    DataFieldAudioTrackMuted = 2001,
    DataFieldAudioTrackIndex = 2002,

    DataFieldVisualObjectName = 2100,
    DataFieldVisualObjectStart = 2101,
    DataFieldVisualObjectEnd = 2102,
    DataFieldVisualObjectInstanceStart = 2103,
    DataFieldVisualObjectLink = 2104,
    DataFieldVisualObjectTrack = 2105,
    DataFieldAudioObjectName = 2200,
    DataFieldAudioObjectStart = 2201,
    DataFieldAudioObjectEnd = 2202,
    DataFieldAudioObjectInstanceStart = 2203,
    DataFieldAudioObjectLink = 2204,
    DataFieldAudioObjectTrack = 2205,

    DataFieldTransitionLength = 2300,
    DataFieldTransitionRelativeStart = 2301,
    DataFieldTransitionAttachment = 2302, // the clips the transition joins
    DataFieldFolderParent = 2400,
    DataFieldFolderName = 2401,
    DataFieldAssetFolder = 2500,
    DataFieldAssetReloaded = 2501, // the asset's file was relinked or read again
    DataFieldAsset = 2502,         // some field of an asset that the layers showing it pass on

    // The viewer's display menus and render state (with type 2204, or the timeline's own type).
    DataFieldViewerLayout = 1705,         // layout chosen or reset
    DataFieldViewerAlignment = 1706,      // alignment changed
    DataFieldViewerChannel = 1707,        // channel display changed
    DataFieldViewerRenderSwitches = 1708, // lights, shadows, motion blur or depth of field switched
    DataFieldViewerOptions = 1709,        // floor plane, background colour or motion-tracking paths
    DataFieldViewerActivePane = 1710,
    DataFieldViewerRenderQuality = 1711,

    DataFieldPendingKeyPress = 1800, // with type 2206: the model holds a key press for the viewer

    DataFieldCompositionName = 2600,
    DataFieldCompositionDuration = 2601,
    DataFieldCompositionWidth = 2602,
    DataFieldCompositionHeight = 2603,
    DataFieldCompositionFrameRate = 2604,
    DataFieldCompositionPixelAspectRatio = 2605,
    DataFieldCompositionAudioSampleRate = 2606, // posted without a value: read the settings
    DataFieldCompositionInPoint = 2607,
    DataFieldCompositionOutPoint = 2608,
    DataFieldCompositionCti = 2609,
    DataFieldCompositionFogEnabled = 2610,
    DataFieldCompositionFogNear = 2611,
    DataFieldCompositionFogFar = 2612,
    DataFieldCompositionFogDensity = 2613,
    DataFieldCompositionFogFalloff = 2614,
    DataFieldCompositionMotionBlur = 2615,
    DataFieldCompositionShutterAngle = 2616,
    DataFieldCompositionShutterPhase = 2617,
    DataFieldCompositionTimeFormat = 2618,
    DataFieldCompositionSnapMode = 2619,
    DataFieldCompositionFogColor = 2620,

    DataFieldPlaneName = 2700,
    DataFieldPlaneColor = 2701,
    DataFieldPlaneWidth = 2702,
    DataFieldPlaneHeight = 2703,
    DataFieldPlanePixelAspectRatio = 2704,

    DataFieldMediaName = 2800,
    DataFieldMediaFrameRate = 2801,
    DataFieldMediaPixelAspectRatio = 2802,
    DataFieldMediaFrameRateOverridden = 2803,
    DataFieldMediaPixelAspectRatioOverridden = 2804,
    DataFieldMediaTrimmerIn = 2805,
    DataFieldMediaTrimmerOut = 2806,

    DataFieldImageName = 2900,
    DataFieldImagePixelAspectRatio = 2901,
    DataFieldImageNonSquarePixels = 2902,

    DataFieldLayerName = 3000,
    DataFieldLayerVisible = 3001,
    DataFieldLayerMuted = 3002,
    DataFieldLayerLocked = 3003,
    DataFieldLayerParent = 3004,
    DataFieldLayerStart = 3005,
    DataFieldLayerEnd = 3006,
    DataFieldLayerDimensions = 3007,
    DataFieldLayerMotionBlur = 3008,
    DataFieldLayerBlendMode = 3009,
    DataFieldLayerIndex = 3010,
    DataFieldAssetLayerPromoteLights = 3100,
    DataFieldAssetLayerAlignment = 3101,
    DataFieldAssetLayerAssetStart = 3102,
    DataFieldCameraAlignment = 3200,
    DataFieldCameraDepthOfField = 3201,
    DataFieldCameraNearClip = 3202,
    DataFieldCameraFarClip = 3203,
    DataFieldLightAlignment = 3300,
    DataFieldLightType = 3301,
    DataFieldTextEditing = 3400, // the text, the caret, the selection or the editing mode of a text layer
    DataFieldTextMinX = 3401,
    DataFieldTextMaxX = 3402,
    DataFieldTextMinY = 3403,
    DataFieldTextMaxY = 3404,

    DataFieldMaskName = 3500,
    DataFieldMaskVisible = 3501,
    DataFieldMaskIndex = 3502,
    DataFieldPathClosed = 3600,
    DataFieldPathPointLinear = 3700,
    DataFieldPathPointLocked = 3701,

    DataFieldEffectName = 3800,
    DataFieldEffectEnabled = 3801,
    DataFieldEffectIndex = 3802,

    DataFieldKeyFrameTime = 4000,
    DataFieldKeyFrameData = 4001,
    DataFieldKeyFrameIncoming = 4002,
    DataFieldKeyFrameOutgoing = 4003,
    DataFieldKeyFrameType = 4004,

    DataFieldEmitterSystemName = 4100,
    DataFieldEmitterShapeType = 4101,
    DataFieldDirectionStrategyType = 4102,
    DataFieldEmitterSystemIndex = 4103,
    DataFieldDeflectorName = 4200,
    DataFieldDeflectorColliderType = 4201,
    DataFieldDeflectorIndex = 4202,
    DataFieldForceName = 4300,
    DataFieldForceColliderType = 4301,
    DataFieldForceStrategyType = 4302,
    DataFieldForceIndex = 4303,
    DataFieldParticleSystemName = 4400,
    DataFieldParticleTextureCount = 4401,
    DataFieldParticleColorType = 4402,
    DataFieldParticleAlphaType = 4403,
    DataFieldParticleColorMix = 4404,
    DataFieldParticleAlphaMix = 4405,
    DataFieldParticleColorLoops = 4406,
    DataFieldParticleAlphaLoops = 4407,
    DataFieldParticleColorUseKey = 4408,
    DataFieldParticleAlphaUseKey = 4409,
    DataFieldParticleSystemIndex = 4410,

    DataFieldSequenceToolMode = 4500, // held by the sequence's user-interface model only

    DataFieldFolderExpanded = 4800,

    DataFieldToolMode = 5013,
    DataFieldIgnored = 5300,
    // The viewer's transport: starting (background decoding holds), started, stopped.
    DataFieldPlaybackStarting = 5510,
    DataFieldPlaybackStarted = 5511,
    DataFieldPlaybackStopped = 5512,
    DataFieldSequenceViewerCti = 5550, // the current time set by the sequence viewer during playback
    DataFieldViewerCti = 5551,         // the current time set by the composition viewer during playback
    DataFieldRowExpanded = 5600,
    DataFieldRowVisible = 5601,
    DataFieldRowName = 5602,
    DataFieldRowControlMode = 5603,
    DataFieldRowModified = 5604, // a row's animated or reset state
    DataFieldPluginUIValue = 6000,
    DataFieldPluginUIStoredValue = 6001,
    DataFieldPluginUIAnnounce = 6002,

    DataFieldTrackerName = 7000,
    DataFieldTrackerType = 7001,
    DataFieldTrackerMethod = 7002,
    DataFieldTrackerPurpose = 7003,
    DataFieldTrackerDestination = 7004,
    DataFieldTrackerTransformation = 7005,
    DataFieldTrackingPointVisible = 8000,

    // The media panel's state (type 2203): two preview requests, then the project metadata keys
    // that hold the panel's modes.
    DataFieldMediaPanelPreviewAsset = 1600,
    DataFieldMediaPanelClearPreview = 1602,
    DataFieldMediaPanelViewMode = 4600,
    DataFieldMediaPanelArrangeMode = 4601,
    DataFieldMediaPanelGroupMode = 4602,
    DataFieldMediaPanelSortOrder = 4603,
    DataFieldMediaPanelSearching = 4604,

    // The effects panel's state (type 2205): project metadata keys.
    DataFieldEffectsPanelSortOrder = 5400,
    DataFieldEffectsPanelShow = 5401,
};

// The tools of the sequence timeline.
enum SequenceToolMode : std::int32_t {
    SequenceToolSelection = 1000,
    SequenceToolHand = 1001,
    SequenceToolSlice = 1002,
};

// The tools of the composite shot's timeline.
enum CompositionToolMode : std::int32_t {
    CompositionToolSelection = 1000,
    CompositionToolHand = 1001,
    CompositionToolSlice = 1002,
};

// Flags of a sequence selection record's options (its payload).
enum SelectionOptions : std::int32_t {
    SelectionOptionPress = 1,       // a mouse press on an item
    SelectionOptionArea = 2,        // a rubber-band selection
    SelectionOptionRelease = 4,     // a release that selects the pressed item again
    SelectionOptionWithPartner = 8, // the press took the item's linked partner too
};

// One code or an inclusive run of codes, for the named sets below and beside their users.
struct CodeRange {
    constexpr CodeRange(std::int32_t code) : first(code), last(code) {}
    constexpr CodeRange(std::int32_t from, std::int32_t to) : first(from), last(to) {}
    std::int32_t first;
    std::int32_t last;
};

// Whether code lies in one of the ranges: a switch or range test over codes is written as a
// named set of this, so that the set says what the codes have in common.
constexpr bool CodeIn(std::int32_t code, std::initializer_list<CodeRange> set) {
    for (const CodeRange& range : set)
        if (code >= range.first && code <= range.last)
            return true;
    return false;
}

// The seven layer kinds, 1500 plus the layer type.
constexpr bool IsLayerType(std::int32_t type) {
    return CodeIn(type, {{DataTypeAssetLayer, DataTypeTextLayer}});
}

// The four kinds of asset, in asset-type order.
constexpr bool IsAssetType(std::int32_t type) {
    return CodeIn(type, {{DataTypeMediaAsset, DataTypeCompositionAsset}});
}

// The container rows of a property tree below an object: masks, effects, emitters, deflectors,
// forces, particle systems and mobile emitters.
constexpr bool IsContainerRowType(std::int32_t type) {
    return CodeIn(type, {{DataTypeMasksGroup, DataTypeMobileEmittersGroup}});
}

// The two colliders and the force strategy.
constexpr bool IsColliderPartType(std::int32_t type) {
    return CodeIn(type, {{DataTypeDeflectorCollider, DataTypeForceStrategy}});
}

inline size_t qHash(DataType key, size_t seed = 0) noexcept {
    return ::qHash(static_cast<std::int32_t>(key), seed);
}

inline size_t qHash(DataField key, size_t seed = 0) noexcept {
    return ::qHash(static_cast<std::int32_t>(key), seed);
}

} // namespace oxel::ui::common

Q_DECLARE_METATYPE(oxel::ui::common::DataType)
