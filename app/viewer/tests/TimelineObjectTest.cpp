// The viewer's handle on project objects: identifier, DataType and properties by kind.

#include <model/AssetMetaTypes.h>
#include <model/DataMetaTypes.h>
#include <model/LayerMetaTypes.h>
#include <model/MaskMetaTypes.h>
#include <model/ParticleMetaTypes.h>
#include <model/SequenceMetaTypes.h>

#include <viewer/TimelineObject.h>

#include <project/EditorSequence.h>
#include <project/SolidAsset.h>
#include <project/TextLayer.h>
#include <pyrel/Collider.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace oxel;
using oxel::ui::viewer::TimelineObject;

TEST(TimelineObjectTest, KindsGiveTheirDataTypeIdAndProperties) {
    const project::MaskPtr mask = project::Mask::Create(L"Mask 1");
    const auto maskObject = TimelineObject::Create(mask);
    EXPECT_EQ(maskObject->DataType(), 1600);
    EXPECT_EQ(maskObject->ID(), mask->ID());
    // Compares addresses, so the handle must expose the object's own property store and not a copy
    // of it.
    EXPECT_EQ(maskObject->Properties(), &mask->Animation());
    const QVariant variant = maskObject->ToVariant();
    // Qt 6 keeps the registered name as an alias of the pointer's own type name.
    ui::common::RegisterDataMetaTypes();
    EXPECT_EQ(variant.metaType(), QMetaType::fromName("oxel::project::MaskPtr"));
    EXPECT_EQ(variant.value<project::MaskPtr>(), mask);

    // The pointer is held as a general layer, so the 1506 has to come from the kind of layer
    // behind it and not from the pointer's type.
    const project::LayerPtr text = project::TextLayer::Create(L"Title", 64, 36);
    const auto textObject = TimelineObject::Create(text);
    EXPECT_EQ(textObject->DataType(), 1506);
    EXPECT_EQ(textObject->AsLayer(), text);
    EXPECT_EQ(textObject->Properties(), &text->Animation());

    const auto sequence = project::EditorSequence::Create(project::AudioVideoSettings::Preset_PAL, 25);
    const auto plane = project::SolidAsset::Create(L"Plane", {1, 1, 1, 1}, 8, 8, project::PAR_Square);
    // A visual object is made from an asset and a sequence, which is why both are built first.
    const project::VisualObjectPtr clip = project::VisualObject::Create(plane, sequence);
    const auto clipObject = TimelineObject::Create(clip);
    EXPECT_EQ(clipObject->DataType(), 1203);
    EXPECT_EQ(clipObject->AsVisualObject(), clip);
    EXPECT_EQ(clipObject->Properties(), &clip->Properties());
    // An accessor for the wrong kind throws instead of returning null, so callers must know the
    // kind before they ask.
    EXPECT_THROW(clipObject->AsLayer(), boost::bad_get);
    EXPECT_THROW(textObject->AsVisualObject(), boost::bad_get);
}

// One collider wrapped for two owners keeps its id and properties, while the DataType changes from
// 1800 to 1801. The id alone therefore does not tell the two handles apart.
TEST(TimelineObjectTest, ACollidersDataTypeComesFromItsOwner) {
    const pyrel::ColliderPtr collider = pyrel::Collider::Create(pyrel::Collider::Cuboid);
    const auto ofDeflector = TimelineObject::Create(collider, TimelineObject::OwnerDeflector);
    const auto ofForce = TimelineObject::Create(collider, TimelineObject::OwnerForce);
    EXPECT_EQ(ofDeflector->DataType(), 1800);
    EXPECT_EQ(ofForce->DataType(), 1801);
    EXPECT_EQ(ofDeflector->ID(), ofForce->ID());
    EXPECT_EQ(ofDeflector->Properties(), &collider->Animation());
    try {
        // Leaving out the owner must throw, as no DataType can be chosen; the next line is reached
        // only if it did not.
        TimelineObject::Create(collider);
        ADD_FAILURE() << "a collider without owner was made";
    } catch (const std::logic_error& e) {
        // std::domain_error derives from std::logic_error and would land in this catch as well, so
        // the message is what tells the two failures apart.
        EXPECT_STREQ(e.what(), "ColliderPtr is undefined");
    }
}

TEST(TimelineObjectTest, AnEmptyPointerMakesNoObject) {
    // The pointers are empty but typed, so the variant itself always holds a kind. What must be
    // noticed is the null inside it.
    for (const auto& empty : {ui::viewer::TimelineObjectVariant(project::MaskPtr()),
                              ui::viewer::TimelineObjectVariant(project::LayerPtr()),
                              ui::viewer::TimelineObjectVariant(pyrel::ColliderPtr())}) {
        try {
            // The owner is given so that the empty collider fails for being empty and not for
            // lacking an owner.
            TimelineObject::Create(empty, TimelineObject::OwnerForce);
            ADD_FAILURE() << "an empty pointer was made an object";
        } catch (const std::domain_error& e) {
            EXPECT_STREQ(e.what(), "Unknown object type");
        }
    }
}

} // namespace
