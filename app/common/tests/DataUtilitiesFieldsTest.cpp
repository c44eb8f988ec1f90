// Plain fields of coded objects: every row of the field tables read and written with its undo
// text, the read-only and missing fields, refused values, media overrides and the texture counts
// of particle objects.

#include "DataTestObjects.h"

#include <model/DataFields.h>
#include <model/SettingsMetaTypes.h>
#include <model/ValueMetaTypes.h>

#include <project/MediaAsset.h>
#include <project/MediaManager.h>
#include <project/MediaVideoStream.h>
#include <pyrel/PyrelTexture.h>
#include <pyrel/TextureList.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

#include <vector>

using namespace datatest;

namespace {

// Spells out the UTF-8 conversion so that the variant holds a QString. ExpectWritesReadBack
// compares meta types, so the kind of variant built here matters as much as its characters.
QVariant Text(const char* text) {
    return QVariant(QString::fromUtf8(text));
}

// One write and what should come of it. The value is also what the read must return, so its C++
// type counts: QVariant(4) and QVariant(4u) are different rows, and a float goes through fromValue
// with an f suffix so that it is not stored as a double.
struct WriteRow {
    DataType code;
    DataField field;
    QVariant value;
    // Compared whole with the returned text, in the untranslated wording with the value already
    // filled in. Rows whose write is refused leave it empty, since no text is returned for them.
    const char* undoText;
};

// Writes each row's value, expects its undo text, and reads the value back.
void ExpectWritesReadBack(const DataTestObjects& o, const std::vector<WriteRow>& rows) {
    // The rows run in order on one shared set of objects, so writes pile up: the sequence out
    // point of 200 is set on a sequence whose in point is already 10. A new row has to be valid
    // after the rows above it. Every row is read straight after its own write, and earlier rows
    // are not read again.
    for (const WriteRow& row : rows) {
        // A failure is reported at the same source line for any row, so the code and the field
        // number are attached to tell which row it was.
        SCOPED_TRACE(::testing::Message() << row.code << " " << row.field);
        const QVariant object = o.Object(row.code);
        QString text;
        // The assignment sits inside the macro so that the text is there for the next check. A
        // throw ends this helper and skips the remaining rows, but the calling test goes on with
        // its own checks after the call.
        ASSERT_NO_THROW(text = DataUtilities::SetFieldValue(row.code, object, row.field, row.value));
        EXPECT_EQ(text, QString::fromUtf8(row.undoText));
        const QVariant read = DataUtilities::GetFieldValue(row.code, object, row.field);
        // Checked apart from the value because QVariant equality converts between number types: an
        // int 4 equals an unsigned 4. Without this line a field that came back in another number
        // type would still pass.
        EXPECT_EQ(read.metaType(), row.value.metaType()) << read.metaType().name();
        EXPECT_EQ(read, row.value);
    }
}

// The number in brackets is the stored value as text: an enumeration shows its number (PAR_PAL
// gives 3, the 44100 rate gives 44100), a bool shows 0 or 1, and a name stands as typed. The
// transition start is relative, so it is tried with a negative value, -15.
TEST(FieldValues, DocumentAndSequenceFieldsReadBackWhatWasWritten) {
    DataTestObjects o;
    ExpectWritesReadBack(
        o,
        {
            {DataTypeProject, DataFieldProjectColorBitDepth, QVariant::fromValue(project::BPC_16BitFloat),
             "Set Color Bit Depth (1001)"},
            {DataTypeSequence, DataFieldSequenceName, Text("Main Cut"), "Set Sequence Name (Main Cut)"},
            {DataTypeSequence, DataFieldSequenceInPoint, QVariant(10), "Set Sequence In Point (10)"},
            {DataTypeSequence, DataFieldSequenceOutPoint, QVariant(200), "Set Sequence Out Point (200)"},
            {DataTypeSequence, DataFieldSequenceCti, QVariant(42), "Set Sequence CTI (42)"},
            {DataTypeSequence, DataFieldSequenceFrameRate, QVariant(29.97),
             "Set Sequence Frame Rate (29.97)"},
            {DataTypeSequence, DataFieldSequenceLength, QVariant(500), "Set Sequence Length (500)"},
            {DataTypeSequence, DataFieldSequenceWidth, QVariant(1920), "Set Sequence Width (1920)"},
            {DataTypeSequence, DataFieldSequenceHeight, QVariant(1080), "Set Sequence Height (1080)"},
            {DataTypeSequence, DataFieldSequencePixelAspectRatio, QVariant::fromValue(project::PAR_PAL),
             "Set Sequence Pixel Aspect Ratio (3)"},
            {DataTypeSequence, DataFieldSequenceAudioSampleRate,
             QVariant::fromValue(project::SampleRate_44100), "Set Sequence Audio Sample Rate (44100)"},
            {DataTypeVideoTrack, DataFieldVideoTrackName, Text("V2"), "Set Video Track Name (V2)"},
            {DataTypeVideoTrack, DataFieldVideoTrackVisible, QVariant(false), "Set Video Track Visible (0)"},
            {DataTypeAudioTrack, DataFieldAudioTrackName, Text("A2"), "Set Audio Track Name (A2)"},
            {DataTypeAudioTrack, DataFieldAudioTrackMuted, QVariant(true), "Set Audio Track Muted (1)"},
            {DataTypeVisualObject, DataFieldVisualObjectName, Text("Take 3"),
             "Set Visual Object Name (Take 3)"},
            {DataTypeVisualObject, DataFieldVisualObjectEnd, QVariant(120), "Set Visual Object End (120)"},
            {DataTypeVisualObject, DataFieldVisualObjectInstanceStart, QVariant(5),
             "Set Visual Object Instance Start (5)"},
            {DataTypeAudioObject, DataFieldAudioObjectName, Text("Room"), "Set Audio Object Name (Room)"},
            {DataTypeAudioObject, DataFieldAudioObjectEnd, QVariant(80), "Set Audio Object End (80)"},
            {DataTypeAudioObject, DataFieldAudioObjectInstanceStart, QVariant(7),
             "Set Audio Object Instance Start (7)"},
            {DataTypeTransition, DataFieldTransitionLength, QVariant(30), "Set Transition Length (30)"},
            {DataTypeTransition, DataFieldTransitionRelativeStart, QVariant(-15),
             "Set Relative Start Frame (-15)"},
            {DataTypeBinFolder, DataFieldFolderName, Text("Rushes"), "Set Folder Name (Rushes)"},
        });
    // These checks go past DataUtilities to the objects. A getter and a setter that agreed on the
    // wrong member would still read back what was written; only looking at the object shows that
    // the value landed where it belongs.
    EXPECT_EQ(o.sequence->Settings().FrameRate(), 29.97);
    EXPECT_EQ(o.project->Settings().ColorBitDepth(), project::BPC_16BitFloat);
    // The folder compares with a wide literal while the field carries a QString, so this also
    // covers the conversion on the way in.
    EXPECT_EQ(o.folder->Name(), L"Rushes");
}

// The number types differ from field to field: the composition frame rate is a double, while fog
// distances, fog density and the shutter values are floats. A row written with the other type
// would fail the meta type check.
TEST(FieldValues, AssetFieldsReadBackWhatWasWritten) {
    DataTestObjects o;
    using Falloff = project::CompositionRenderSettings::FalloffType;
    // For the plane colour the text lists four components, (1, 0.5, 0, 1). The fog colour is
    // written with an alpha of 0.5 that its text leaves out, but the read-back check is still
    // given the whole colour. The falloff constant Exponential appears as its number, 1.
    ExpectWritesReadBack(
        o, {
               {DataTypeImageAsset, DataFieldImageName, Text("Still"), "Set Image Asset Name (Still)"},
               {DataTypeImageAsset, DataFieldImagePixelAspectRatio, QVariant::fromValue(project::PAR_NTSC),
                "Set Image PixelAspectRatio (1)"},
               {DataTypeSolidAsset, DataFieldPlaneName, Text("Red"), "Set Plane Asset Name (Red)"},
               {DataTypeSolidAsset, DataFieldPlaneColor,
                QVariant::fromValue(kcore::KtColorRGBA_32f{1, 0.5f, 0, 1}),
                "Set Plane Asset Color (1, 0.5, 0, 1)"},
               {DataTypeSolidAsset, DataFieldPlaneWidth, QVariant(64), "Set Plane Asset Width (64)"},
               {DataTypeSolidAsset, DataFieldPlaneHeight, QVariant(36), "Set Plane Asset Height (36)"},
               {DataTypeSolidAsset, DataFieldPlanePixelAspectRatio,
                QVariant::fromValue(project::PAR_Anamorphic2to1), "Set Plane Pixel Aspect Ratio (7)"},
               {DataTypeCompositionAsset, DataFieldCompositionName, Text("Shot 2"),
                "Set Composite Shot Name (Shot 2)"},
               {DataTypeCompositionAsset, DataFieldCompositionDuration, QVariant(300),
                "Set Composite Shot Duration (300)"},
               {DataTypeCompositionAsset, DataFieldCompositionWidth, QVariant(640),
                "Set Composite Shot Asset Width (640)"},
               {DataTypeCompositionAsset, DataFieldCompositionHeight, QVariant(360),
                "Set Composite Shot Asset Height (360)"},
               {DataTypeCompositionAsset, DataFieldCompositionFrameRate, QVariant(23.976),
                "Set Composite Shot Asset FrameRate (23.976)"},
               {DataTypeCompositionAsset, DataFieldCompositionPixelAspectRatio,
                QVariant::fromValue(project::PAR_PAL), "Set Composite Shot Asset Pixel Aspect Ratio (3)"},
               {DataTypeCompositionAsset, DataFieldCompositionInPoint, QVariant(5),
                "Set Composite Shot In Point (5)"},
               {DataTypeCompositionAsset, DataFieldCompositionOutPoint, QVariant(90),
                "Set Composite Shot Out Point (90)"},
               {DataTypeCompositionAsset, DataFieldCompositionCti, QVariant(7), "Set Composite Shot CTI (7)"},
               {DataTypeCompositionAsset, DataFieldCompositionFogEnabled, QVariant(true),
                "Set Composite Shot Asset Fog Enabled (1)"},
               {DataTypeCompositionAsset, DataFieldCompositionFogNear, QVariant::fromValue(10.5f),
                "Set Composite Shot Asset Fog Near Distance (10.5)"},
               {DataTypeCompositionAsset, DataFieldCompositionFogFar, QVariant::fromValue(5000.0f),
                "Set Composite Shot Asset Fog Far Distance (5000)"},
               // Widened to double and shown with six significant digits, not as 0.100000001.
               {DataTypeCompositionAsset, DataFieldCompositionFogDensity, QVariant::fromValue(0.1f),
                "Set Composite Shot Asset Fog Density (0.1)"},
               {DataTypeCompositionAsset, DataFieldCompositionFogFalloff,
                QVariant::fromValue(Falloff::Exponential), "Set Composite Shot Asset Fog Fall Off (1)"},
               {DataTypeCompositionAsset, DataFieldCompositionMotionBlur, QVariant(false),
                "Set Composite Shot Asset Motion Blur Enabled (0)"},
               {DataTypeCompositionAsset, DataFieldCompositionShutterAngle, QVariant::fromValue(90.0f),
                "Set Composite Shot Asset Shutter Angle (90)"},
               {DataTypeCompositionAsset, DataFieldCompositionShutterPhase, QVariant::fromValue(-45.0f),
                "Set Composite Shot Asset Shutter Phase (-45)"},
               // The fog colour names no alpha.
               {DataTypeCompositionAsset, DataFieldCompositionFogColor,
                QVariant::fromValue(kcore::KtColorRGBA_32f{0.25f, 0.5f, 0.75f, 0.5f}),
                "Set Composite Shot Asset Fog Color (0.25, 0.5, 0.75)"},
           });
    EXPECT_EQ(o.shot->Settings().Width(), 640);
    EXPECT_EQ(o.plane->Width(), 64);
    // Compared with a tolerance of a few units in the last place, as 0.1 has no exact binary form.
    EXPECT_FLOAT_EQ(o.shot->RenderSettings().FogDensity(), 0.1f);
}

// The point layer stands in for the fields common to layers, and the grade layer repeats the name
// to show that the field is not tied to one kind. Layer names are quoted in their undo text,
// 'Main', where mask, effect and tracker names are not. DataFieldEffectName is used under two
// codes, so the code decides which effect is renamed.
TEST(FieldValues, LayerMaskEffectAndTrackerFieldsReadBackWhatWasWritten) {
    DataTestObjects o;
    // The identifier of a layer that exists in the test objects. It is kept because it serves
    // twice, as the value written to the tracker and as the value expected in the tracker
    // afterwards.
    const kcore::KtID destination = o.camera->ID();
    // Only a layer showing a composition takes the promotion of lights.
    o.assetLayer = project::AssetLayer::Create(o.shot);
    // The blend mode, the alignments, the light type and the tracker settings travel as plain int,
    // not as enumeration types like the pixel aspect ratio, so their rows use QVariant(9) and the
    // like. The transformation options are unsigned, hence 3u.
    ExpectWritesReadBack(
        o,
        {
            {DataTypePointLayer, DataFieldLayerName, Text("Main"), "Set Layer Name ('Main')"},
            {DataTypePointLayer, DataFieldLayerVisible, QVariant(false), "Set Layer Visible (0)"},
            {DataTypePointLayer, DataFieldLayerMuted, QVariant(true), "Set Layer Muted (1)"},
            {DataTypePointLayer, DataFieldLayerLocked, QVariant(true), "Set Layer Locked (1)"},
            {DataTypePointLayer, DataFieldLayerStart, QVariant(10), "Set Layer Start (10)"},
            {DataTypePointLayer, DataFieldLayerEnd, QVariant(50), "Set Layer End (50)"},
            {DataTypePointLayer, DataFieldLayerDimensions, QVariant(1), "Set Layer Dimensions (1)"},
            {DataTypePointLayer, DataFieldLayerMotionBlur, QVariant(true), "Set Asset Layer Motion Blur (1)"},
            {DataTypePointLayer, DataFieldLayerBlendMode, QVariant(9), "Set Layer Blend Mode (9)"},
            {DataTypeGradeLayer, DataFieldLayerName, Text("Look"), "Set Layer Name ('Look')"},
            {DataTypeAssetLayer, DataFieldAssetLayerPromoteLights, QVariant(true),
             "Set Asset Layer Promote Lights (1)"},
            {DataTypeAssetLayer, DataFieldAssetLayerAlignment, QVariant(2), "Set Layer Alignment (2)"},
            {DataTypeAssetLayer, DataFieldAssetLayerAssetStart, QVariant(12), "Set Asset Layer Start (12)"},
            {DataTypeCameraLayer, DataFieldCameraAlignment, QVariant(1), "Set Camera Layer Alignment (1)"},
            {DataTypeCameraLayer, DataFieldCameraDepthOfField, QVariant(true),
             "Set Camera Layer Depth of Field (1)"},
            {DataTypeCameraLayer, DataFieldCameraNearClip, QVariant::fromValue(2.5f),
             "Set Camera Layer Near Clip Distance (2.5)"},
            {DataTypeCameraLayer, DataFieldCameraFarClip, QVariant::fromValue(8000.0f),
             "Set Camera Layer Far Clip Distance (8000)"},
            {DataTypeLightLayer, DataFieldLightAlignment, QVariant(4), "Set Light Layer Alignment (4)"},
            {DataTypeLightLayer, DataFieldLightType, QVariant(3), "Set Light Layer Type (3)"},
            {DataTypeTextLayer, DataFieldTextMinX, QVariant::fromValue(-12.5f),
             "Set Text Layer MinX (-12.5)"},
            {DataTypeTextLayer, DataFieldTextMaxX, QVariant::fromValue(300.0f), "Set Text Layer MaxX (300)"},
            {DataTypeTextLayer, DataFieldTextMinY, QVariant::fromValue(-4.0f), "Set Text Layer MinY (-4)"},
            {DataTypeTextLayer, DataFieldTextMaxY, QVariant::fromValue(90.25f),
             "Set Text Layer MaxY (90.25)"},
            {DataTypeMask, DataFieldMaskName, Text("Matte"), "Set Mask Name (Matte)"},
            {DataTypeMask, DataFieldMaskVisible, QVariant(false), "Set Mask Visible (0)"},
            {DataTypeVisualEffect, DataFieldEffectName, Text("Blur"), "Set Effect Name (Blur)"},
            {DataTypeVisualEffect, DataFieldEffectEnabled, QVariant(false), "Set Effect Enabled (0)"},
            {DataTypeAudioEffect, DataFieldEffectName, Text("Echo"), "Set Effect Name (Echo)"},
            {DataTypeTracker, DataFieldTrackerName, Text("Corner"), "Set Tracker Name (Corner)"},
            // The tracker texts name no value.
            {DataTypeTracker, DataFieldTrackerType, QVariant(1), "Set Tracker Type"},
            {DataTypeTracker, DataFieldTrackerMethod, QVariant(1), "Set Tracker Method"},
            {DataTypeTracker, DataFieldTrackerPurpose, QVariant(0), "Set Tracker Purpose"},
            {DataTypeTracker, DataFieldTrackerDestination, QVariant::fromValue(destination),
             "Set Tracker Destination Layer"},
            {DataTypeTracker, DataFieldTrackerTransformation, QVariant(3u),
             "Set Tracker Transformation Options"},
        });
    EXPECT_EQ(o.point->Name(), L"Main");
    // The undo text does not say which layer was chosen, so the identifier held by the tracker is
    // checked here directly.
    EXPECT_EQ(o.tracker->DestinationLayerID(), destination);
    // Ties the bare number of the row to its meaning: 3 was written as the light type, and the
    // layer must now be a spot light.
    EXPECT_EQ(o.light->LightSourceType(), project::LightLayer::Spot);
}

// The particle system and the free particle system take the same fields with the same texts, so
// their rows are generated. With the four rows written out first, the helper gets 4 + 2 x 9 = 22
// rows.
TEST(FieldValues, ParticleFieldsReadBackWhatWasWritten) {
    DataTestObjects o;
    std::vector<WriteRow> rows = {
        {DataTypeEmitterSystem, DataFieldEmitterSystemName, Text("Jet"), "Set Emitter System Name (Jet)"},
        {DataTypeEmitterSystem, DataFieldEmitterShapeType, QVariant(3), "Set Shape Type (3)"},
        {DataTypeDeflector, DataFieldDeflectorName, Text("Floor"), "Set Deflector Name (Floor)"},
        {DataTypeForce, DataFieldForceName, Text("Wind"), "Set Force Name (Wind)"},
    };
    // Only the code changes between the two passes, and the texts say "Particle System" in both. A
    // field that works for one code but is missing for the other shows up in the trace, which
    // prints the code.
    for (const DataType code : {DataTypeParticleSystem, DataTypeFreeParticleSystem}) {
        // Colour and alpha get different types, mixes and loop counts on purpose. The colour type
        // is 1 when the alpha type is written as 2, so a getter that read the colour half for
        // alpha would return 1 and fail. The loop counts are unsigned, unlike the types and mixes,
        // so they need the u suffix.
        const std::vector<WriteRow> system = {
            {code, DataFieldParticleSystemName, Text("Sparks"), "Set Particle System Name (Sparks)"},
            {code, DataFieldParticleColorType, QVariant(1), "Set Particle System Color Type (1)"},
            {code, DataFieldParticleAlphaType, QVariant(2), "Set Particle System Alpha Type (2)"},
            {code, DataFieldParticleColorMix, QVariant(3), "Set Particle System Color Mix (3)"},
            {code, DataFieldParticleAlphaMix, QVariant(1), "Set Particle System Alpha Mix (1)"},
            {code, DataFieldParticleColorLoops, QVariant(4u), "Set Particle System Color Loops (4)"},
            {code, DataFieldParticleAlphaLoops, QVariant(5u), "Set Particle System Alpha Loops (5)"},
            {code, DataFieldParticleColorUseKey, QVariant(true), "Set Particle System Color Use Key (1)"},
            {code, DataFieldParticleAlphaUseKey, QVariant(true), "Set Particle System Alpha Use Key (1)"},
        };
        rows.insert(rows.end(), system.begin(), system.end());
    }
    ExpectWritesReadBack(o, rows);
    // The shape type was written as the number 3, and the emitter's shape must now report the
    // matching constant.
    EXPECT_EQ(o.emitter->Shape()->Type(), pyrel::EmitterShape::Sphere);
    // This check and the next look at different systems, one field on each, to show that the two
    // codes reached two separate objects.
    EXPECT_EQ(o.system->Color().ColorLoops, 4u);
    EXPECT_TRUE(o.freeSystem->Color().AlphaUseKey);
}

// The tests that call this compare only how many textures a list holds, so the path need not lead
// to an image. The test objects are passed in for the project's image cache, which creating a
// texture takes as an argument.
void AddTextures(const pyrel::TextureListPtr& list, int count, DataTestObjects& o) {
    for (int i = 0; i < count; ++i)
        list->AddTexture(
            pyrel::PyrelTexture::Create(L"/nowhere/spark.png", o.project->TextureImageCache(), 1, false));
}

// Each row is first read and then written with the very value just read. Since that value is of
// the right kind, the refusal can only be about the field.
TEST(FieldValues, ReadOnlyFieldsAreReadButNeverWritten) {
    DataTestObjects o;
    // Gives the particle system a known count of 3 for its row. The free system is left as built,
    // and its count is worked out from its own list instead.
    AddTextures(o.system->TextureList(), 3, o);
    o.assetLayer->SetStartFrame(4);
    struct Row {
        DataType code;
        DataField field;
        // Used twice: as what the read must return and as the value of the refused write.
        QVariant expected;
    };
    // The list size is a size_t, while the field holds an unsigned int. The cast gives the
    // expected variant the same type as the 3u of the other system.
    const auto textures = [](const pyrel::TextureListPtr& list) {
        return static_cast<unsigned int>(list->Textures().size());
    };
    // The expected values are taken from the objects when this array is built, so whatever changes
    // them, such as adding the textures, has to come before it.
    const Row rows[] = {
        {DataTypeVisualObject, DataFieldVisualObjectStart, QVariant(o.clip->StartFrame())},
        {DataTypeAudioObject, DataFieldAudioObjectStart, QVariant(o.sound->StartFrame())},
        {DataTypeAssetLayer, DataFieldLayerParent, QVariant::fromValue(o.assetLayer->ParentLayerID())},
        {DataTypeParticleSystem, DataFieldParticleTextureCount, QVariant(3u)},
        {DataTypeFreeParticleSystem, DataFieldParticleTextureCount,
         QVariant(textures(o.freeSystem->TextureList()))},
        {DataTypeDeflector, DataFieldDeflectorColliderType, QVariant(int(pyrel::Collider::Global))},
        {DataTypeForce, DataFieldForceColliderType, QVariant(int(pyrel::Collider::Global))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.code << " " << row.field);
        const QVariant object = o.Object(row.code);
        EXPECT_EQ(DataUtilities::GetFieldValue(row.code, object, row.field), row.expected);
        // A field that can be read but not written is refused with the same words as a pair that
        // does not exist at all, so a caller cannot tell the two cases apart by the message.
        EXPECT_EQ(
            InvalidArgument([&] { DataUtilities::SetFieldValue(row.code, object, row.field, row.expected); }),
            "Unknown object type");
    }
    // Reading the start of a clip works; writing it throws and writes nothing.
    o.clip->SetEndFrame(40);
    // Frame 9 lies before the end frame of 40 set just above, so it would be a plausible start,
    // and the refusal comes from the field and not from the range.
    EXPECT_EQ(InvalidArgument([&] {
                  DataUtilities::SetFieldValue(DataTypeVisualObject, o.Object(DataTypeVisualObject),
                                               DataFieldVisualObjectStart, QVariant(9));
              }),
              "Unknown object type");
    EXPECT_EQ(DataUtilities::GetFieldValue(DataTypeVisualObject, o.Object(DataTypeVisualObject),
                                           DataFieldVisualObjectStart),
              QVariant(o.clip->StartFrame()));
    // The comparison before this one would hold even if the write had gone through, as both sides
    // would then be 9. This line rules that out.
    EXPECT_NE(o.clip->StartFrame(), 9);
}

// Both codes and fields can be valid on their own; what is refused is the combination. The
// collider type of a deflector, for instance, is readable under DataTypeDeflector but not under
// DataTypeDeflectorCollider, and the shape type belongs to the emitter system, not to the emitter
// shape.
TEST(FieldValues, PairsOutsideTheTablesAreRefused) {
    DataTestObjects o;
    // Held as plain numbers and cast back at the calls. An object is requested for every code in
    // the list, DataTypeNone and DataTypeFieldRow included.
    const std::pair<int, int> pairs[] = {
        {DataTypeCameraLayer, DataFieldAssetLayerPromoteLights}, // a field of another layer kind
        {DataType3DEffectLayer, DataFieldAssetLayerPromoteLights},
        {DataTypeGradeLayer, DataFieldTextMinX},
        {DataTypePointLayer, DataFieldCameraNearClip},
        {DataTypeParticleSystemLifeTime, DataFieldParticleSystemName},
        {DataTypeEffect3D, DataFieldParticleTextureCount}, // not the muzzle-flash effect
        {DataTypeCompositionAsset, DataFieldCompositionAudioSampleRate},
        {DataTypeCompositionAsset, DataFieldCompositionTimeFormat}, // a notification-only code
        {DataTypeLightLayer, DataFieldLayerIndex},
        {DataTypeMask, DataFieldMaskIndex},
        {DataTypePathPoint, DataFieldLayerName},
        {DataTypeEmitterShape, DataFieldEmitterShapeType},
        {DataTypeDeflectorCollider, DataFieldDeflectorColliderType},
        {DataTypeTrackingPoint, DataFieldTrackingPointVisible},
        {DataTypeProject, DataFieldSequenceName},
        {DataTypeSequence, DataFieldProjectColorBitDepth},
        {DataTypeNone, DataFieldNone},
        {DataTypeFieldRow, DataFieldLayerName},
    };
    for (const auto& [code, field] : pairs) {
        SCOPED_TRACE(::testing::Message() << code << " " << field);
        const QVariant object = o.Object(DataType(code));
        // The reader says "object type or field" and the writer below only "object type". The
        // checks compare whole messages, so changing either wording means changing these
        // expectations too.
        EXPECT_EQ(
            InvalidArgument([&] { DataUtilities::GetFieldValue(DataType(code), object, DataField(field)); }),
            "Unknown object type or field");
        // The value 1 is passed whatever kind the field would take. The complaint is about the
        // pair, not "Invalid value".
        EXPECT_EQ(InvalidArgument([&] {
                      DataUtilities::SetFieldValue(DataType(code), object, DataField(field), QVariant(1));
                  }),
                  "Unknown object type");
    }
    // The common layer fields stay readable on every kind.
    EXPECT_EQ(DataUtilities::GetFieldValue(DataTypeCameraLayer, o.Object(DataTypeCameraLayer),
                                           DataFieldLayerDimensions),
              QVariant(int(o.camera->Dimensions())));
}

// The counterpart of the refused pairs: here the code and field are known, and only the value is
// wrong. The message therefore differs, and the old value must survive.
TEST(FieldValues, AValueOfTheWrongKindIsRefusedAndChangesNothing) {
    DataTestObjects o;
    // Covers an empty variant, text where a number, identifier or enumeration is needed, an
    // identifier where a name is needed and a number where a colour is needed. An empty variant is
    // refused even for a name; it is not taken as an empty string.
    const WriteRow rows[] = {
        {DataTypeSolidAsset, DataFieldPlaneWidth, QVariant(), ""},
        {DataTypeSolidAsset, DataFieldPlaneWidth, Text("wide"), ""},
        {DataTypeSolidAsset, DataFieldPlaneName, QVariant::fromValue(kcore::KtID::Generate()), ""},
        {DataTypeSolidAsset, DataFieldPlaneColor, QVariant(5), ""},
        {DataTypeSolidAsset, DataFieldPlanePixelAspectRatio, QVariant(), ""},
        {DataTypeSequence, DataFieldSequenceFrameRate, Text("fast"), ""},
        {DataTypeBinFolder, DataFieldFolderName, QVariant(), ""},
        {DataTypeTracker, DataFieldTrackerDestination, Text("camera"), ""},
        {DataTypeProject, DataFieldProjectColorBitDepth, Text("deep"), ""},
    };
    for (const WriteRow& row : rows) {
        // The plane width appears in two rows with the same code and field, so the type of the
        // value is added to tell them apart.
        SCOPED_TRACE(::testing::Message() << row.code << " " << row.field << " " << row.value.typeName());
        const QVariant object = o.Object(row.code);
        // Read from the object and not written as a literal, so the test does not depend on the
        // defaults of the test objects.
        const QVariant before = DataUtilities::GetFieldValue(row.code, object, row.field);
        EXPECT_EQ(
            InvalidArgument([&] { DataUtilities::SetFieldValue(row.code, object, row.field, row.value); }),
            "Invalid value");
        EXPECT_EQ(DataUtilities::GetFieldValue(row.code, object, row.field), before);
    }
    // A whole number is taken for an enumeration.
    EXPECT_EQ(DataUtilities::SetFieldValue(DataTypeSolidAsset, o.Object(DataTypeSolidAsset),
                                           DataFieldPlanePixelAspectRatio, QVariant(3)),
              QStringLiteral("Set Plane Pixel Aspect Ratio (3)"));
    // The int 3 has to arrive as the constant that other rows show as 3 in their undo texts.
    EXPECT_EQ(o.plane->PixelAspectRatio(), project::PAR_PAL);
}

// The flag has no storage of its own that a write could change: it follows the pixel aspect ratio,
// and the test moves it by setting the ratio on the image.
TEST(FieldValues, ANonSquareImageIsReadFromItsRatioAndNeverWritten) {
    DataTestObjects o;
    // Taken once and used throughout. The ratio is later changed through o.image and seen through
    // this variant, so the variant refers to the asset and does not copy it.
    const QVariant image = o.Object(DataTypeImageAsset);
    EXPECT_EQ(DataUtilities::GetFieldValue(DataTypeImageAsset, image, DataFieldImageNonSquarePixels),
              QVariant(false));
    // Unlike the read-only fields, which throw, this write is quietly ignored and answers with an
    // empty undo text. A caller can recognise from the empty text that nothing was changed.
    EXPECT_EQ(DataUtilities::SetFieldValue(DataTypeImageAsset, image, DataFieldImageNonSquarePixels,
                                           QVariant(true)),
              QString());
    EXPECT_EQ(o.image->PixelAspectRatio(), project::PAR_Square);
    // Leaving PAR_Square is what turns the flag to true; nothing else about the image is touched.
    o.image->SetPixelAspectRatio(project::PAR_NTSCWide);
    EXPECT_EQ(DataUtilities::GetFieldValue(DataTypeImageAsset, image, DataFieldImageNonSquarePixels),
              QVariant(true));
}

TEST(FieldValues, OnlyTheMuzzleFlashEffectCountsItsTextures) {
    DataTestObjects o;
    // The test objects hold the effect by a more general pointer, and the texture list is reached
    // through the muzzle-flash type. The cast is not checked at run time, so it relies on
    // o.muzzleFlash really being that effect.
    const auto flash = std::static_pointer_cast<pyrel::MuzzleFlash3DEffect>(o.muzzleFlash);
    AddTextures(flash->TextureList(), 2, o);
    // Both effects in this test share the code DataTypeEffect3D, so the code alone cannot pick
    // between them. Hold wraps the chosen effect, and its actual kind decides whether the count of
    // 2 is given or the read is refused.
    EXPECT_EQ(
        DataUtilities::GetFieldValue(DataTypeEffect3D, Hold(o.muzzleFlash), DataFieldParticleTextureCount),
        QVariant(2u));
    EXPECT_EQ(InvalidArgument([&] {
                  DataUtilities::GetFieldValue(DataTypeEffect3D, Hold(o.particles),
                                               DataFieldParticleTextureCount);
              }),
              "Unknown object type or field");
}

TEST(FieldValues, UndoTextsAreTranslatedBeforeTheyAreFilled) {
    DataTestObjects o;
    // Answers for a single text in a single context. The text it waits for still contains %1, so
    // it matches only if the lookup happens before the name is inserted.
    class Translator : public QTranslator {
    public:
        // Nothing is loaded from a file, so the base class would report this translator as empty
        // although it has an answer.
        bool isEmpty() const override { return false; }
        QString translate(const char* context, const char* source, const char*, int) const override {
            if (QByteArray(context) == "DataUtilities" && QByteArray(source) == "Set Layer Name ('%1')")
                return QStringLiteral("Ebene umbenennen: %1");
            // A null string tells Qt that there is no translation here, and the source text is
            // used in the end.
            return QString();
        }
    } translator;
    // Installed for the whole application, so it is taken out again right after the one call and
    // does not affect other tests.
    QCoreApplication::installTranslator(&translator);
    // The name itself contains a place marker. It must come out untouched: filling %1 of the
    // pattern with "%2 Main" gives "Ebene umbenennen: %2 Main", and the %2 must not be treated as
    // a further gap to fill.
    const QString text = DataUtilities::SetFieldValue(DataTypePointLayer, o.Object(DataTypePointLayer),
                                                      DataFieldLayerName, Text("%2 Main"));
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(text, QStringLiteral("Ebene umbenennen: %2 Main"));
}

// A media asset over an image sequence of two 8 x 6 frames, read at 30 frames a second.
class MediaFields : public ::testing::Test {
protected:
    // The frames have to be on disk before the manager opens the folder. A failed assertion here
    // also keeps the test body from running, so the tests can use the media and its stream without
    // checking them again.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        QImage frame(8, 6, QImage::Format_RGB32);
        frame.fill(Qt::gray);
        for (const char* name : {"frame0001.png", "frame0002.png"})
            ASSERT_TRUE(frame.save(QDir(folder.path()).filePath(QString::fromLatin1(name))));
        media = manager.CreateImageSequence(folder.path().toStdWString(), 30.0);
        // The pointer is tested before the stream is asked for, so a failed import gives a clear
        // message and not a crash.
        ASSERT_TRUE(media && media->VideoStream()) << "no video stream";
        object = QVariant::fromValue(media);
    }
    // Get and Set fix the code and the object, so the tests below name only the field. Set returns
    // the undo text.
    QVariant Get(DataField field) { return DataUtilities::GetFieldValue(DataTypeMediaAsset, object, field); }
    QString Set(DataField field, const QVariant& value) {
        return DataUtilities::SetFieldValue(DataTypeMediaAsset, object, field, value);
    }

    // Declared first so that it is destroyed last: members go in reverse order, and the folder
    // with the frames outlives the variant, the asset and the manager that use it.
    QTemporaryDir folder;
    project::MediaManager manager;
    project::MediaAssetPtr media;
    QVariant object;
};

TEST_F(MediaFields, WritingARateOrRatioOverridesTheStream) {
    EXPECT_EQ(Get(DataFieldMediaFrameRate), QVariant(30.0));
    // One write has three visible effects, checked in turn: the override switch of the asset is
    // on, the rate reads as 25 and no longer 30, and the separate "overridden" field reads true
    // though nobody wrote it.
    EXPECT_EQ(Set(DataFieldMediaFrameRate, QVariant(25.0)), QStringLiteral("Set Media FrameRate (25)"));
    EXPECT_TRUE(media->Override().OverrideFrameRate);
    EXPECT_EQ(Get(DataFieldMediaFrameRate), QVariant(25.0));
    EXPECT_EQ(Get(DataFieldMediaFrameRateOverridden), QVariant(true));

    EXPECT_EQ(Set(DataFieldMediaPixelAspectRatio, QVariant::fromValue(project::PAR_PALWide)),
              QStringLiteral("Set Media PixelAspectRatio (4)"));
    EXPECT_EQ(Get(DataFieldMediaPixelAspectRatio), QVariant::fromValue(project::PAR_PALWide));
    EXPECT_EQ(Get(DataFieldMediaPixelAspectRatioOverridden), QVariant(true));

    EXPECT_EQ(Set(DataFieldMediaName, Text("Plate")), QStringLiteral("Set Media Name (Plate)"));
    // The sequence has two frames, so 0 and 1 are its first and last frames when counted from
    // zero.
    EXPECT_EQ(Set(DataFieldMediaTrimmerIn, QVariant(0)), QStringLiteral("Set Trimmer In Point (0)"));
    EXPECT_EQ(Set(DataFieldMediaTrimmerOut, QVariant(1)), QStringLiteral("Set Trimmer Out Point (1)"));
    EXPECT_EQ(Get(DataFieldMediaTrimmerOut), QVariant(1));
}

TEST_F(MediaFields, TheOverrideSwitchesCanOnlyTurnAnOverrideOff) {
    // An image sequence plays at the rate it was opened with: its rate starts overridden.
    ASSERT_TRUE(media->Override().OverrideFrameRate);
    // Switches the ratio override on, so that there is something to turn off. The rate needs no
    // such step.
    Set(DataFieldMediaPixelAspectRatio, QVariant::fromValue(project::PAR_PAL));
    EXPECT_EQ(Set(DataFieldMediaFrameRateOverridden, QVariant(false)),
              QStringLiteral("Set Media FrameRate Overridden (0)"));
    EXPECT_EQ(Set(DataFieldMediaPixelAspectRatioOverridden, QVariant(false)),
              QStringLiteral("Set Media PixelAspectRatio Overridden (0)"));
    EXPECT_FALSE(media->Override().OverrideFrameRate);
    EXPECT_FALSE(media->Override().OverridePAR);
    // With the override gone, the reads fall back to what the stream itself reports. The expected
    // values come from the stream and not from literals, so the test does not fix what a
    // still-image stream reports.
    EXPECT_EQ(Get(DataFieldMediaFrameRate), QVariant(media->VideoStream()->OriginalFrameRate()));
    EXPECT_EQ(Get(DataFieldMediaPixelAspectRatio),
              QVariant::fromValue(media->VideoStream()->OriginalAspectRatio()));

    // Writing true still returns a normal undo text ending in (1), although nothing changes. The
    // text is therefore no proof that an override is on; an override is turned on by writing a
    // rate or a ratio.
    EXPECT_EQ(Set(DataFieldMediaFrameRateOverridden, QVariant(true)),
              QStringLiteral("Set Media FrameRate Overridden (1)"));
    EXPECT_EQ(Set(DataFieldMediaPixelAspectRatioOverridden, QVariant(true)),
              QStringLiteral("Set Media PixelAspectRatio Overridden (1)"));
    EXPECT_FALSE(media->Override().OverrideFrameRate) << "true switches nothing on";
    EXPECT_FALSE(media->Override().OverridePAR);
    EXPECT_EQ(Get(DataFieldMediaFrameRateOverridden), QVariant(false));
}

// A known pair can still be refused because of the state of the object: the rate needs a video
// stream, and this asset has none.
TEST_F(MediaFields, MediaWithoutPicturesHasNoRateToRead) {
    const project::MediaAssetPtr offline = manager.CreateMediaAsset(L"/nowhere/missing.avi");
    // Guards the point of the test: if the asset did have a stream, the refusal below would not be
    // about missing pictures.
    ASSERT_FALSE(offline->VideoStream());
    EXPECT_EQ(InvalidArgument([&] {
                  DataUtilities::GetFieldValue(DataTypeMediaAsset, QVariant::fromValue(offline),
                                               DataFieldMediaFrameRate);
              }),
              "Unknown object type or field");
    // The override switch can be read without a stream and is off here, unlike for the image
    // sequence, whose rate starts overridden.
    EXPECT_EQ(DataUtilities::GetFieldValue(DataTypeMediaAsset, QVariant::fromValue(offline),
                                           DataFieldMediaFrameRateOverridden),
              QVariant(false));
}

} // namespace
