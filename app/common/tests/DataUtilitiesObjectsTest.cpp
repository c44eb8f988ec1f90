// Object-type codes: document kinds to codes, names, identifiers, property managers, key frames,
// the lists of layers, identifier texts and the meta-type names objects travel under.

#include "DataTestObjects.h"

#include <model/CodedObjects.h>
#include <model/DataFields.h>
#include <model/FieldIdentifiers.h>
#include <model/KeyFrameMetaTypes.h>
#include <model/ObjectTypeCodes.h>
#include <model/Scale3DLinked.h>
#include <model/SettingsMetaTypes.h>
#include <model/ValueMetaTypes.h>

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include <vector>

#include <project/PropertyKeys.h>

using namespace datatest;

namespace {

// The codes of assets and layers are written as numbers, not as enumerators, so renumbering the
// enumeration fails here. Kinds count from zero: asset kind 2 becomes 1401 + 2 = 1403, and layer
// kind 6 becomes 1500 + 6 = 1506.
TEST(ObjectTypeCodes, DocumentKindsMapToTheirCodes) {
    for (std::uint32_t type = 0; type <= 3; ++type)
        EXPECT_EQ(DataUtilities::AssetObjectType(type), 1401 + std::int32_t(type));
    for (std::uint32_t type = 0; type <= 6; ++type)
        EXPECT_EQ(DataUtilities::LayerObjectType(type), 1500 + std::int32_t(type));
    EXPECT_EQ(DataUtilities::TrackObjectType(0), DataTypeVideoTrack);
    EXPECT_EQ(DataUtilities::TrackObjectType(1), DataTypeAudioTrack);
    EXPECT_EQ(DataUtilities::SequenceObjectType(0), DataTypeVisualObject);
    EXPECT_EQ(DataUtilities::SequenceObjectType(1), DataTypeAudioObject);
    // Indexed by the effect kind. Kinds 2 and 3 both become a transition, so the kind cannot be
    // recovered from the code.
    const DataType effects[] = {DataTypeVisualEffect, DataTypeAudioEffect, DataTypeTransition,
                                DataTypeTransition};
    for (std::uint32_t type = 0; type < 4; ++type)
        EXPECT_EQ(DataUtilities::SequenceEffectObjectType(type), effects[type]);

    // Holds a call to be made later, so that one loop can run calls to different functions and
    // compare the message of each.
    struct Refusal {
        std::function<void()> call;
        const char* message;
    };
    // Every function is tried with the first kind past its range: 4, 7, 2, 2 and 4. The asset
    // function also gets the largest 32-bit number, because adding 1401 to it in 32 bits would
    // wrap round to 1400 and look like a code.
    const Refusal refusals[] = {
        {[] { DataUtilities::AssetObjectType(4); }, "Unknown asset type"},
        {[] { DataUtilities::AssetObjectType(0xFFFFFFFFu); }, "Unknown asset type"},
        {[] { DataUtilities::LayerObjectType(7); }, "Unknown layer type"},
        {[] { DataUtilities::TrackObjectType(2); }, "Unknown track type"},
        {[] { DataUtilities::TrackObjectType(-1); }, "Unknown track type"},
        {[] { DataUtilities::SequenceObjectType(2); }, "Unknown object type"},
        {[] { DataUtilities::SequenceEffectObjectType(4); }, "Unknown object type"},
    };
    for (const Refusal& refusal : refusals)
        EXPECT_EQ(InvalidArgument(refusal.call), refusal.message);
}

TEST(ObjectTypeCodes, OnlyCodesOfNamedObjectsHaveANameText) {
    // The name cannot be derived from the enumerator: DataTypeTransition is called
    // "TransitionObject". The names are compared exactly, so a change in spelling has to be made
    // here as well.
    const std::pair<DataType, const char*> named[] = {
        {DataTypeSequence, "Sequence"},
        {DataTypeVideoTrack, "VideoTrack"},
        {DataTypeAudioTrack, "AudioTrack"},
        {DataTypeVisualObject, "VisualObject"},
        {DataTypeAudioObject, "AudioObject"},
        {DataTypeTransition, "TransitionObject"},
        {DataTypeAssetLayer, "AssetLayer"},
        {DataType3DEffectLayer, "3DEffectLayer"},
        {DataTypeCameraLayer, "CameraLayer"},
        {DataTypeLightLayer, "LightLayer"},
        {DataTypeGradeLayer, "GradeLayer"},
        {DataTypePointLayer, "PointLayer"},
        {DataTypeTextLayer, "TextLayer"},
        {DataTypeMask, "Mask"},
        {DataTypePathPoint, "PathPoint"},
        {DataTypeEffect3D, "Effect3D"},
        {DataTypeEmitterSystem, "EmitterSystem"},
        {DataTypeEmitterShape, "EmitterShape"},
        {DataTypeDirectionStrategy, "DirectionStrategy"},
        {DataTypeParticleSystem, "ParticleSystem"},
        {DataTypeParticleSystemLifeTime, "ParticleSystemLifeTime"},
        {DataTypeDeflector, "Deflector"},
        {DataTypeForce, "Force"},
        {DataTypeFreeParticleSystem, "FreeParticleSystem"},
        {DataTypeDeflectorCollider, "DeflectorCollider"},
        {DataTypeForceCollider, "ForceCollider"},
        {DataTypeForceStrategy, "ForceStrategy"},
        {DataTypeVisualEffect, "VisualEffect"},
        {DataTypeAudioEffect, "AudioEffect"},
        {DataTypeTracker, "Tracker"},
        {DataTypeTrackingPoint, "TrackingPoint"},
    };
    for (const auto& [code, name] : named)
        EXPECT_EQ(DataUtilities::ObjectTypeName(code), QString::fromLatin1(name)) << code;
    // Having a code does not mean having a name. 1401 to 1404 are the very codes that
    // AssetObjectType returns, and they are refused here together with 0.
    for (const int code :
         {1000, 1100, 1400, 1401, 1402, 1403, 1404, 1601, 1708, 2101, 2110, 2111, 2300, 2402, 0})
        EXPECT_EQ(InvalidArgument([code] { DataUtilities::ObjectTypeName(DataType(code)); }),
                  "Unknown object type")
            << code;
}

// Translates one text of one context, to show which context a text is looked up in.
class OneTextTranslator : public QTranslator {
public:
    // The context and source are copied into byte arrays, so the later comparison is by content
    // and does not depend on the pointers passed in.
    OneTextTranslator(const char* context, const char* source, QString translation)
        : m_context(context), m_source(source), m_translation(std::move(translation)) {}
    // Keeps Qt from regarding the translator as empty, since no translation file is loaded.
    bool isEmpty() const override { return false; }
    // Both the context and the source have to match. The null string returned otherwise lets the
    // lookup go on and end with the source text.
    QString translate(const char* context, const char* source, const char*, int) const override {
        return QByteArray(context) == m_context && QByteArray(source) == m_source ? m_translation : QString();
    }

private:
    QByteArray m_context, m_source;
    QString m_translation;
};

// The object names are looked up in the context "QObject", while undo texts use "DataUtilities". A
// translation filed under the wrong context would not be found.
TEST(ObjectTypeCodes, NamesAreTranslatedInTheObjectContext) {
    OneTextTranslator translator("QObject", "3DEffectLayer", QStringLiteral("Partikelebene"));
    QCoreApplication::installTranslator(&translator);
    EXPECT_EQ(DataUtilities::ObjectTypeName(DataType3DEffectLayer), QStringLiteral("Partikelebene"));
    // A name the translator does not know comes back as its source text, with the translator still
    // installed.
    EXPECT_EQ(DataUtilities::ObjectTypeName(DataTypeCameraLayer), QStringLiteral("CameraLayer"));
    // The checks above do not end the test when they fail, so this line is reached and the
    // translator does not stay behind for other tests.
    QCoreApplication::removeTranslator(&translator);
}

// Looks up the identifier and the property manager by code and compares both with what the object
// itself gives. Parts of an object, such as an emitter's shape or a force's strategy, have codes,
// identifiers and managers of their own.
TEST(ObjectAccess, EachObjectCodeReachesItsObjectsIdentifierAndProperties) {
    DataTestObjects o;
    struct Row {
        DataType code;
        kcore::KtID id;
        project::PropertyManager* manager; // null: the code has no property manager
    };
    // Layers of any kind give their identifier and manager in the same way, so one helper builds
    // their rows. The row keeps the address of the manager, which is valid as long as the test
    // objects live.
    const auto layerRow = [&o](DataType code) {
        return Row{code, o.Layer(code)->ID(), &o.Layer(code)->Animation()};
    };
    // The particle system and its life time are two codes for one object: both rows expect the
    // same identifier and the same manager. An identifier alone therefore does not tell which code
    // it came from.
    const std::vector<Row> rows = {
        {DataTypeVisualObject, o.clip->ID(), &o.clip->Properties()},
        {DataTypeAudioObject, o.sound->ID(), &o.sound->Properties()},
        {DataTypeTransition, o.transition->ID(), &o.transition->Animation()},
        layerRow(DataTypeAssetLayer),
        layerRow(DataType3DEffectLayer),
        layerRow(DataTypeCameraLayer),
        layerRow(DataTypeLightLayer),
        layerRow(DataTypeGradeLayer),
        layerRow(DataTypePointLayer),
        layerRow(DataTypeTextLayer),
        {DataTypeMask, o.mask->ID(), &o.mask->Animation()},
        {DataTypePathPoint, o.pathPoint->ID(), &o.pathPoint->Animation()},
        {DataTypeEffect3D, o.particles->ID(), &o.particles->Animation()},
        {DataTypeEmitterSystem, o.emitter->ID(), &o.emitter->Animation()},
        {DataTypeEmitterShape, o.emitter->Shape()->ID(), &o.emitter->Shape()->Animation()},
        {DataTypeDirectionStrategy, o.emitter->DirectionStrategy()->ID(),
         &o.emitter->DirectionStrategy()->Animation()},
        {DataTypeParticleSystem, o.system->ID(), &o.system->Animation()},
        {DataTypeParticleSystemLifeTime, o.system->ID(), &o.system->Animation()},
        {DataTypeFreeParticleSystem, o.freeSystem->ID(), &o.freeSystem->Animation()},
        {DataTypeDeflector, o.deflector->ID(), &o.deflector->Animation()},
        {DataTypeForce, o.force->ID(), &o.force->Animation()},
        {DataTypeDeflectorCollider, o.deflector->Shape()->ID(), &o.deflector->Shape()->Animation()},
        {DataTypeForceCollider, o.force->Shape()->ID(), &o.force->Shape()->Animation()},
        {DataTypeForceStrategy, o.force->Strategy()->ID(), &o.force->Strategy()->Animation()},
        {DataTypeVisualEffect, o.effect->ID(), &o.effect->Animation()},
        {DataTypeAudioEffect, o.audioEffect->ID(), &o.audioEffect->Animation()},
        // A tracker keeps its animated values in its tracking points.
        {DataTypeTracker, o.tracker->ID(), nullptr},
        {DataTypeTrackingPoint, o.tracker->PrimaryTrackingPoint()->ID(),
         &o.tracker->PrimaryTrackingPoint()->Animation()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        const QVariant object = o.Object(row.code);
        EXPECT_EQ(DataUtilities::GetObjectId(row.code, object), row.id);
        if (row.manager != nullptr) {
            // Compares addresses, not contents. The caller must get the manager of the object
            // itself, since a key frame added to a copy would never reach the object.
            EXPECT_EQ(&DataUtilities::GetPropertyManager(row.code, object), row.manager);
        } else {
            // The tracker is the one row with an identifier but no manager, so the two functions
            // do not accept the same set of codes.
            EXPECT_EQ(InvalidArgument([&] { DataUtilities::GetPropertyManager(row.code, object); }),
                      "Unknown object type");
        }
    }
    // Codes of whole documents, assets and tree rows name no object here, whatever the QVariant.
    for (const int code :
         {DataTypeNone, DataTypeProject, DataTypeSequence, DataTypeVideoTrack, DataTypeAudioTrack,
          DataTypeBinFolder, DataTypeMediaAsset, DataTypeImageAsset, DataTypeSolidAsset,
          DataTypeCompositionAsset, DataTypeMotionPath, DataTypeParticleTexture, DataTypePropertyGroup,
          DataTypeFieldRow, DataTypePropertyRow, DataTypeKeyFrame, DataTypeTracksGroup}) {
        SCOPED_TRACE(code);
        const QVariant object = o.Object(DataType(code));
        // Some of these codes do work elsewhere: a sequence has a name text and writable fields,
        // yet asking for its identifier here is refused.
        EXPECT_EQ(InvalidArgument([&] { DataUtilities::GetObjectId(DataType(code), object); }),
                  "Unknown object type");
        EXPECT_EQ(InvalidArgument([&] { DataUtilities::GetPropertyManager(DataType(code), object); }),
                  "Unknown object type");
    }
}

TEST(ObjectAccess, AnObjectThatIsNotTheCodesIsRefused) {
    DataTestObjects o;
    // The object can be wrong in several ways: a layer of another kind, an empty variant, a
    // variant of the right type around a null pointer, and a variant of an unrelated type.
    // Checking the type held by the variant would not be enough, as the null LayerPtr shows.
    const std::pair<DataType, QVariant> wrong[] = {
        {DataTypeCameraLayer, o.Object(DataTypeAssetLayer)}, // a layer of another kind
        {DataTypeAssetLayer, QVariant()},
        {DataTypeAssetLayer, QVariant::fromValue(project::LayerPtr())},
        {DataTypeVisualObject, o.Object(DataTypeAudioObject)},
        {DataTypeMask, QVariant(42)},
        {DataTypeTracker, o.Object(DataTypeTrackingPoint)},
    };
    for (const auto& [code, object] : wrong) {
        SCOPED_TRACE(code);
        EXPECT_EQ(InvalidArgument([&] { DataUtilities::GetObjectId(code, object); }), "Invalid object");
        // The same layer field is asked of clips, masks and trackers too. The answer is about the
        // object and not about the field, so a wrong object is reported first.
        EXPECT_EQ(InvalidArgument([&] { DataUtilities::GetFieldValue(code, object, DataFieldLayerName); }),
                  "Invalid object");
    }
}

TEST(ObjectAccess, KeyFramesAreFoundOnlyUnderKeysAndTimesTheyHave) {
    DataTestObjects o;
    project::PropertyManager& manager = o.mask->Animation();
    // Creates an animatable property with a value of 1 to hang key frames on. The test stops if
    // this fails, as the rest depends on it.
    ASSERT_EQ(manager.CreateProperty("strength", 1.0f, project::PropertyManager::Animatable),
              project::PropertyManager::kCreated);
    // Taken before the key is added and used until the end, so it must refer to the live list of
    // the property. The address check and the final count rely on that.
    const project::KeyFrameList& keys = manager.KeyFrames("strength");
    const project::KeyFrame key(10, 0.5f);
    manager.AddKeyFrame("strength", key);
    const QVariant mask = o.Object(DataTypeMask);

    EXPECT_EQ(&DataUtilities::GetKeyFrames(DataTypeMask, mask, "strength"), &keys);
    // Compared by identifier, because the key in the test and the key in the list are separate
    // objects. Adding a key keeps its identifier, which is what makes the lookup by identifier
    // possible.
    EXPECT_EQ(DataUtilities::GetKeyFrameAtTime(DataTypeMask, mask, "strength", 10).ID(), key.ID());
    // Here the address is compared: the result is the key stored in the list at frame 10, not a
    // copy of it.
    EXPECT_EQ(&DataUtilities::GetKeyFrameByID(DataTypeMask, mask, "strength", key.ID()), &keys.At(10));

    // Frame 11 is right next to the only key, at frame 10. The time has to match exactly; no
    // nearest key and no value in between is given.
    EXPECT_EQ(InvalidArgument([&] { DataUtilities::GetKeyFrameAtTime(DataTypeMask, mask, "strength", 11); }),
              "Keyframe does not exist at time");
    EXPECT_EQ(InvalidArgument([&] {
                  DataUtilities::GetKeyFrameByID(DataTypeMask, mask, "strength", kcore::KtID::Generate());
              }),
              "Keyframe does not exist");
    // Time 10 exists under "strength", and the next check uses an existing key identifier. The
    // property key is looked up first, so the message is about the property and not about the key
    // frame.
    EXPECT_EQ(InvalidArgument([&] { DataUtilities::GetKeyFrameAtTime(DataTypeMask, mask, "missing", 10); }),
              "Property key does not exist");
    EXPECT_EQ(
        InvalidArgument([&] { DataUtilities::GetKeyFrameByID(DataTypeMask, mask, "missing", key.ID()); }),
        "Property key does not exist");
    EXPECT_EQ(InvalidArgument([&] { DataUtilities::GetKeyFrames(DataTypeMask, mask, "missing"); }),
              "Property key does not exist");
    // A tracker has no property manager, so its key frames are refused with the message of the
    // manager lookup and not with one about the key.
    EXPECT_EQ(InvalidArgument([&] {
                  DataUtilities::GetKeyFrames(DataTypeTracker, o.Object(DataTypeTracker), "strength");
              }),
              "Unknown object type");
    // The failed lookups must not have created anything: the list still holds the single key.
    EXPECT_EQ(keys.Count(), 1u);
}

TEST(ObjectAccess, OnlyLayersThatHaveThemGiveTrackersEffectsAndMasks) {
    DataTestObjects o;
    // Counts through the codes, so it relies on the layer codes being consecutive from the asset
    // layer to the text layer.
    for (int code = DataTypeAssetLayer; code <= DataTypeTextLayer; ++code) {
        SCOPED_TRACE(code);
        const project::LayerPtr layer = o.Layer(DataType(code));
        const bool asset = code == DataTypeAssetLayer;
        // Gives three groups: the asset layer has trackers, effects and masks; the grade and text
        // layers have effects and masks but no trackers; the 3D effect, camera, light and point
        // layers have none of them.
        const bool lists = asset || code == DataTypeGradeLayer || code == DataTypeTextLayer;
        if (asset) {
            EXPECT_EQ(&DataUtilities::GetLayerTrackers(layer), &o.assetLayer->Trackers());
        } else {
            EXPECT_EQ(InvalidArgument([&] { DataUtilities::GetLayerTrackers(layer); }), "Invalid layer type");
        }
        if (lists) {
            // The loop only asks whether the call is accepted, because it holds the layer by its
            // general pointer. Whether the right list comes back is checked after the loop.
            EXPECT_NO_THROW(DataUtilities::GetLayerEffects(layer));
            EXPECT_NO_THROW(DataUtilities::GetLayerMasks(layer));
        } else {
            EXPECT_EQ(InvalidArgument([&] { DataUtilities::GetLayerEffects(layer); }), "Invalid layer type");
            EXPECT_EQ(InvalidArgument([&] { DataUtilities::GetLayerMasks(layer); }), "Invalid layer type");
        }
    }
    // Done with the concrete layer objects and by address, so the caller is shown to get the
    // layer's own list, where a change takes effect.
    EXPECT_EQ(&DataUtilities::GetLayerEffects(o.assetLayer), &o.assetLayer->Effects());
    EXPECT_EQ(&DataUtilities::GetLayerMasks(o.assetLayer), &o.assetLayer->Masks());
    EXPECT_EQ(&DataUtilities::GetLayerEffects(o.grade), &o.grade->Effects());
    EXPECT_EQ(&DataUtilities::GetLayerMasks(o.grade), &o.grade->Masks());
    EXPECT_EQ(&DataUtilities::GetLayerEffects(o.text), &o.text->Effects());
    EXPECT_EQ(&DataUtilities::GetLayerMasks(o.text), &o.text->Masks());
    // A null layer counts as an invalid object, while a real layer of the wrong kind gets "Invalid
    // layer type".
    EXPECT_EQ(InvalidArgument([] { DataUtilities::GetLayerEffects(nullptr); }), "Invalid object");
}

TEST(ObjectAccess, IdentifierTextsJoinTheIdentifierAndTheKeyOrName) {
    // A fixed identifier in place of a generated one, so that the joined texts can be written out
    // in full.
    const kcore::KtID id("0123abcd-0000-4000-8000-00000000002a");
    const QString text = QStringLiteral("0123abcd-0000-4000-8000-00000000002a");
    // The argument type picks the overload: a std::string is taken as a property key and a
    // DataField as its number. Both are joined with an underscore, giving "..._position" and
    // "..._3000".
    EXPECT_EQ(DataUtilities::FieldIdentifier(id, std::string(project::keys::kPosition)),
              text + QStringLiteral("_position"));
    EXPECT_EQ(DataUtilities::FieldIdentifier(id, DataFieldLayerName), text + QStringLiteral("_3000"));
    // The key "3000" and the field numbered 3000 give the same text. The two sorts of identifier
    // stay apart only as long as no property key is spelled like a field number.
    EXPECT_EQ(DataUtilities::FieldIdentifier(id, std::string("3000")),
              DataUtilities::FieldIdentifier(id, DataFieldLayerName));
    // Names are joined without an underscore, so the text ends in "2aBlur". The identifier part is
    // 36 characters long, and the name starts right after it.
    EXPECT_EQ(DataUtilities::NamedItemIdentifier(id, QStringLiteral("Blur")), text + QStringLiteral("Blur"));
}

TEST(MetaTypes, ObjectsAndValuesTravelUnderTheirNames) {
    // The names are spelled out in full because they are looked up as text. A name need not repeat
    // the C++ type: the colour is known as oxel::project::OxelColor but is a
    // kcore::KtColorRGBA_32f. The list has one LayerPtr and no pointer per layer kind, so the
    // variant's type alone does not tell a camera layer from a text layer.
    const std::pair<const char*, QMetaType> names[] = {
        {"oxel::ui::common::DataType", QMetaType::fromType<DataType>()},
        {"oxel::ui::common::Scale3DLinked", QMetaType::fromType<Scale3DLinked>()},
        {"kcore::KtID", QMetaType::fromType<kcore::KtID>()},
        {"oxel::project::ProjectPtr", QMetaType::fromType<project::ProjectPtr>()},
        {"oxel::project::EditorSequencePtr", QMetaType::fromType<project::EditorSequencePtr>()},
        {"oxel::project::VideoTrackPtr", QMetaType::fromType<project::VideoTrackPtr>()},
        {"oxel::project::AudioTrackPtr", QMetaType::fromType<project::AudioTrackPtr>()},
        {"oxel::project::VisualObjectPtr", QMetaType::fromType<project::VisualObjectPtr>()},
        {"oxel::project::AudioObjectPtr", QMetaType::fromType<project::AudioObjectPtr>()},
        {"oxel::project::TransitionPtr", QMetaType::fromType<project::TransitionPtr>()},
        {"oxel::project::BinFolderPtr", QMetaType::fromType<project::BinFolderPtr>()},
        {"oxel::project::MediaAssetPtr", QMetaType::fromType<project::MediaAssetPtr>()},
        {"oxel::project::ImageAssetPtr", QMetaType::fromType<project::ImageAssetPtr>()},
        {"oxel::project::SolidAssetPtr", QMetaType::fromType<project::SolidAssetPtr>()},
        {"oxel::project::CompositionAssetPtr", QMetaType::fromType<project::CompositionAssetPtr>()},
        {"oxel::project::LayerPtr", QMetaType::fromType<project::LayerPtr>()},
        {"oxel::project::MaskPtr", QMetaType::fromType<project::MaskPtr>()},
        {"oxel::project::PathPointPtr", QMetaType::fromType<project::PathPointPtr>()},
        {"oxel::project::Effect3DPtr", QMetaType::fromType<project::Effect3DPtr>()},
        {"oxel::project::EffectInstancePtr", QMetaType::fromType<project::EffectInstancePtr>()},
        {"oxel::project::TrackerPtr", QMetaType::fromType<project::TrackerPtr>()},
        {"oxel::project::TrackingPointPtr", QMetaType::fromType<project::TrackingPointPtr>()},
        {"oxel::pyrel::EmitterSystemPtr", QMetaType::fromType<pyrel::EmitterSystemPtr>()},
        {"oxel::pyrel::EmitterShapePtr", QMetaType::fromType<pyrel::EmitterShapePtr>()},
        {"oxel::pyrel::DirectionStrategyPtr", QMetaType::fromType<pyrel::DirectionStrategyPtr>()},
        {"oxel::pyrel::ParticleSystemPtr", QMetaType::fromType<pyrel::ParticleSystemPtr>()},
        {"oxel::pyrel::DeflectorPtr", QMetaType::fromType<pyrel::DeflectorPtr>()},
        {"oxel::pyrel::ForcePtr", QMetaType::fromType<pyrel::ForcePtr>()},
        {"oxel::pyrel::ColliderPtr", QMetaType::fromType<pyrel::ColliderPtr>()},
        {"oxel::pyrel::ForceStrategyPtr", QMetaType::fromType<pyrel::ForceStrategyPtr>()},
        {"oxel::project::BPC", QMetaType::fromType<project::BPC>()},
        {"oxel::project::PAR", QMetaType::fromType<project::PAR>()},
        {"oxel::project::AudioSamplingRate", QMetaType::fromType<project::AudioSamplingRate>()},
        {"oxel::project::CompositionRenderSettings::FalloffType",
         QMetaType::fromType<project::CompositionRenderSettings::FalloffType>()},
        {"oxel::project::Scale3D", QMetaType::fromType<project::Scale3D>()},
        {"oxel::project::Orientation3D", QMetaType::fromType<project::Orientation3D>()},
        {"oxel::project::OxelColor", QMetaType::fromType<kcore::KtColorRGBA_32f>()},
        {"kcore::matl::KtPoint2_32f", QMetaType::fromType<kcore::matl::KtPoint2_32f>()},
        {"kcore::matl::KtPoint3_32f", QMetaType::fromType<kcore::matl::KtPoint3_32f>()},
        {"kcore::matl::KtVector2_32f", QMetaType::fromType<kcore::matl::KtVector2_32f>()},
        {"kcore::matl::KtVector3_32f", QMetaType::fromType<kcore::matl::KtVector3_32f>()},
    };
    // The lookup by name finds a type of the program only once it has been registered under that
    // name. An unknown name gives an invalid type, which equals none of the expected ones.
    for (const auto& [name, type] : names)
        EXPECT_EQ(QMetaType::fromName(name), type) << name;
}

} // namespace
