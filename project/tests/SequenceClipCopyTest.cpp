/*
 * Checks what survives when a timeline clip is duplicated, assigned or written to an XML fragment
 * and read back. A shared fixture builds one video clip with an effect, a link and a position. The
 * tests join transitions to it as they need them, run one operation and compare the result with
 * the source. Copying gives new identities, assignment keeps the target's own, and reading
 * restores the stored ones. The later tests edit serialized fragments to show which damage is
 * refused with an error and which is taken as it stands.
 */
#include <project/testing/SequenceTestSupport.h>

#include <project/EffectInstance.h>

#include <boost/lexical_cast/bad_lexical_cast.hpp>
#include <boost/variant/get.hpp>

namespace oxel::project {
// Assignment is private: the timeline's undo commands use it.
struct SequenceObjectTestAccess {
    // Access to a private operator is granted to a named type, so the struct's name and namespace
    // must stay as they are. The operands are references, so callers dereference their clip
    // pointers and neither argument can be null.
    static void Assign(VisualObject& target, const VisualObject& source) { target = source; }
};
} // namespace oxel::project

using namespace sequencetest;
using kcore::matl::KtPoint2_32f;

namespace {

// A video clip [10, 30) on the first track between two neighbours, with an effect and
// transitions at both ends; the dissolve and the glow are loaded.
class ClipCopies : public SequenceFixture {
protected:
    // The plug-in members have default initialisers, so they already exist when this body runs and
    // hands them to the manager.
    ClipCopies() {
        plugins->Add(glow);
        plugins->Add(dissolve);
        before = AddVideo(Video(), 0, 10);
        clip = AddVideo(Video(), 10, 30);
        // The offset, link and position are set to recognisable values so that a copy or a read
        // which dropped one would show up in a comparison.
        clip->SetAssetInstanceStart(4);
        clip->SetLinkedObjectID(KtID::Generate());
        clip->SetPosition(KtPoint2_32f(12, 34));
        const EffectInstancePtr effect = EffectInstance::Create(glow);
        // The effect is told its clip and sequence by hand; the copy test later relies on this
        // when it compares the parent of each effect with the ID of the clip that holds it.
        effect->SetParent(clip->ID(), sequence->ID());
        clip->AddEffect(effect);
    }

    // A transition from one clip (or none) to another (or none), set in their slots.
    TransitionPtr Join(const SequenceObjectPtr& from, const SequenceObjectPtr& to, int length) {
        // The bond is stored on both sides: the transition holds the clip IDs, and each clip holds
        // the transition in a slot. A null end is skipped and its ID stays null, which is what
        // makes a fade. Join(clip, nullptr, 6) is a fade out of 6 frames, and Join(nullptr, clip,
        // 3) a fade in of 3.
        const TransitionPtr transition = Transition::Create(dissolve);
        transition->SetLength(length);
        if (from) {
            transition->SetFromObject(from->ID());
            from->SetOutgoingTransition(transition);
        }
        if (to) {
            transition->SetToObject(to->ID());
            to->SetIncomingTransition(transition);
        }
        return transition;
    }

    // Shared owners kept by the fixture besides the manager, so a test that wants a plug-in gone
    // has to reset these as well.
    std::shared_ptr<testsupport::FakePlugin> glow = MakeGlow();
    std::shared_ptr<FakeVideoTransitionPlugin> dissolve = MakeDissolve();
    VisualObjectPtr before;
    VisualObjectPtr clip;
};

} // namespace

// The false argument leaves out all transitions, even the fade at the end, which would be copied
// with true.
TEST_F(ClipCopies, ACopyIsASeparateClipOfTheSameFrames) {
    Join(before, clip, 4);
    Join(clip, nullptr, 6);
    const VisualObjectPtr copy = VisualObject::Copy(clip, false);
    EXPECT_NE(copy->ID(), clip->ID());
    // The copy still knows its sequence, but it has no track and its link is cleared. The fixture
    // gave the source both, so null here is the work of Copy and not a default carried over.
    EXPECT_TRUE(copy->ParentTrackID().IsNull());
    EXPECT_TRUE(copy->LinkedObjectID().IsNull());
    EXPECT_EQ(copy->IncomingTransition(), nullptr);
    EXPECT_EQ(copy->OutgoingTransition(), nullptr);
    EXPECT_EQ(copy->StartFrame(), 10);
    EXPECT_EQ(copy->EndFrame(), 30);
    EXPECT_EQ(copy->AssetInstanceStart(), 4);
    EXPECT_EQ(copy->ParentSequenceID(), sequence->ID());
    EXPECT_EQ(copy->Name(), clip->Name());
    EXPECT_EQ(copy->AssetID(), solid->ID());
    EXPECT_EQ(sequence->FindObjectByID(copy->ID()), nullptr); // on no list

    // Equal but separate properties.
    EXPECT_EQ(Values(copy->Properties()), Values(clip->Properties()));
    copy->SetPosition(KtPoint2_32f(1, 1));
    EXPECT_EQ(clip->Position(), KtPoint2_32f(12, 34));

    // New effect instances that belong to the copy.
    ASSERT_EQ(copy->Effects().Count(), 1u);
    // The count is asserted first because this index would be out of range on an empty list.
    const EffectInstancePtr& effect = copy->Effects()[0];
    EXPECT_NE(effect, clip->Effects()[0]);
    EXPECT_EQ(effect->ParentID(), copy->ID());
    EXPECT_EQ(effect->ParentTimelineID(), sequence->ID());
    EXPECT_EQ(clip->Effects()[0]->ParentID(), clip->ID());
    // Changing the copy's radius to 50 must leave the source at 5, which proves that the animation
    // values are not shared between the two instances.
    effect->Animation().SetStaticValue("radius", 50.0f);
    EXPECT_EQ(boost::get<float>(clip->Effects()[0]->Animation().StaticValue("radius")), 5.0f);
    // A null source gives a null result instead of a failure, whichever flag is passed.
    EXPECT_EQ(VisualObject::Copy(nullptr, true), nullptr);
}

TEST_F(ClipCopies, OnlyFadesGoWithTheCopy) {
    const TransitionPtr joining = Join(before, clip, 4);
    const TransitionPtr fadeOut = Join(clip, nullptr, 6);
    // Changed on the source's fade before copying, so that finding 0.8 on the copied one shows
    // that the properties travel along with the length.
    fadeOut->Properties().SetStaticValue("softness", 0.8f);
    VisualObjectPtr copy = VisualObject::Copy(clip, true);
    EXPECT_EQ(copy->IncomingTransition(), nullptr); // it joins the source to its neighbour
    ASSERT_NE(copy->OutgoingTransition(), nullptr);
    const TransitionPtr copied = copy->OutgoingTransition();
    EXPECT_NE(copied, fadeOut);
    EXPECT_NE(copied->ID(), fadeOut->ID());
    // The copied fade is tied to the new clip: its from end holds the copy's ID, not the source's,
    // and its open end stays null.
    EXPECT_EQ(copied->FromObject(), copy->ID());
    EXPECT_TRUE(copied->ToObject().IsNull());
    EXPECT_EQ(copied->Length(), 6);
    EXPECT_EQ(boost::get<float>(copied->Properties().StaticValue("softness")), 0.8f);
    EXPECT_EQ(clip->OutgoingTransition(), fadeOut); // the source keeps its own

    // A fade in is copied the same way; a joining transition at the end is not.
    clip->ClearOutgoingTransition();
    // Both slots are emptied before the second half, which swaps the roles: the fade is now at the
    // start and the joining transition at the end.
    clip->ClearIncomingTransition();
    const TransitionPtr fadeIn = Join(nullptr, clip, 3);
    // Starts at frame 30, exactly where the half-open range [10, 30) of the clip ends, so the two
    // are neighbours without overlapping.
    const VisualObjectPtr after = AddVideo(Video(), 30, 40);
    Join(clip, after, 2);
    copy = VisualObject::Copy(clip, true);
    ASSERT_NE(copy->IncomingTransition(), nullptr);
    EXPECT_EQ(copy->IncomingTransition()->ToObject(), copy->ID());
    EXPECT_TRUE(copy->IncomingTransition()->FromObject().IsNull());
    EXPECT_EQ(copy->OutgoingTransition(), nullptr);
}

TEST_F(ClipCopies, ACopyWhosePluginsAreGoneLeavesTheirSlotsEmpty) {
    Join(nullptr, clip, 3);
    Join(clip, nullptr, 3);
    plugins->Remove(dissolve);
    plugins->Remove(glow);
    // Removal from the manager is not enough, as the fixture's own pointers would keep the plug-in
    // objects alive during Copy.
    dissolve.reset();
    glow.reset();
    const VisualObjectPtr copy = VisualObject::Copy(clip, true);
    EXPECT_EQ(copy->IncomingTransition(), nullptr);
    EXPECT_EQ(copy->OutgoingTransition(), nullptr);
    EXPECT_TRUE(copy->Effects().IsEmpty());
    // Only the copy goes without the effect; the source still lists its own.
    EXPECT_EQ(clip->Effects().Count(), 1u);
    EXPECT_NO_THROW(copy->Serialize());
}

TEST_F(ClipCopies, AnAudioCopyKeepsItsLevelAndMute) {
    const AudioObjectPtr sound = AddAudio(Audio(), 5, 25);
    sound->SetMuted(true);
    sound->SetLevels(-12.5f);
    const AudioObjectPtr copy = AudioObject::Copy(sound, false);
    EXPECT_TRUE(copy->IsMuted());
    EXPECT_EQ(copy->Levels(), -12.5f);
    // The length follows from the copied range: 25 - 5 = 20 frames.
    EXPECT_EQ(copy->Length(), 20);
    copy->SetLevels(3);
    EXPECT_EQ(sound->Levels(), -12.5f);
    EXPECT_EQ(AudioObject::Copy(nullptr, false), nullptr);
}

TEST_F(ClipCopies, AssignmentTakesEverythingButTheID) {
    // Created without being placed on a track, so the track ID found after the assignment can only
    // have come from the source.
    const VisualObjectPtr target = VisualObject::Create(solid, sequence);
    // Both IDs are saved by value beforehand, so the checks compare with the state before the
    // assignment.
    const KtID own = target->ID();
    const KtID source = clip->ID();
    SequenceObjectTestAccess::Assign(*target, *clip);
    EXPECT_EQ(target->ID(), own);
    EXPECT_EQ(target->StartFrame(), 10);
    EXPECT_EQ(target->EndFrame(), 30);
    EXPECT_EQ(target->Position(), KtPoint2_32f(12, 34));
    // Unlike Copy, assignment takes over the link and the parent track.
    EXPECT_EQ(target->LinkedObjectID(), clip->LinkedObjectID());
    EXPECT_EQ(target->ParentTrackID(), Video().ID());
    EXPECT_EQ(clip->ID(), source);
}

// --- the clip element ---------------------------------------------------------------------------

TEST_F(ClipCopies, TheClipElementHoldsItsFieldsInOrder) {
    QDomDocument doc;
    QDomElement root = Root(doc, clip->Serialize());
    EXPECT_EQ(root.tagName(), "VisualObject");
    EXPECT_EQ(root.attribute("Version"), "0");
    // Comparing whole vectors fixes the order as well as the set of children: an added, dropped or
    // moved element fails the test. Audio clips have one more child, Muted, between EndFrame and
    // ParentTrackID.
    EXPECT_EQ(ChildTags(root),
              (std::vector<std::string>{"ID", "SequenceID", "Name", "AssetID", "AssetType",
                                        "AssetInstanceStart", "StartFrame", "EndFrame", "ParentTrackID",
                                        "LinkedObjectID", "PropertyManager", "Effects"}));
    EXPECT_EQ(root.firstChildElement("AssetType").text(), "2");
    EXPECT_EQ(root.firstChildElement("StartFrame").text(), "10");
    // elementsByTagName searches all descendants and not just direct children, so a nested
    // Instance would be counted too.
    EXPECT_EQ(root.firstChildElement("Effects").elementsByTagName("Instance").count(), 1);

    // Transitions never travel in the fragment; a clip on no track writes the null identifier.
    Join(before, clip, 4);
    // The clip was first serialized without transitions. It is serialized again at the end of the
    // test, now with both slots filled, so the missing InTrans and OutTrans mean something.
    Join(clip, nullptr, 6);
    const AudioObjectPtr sound = AudioObject::Create(solid, sequence);
    sound->SetAssetInstanceStart(-3);
    QDomDocument audioDoc;
    root = Root(audioDoc, sound->Serialize());
    EXPECT_EQ(root.tagName(), "AudioObject");
    EXPECT_EQ(ChildTags(root),
              (std::vector<std::string>{"ID", "SequenceID", "Name", "AssetID", "AssetType",
                                        "AssetInstanceStart", "StartFrame", "EndFrame", "Muted",
                                        "ParentTrackID", "LinkedObjectID", "PropertyManager", "Effects"}));
    EXPECT_EQ(root.firstChildElement("Muted").text(), "0");
    EXPECT_EQ(root.firstChildElement("AssetInstanceStart").text(), "-3");
    EXPECT_EQ(root.firstChildElement("ParentTrackID").text(), "00000000-0000-0000-0000-000000000000");
    EXPECT_TRUE(Root(doc, clip->Serialize()).firstChildElement("InTrans").isNull());
    EXPECT_TRUE(Root(doc, clip->Serialize()).firstChildElement("OutTrans").isNull());
}

TEST_F(ClipCopies, AFragmentGivesTheSameClipWithoutTransitions) {
    Join(before, clip, 4);
    Join(clip, nullptr, 6);
    // Even a text that holds transitions gives none.
    const std::wstring text = EditXml(clip->Serialize(), [&](QDomElement& e) {
        // Nodes belong to the document that made them, so the wrapper is created by the clip's
        // document and the serialized transition is deep-imported into it before being appended.
        QDomElement in = e.ownerDocument().createElement("OutTrans");
        QDomDocument transition;
        in.appendChild(
            e.ownerDocument().importNode(Root(transition, clip->OutgoingTransition()->Serialize()), true));
        e.appendChild(in);
    });
    const VisualObjectPtr read = VisualObject::CreateFromXml(text, plugins);
    EXPECT_EQ(read->ID(), clip->ID());
    EXPECT_EQ(read->StartFrame(), 10);
    EXPECT_EQ(read->EndFrame(), 30);
    EXPECT_EQ(read->AssetInstanceStart(), 4);
    EXPECT_EQ(read->ParentTrackID(), Video().ID());
    EXPECT_EQ(read->LinkedObjectID(), clip->LinkedObjectID());
    EXPECT_EQ(Values(read->Properties()), Values(clip->Properties()));
    EXPECT_EQ(read->IncomingTransition(), nullptr);
    EXPECT_EQ(read->OutgoingTransition(), nullptr);
    ASSERT_EQ(read->Effects().Count(), 1u);
    // Reading restores the stored identities of the clip and its effect, where Copy makes new
    // ones.
    EXPECT_EQ(read->Effects()[0]->ID(), clip->Effects()[0]->ID());

    // Without a plug-in manager the effects stay behind.
    EXPECT_TRUE(VisualObject::CreateFromXml(clip->Serialize(), nullptr)->Effects().IsEmpty());
    const AudioObjectPtr sound = AddAudio(Audio(), 2, 9);
    sound->SetMuted(true);
    sound->SetLevels(-1.5f);
    const AudioObjectPtr heard = AudioObject::CreateFromXml(sound->Serialize(), plugins);
    EXPECT_TRUE(heard->IsMuted());
    EXPECT_EQ(heard->Levels(), -1.5f);
    EXPECT_EQ(heard->ParentTrackID(), Audio().ID());
}

TEST_F(ClipCopies, ReadingAClipRefusesWhatItCannotTake) {
    const AudioObjectPtr sound = AudioObject::Create(solid, sequence);
    // Builds an edit for the table below. The keys are captured by value because the returned
    // function runs after this call has ended.
    const auto RemoveProperties = [](std::vector<QString> keys) {
        return [keys](QDomElement& e) {
            QDomElement properties = e.firstChildElement("PropertyManager");
            for (const QString& key : keys)
                properties.removeChild(properties.firstChildElement(key));
        };
    };
    // Each row damages a good fragment in one way and gives the exact error text. Where several
    // properties are missing, the text names just one: with speed and opacity both removed it is
    // opacity, whatever the order of the keys. With no property element at all it is opacity for
    // video and audioLevel for audio.
    struct Case {
        const char* label;
        bool audio;
        std::function<void(QDomElement&)> edit;
        std::string error; // ProjectError's text
    } cases[] = {
        {"newer element", false, [](QDomElement& e) { e.setAttribute("Version", "1"); },
         "other: The project file was saved by a newer version of the application than this one."},
        {"no version", false, [](QDomElement& e) { e.removeAttribute("Version"); },
         "other: VisualObject is missing attribute Version\n"},
        {"a clip of the other kind", true, [](QDomElement& e) { e.setTagName("VisualObject"); },
         "other: Wrong tag name\nAudioObject"},
        {"no properties", false, [](QDomElement& e) { RemoveChild(e, "PropertyManager"); }, "9 opacity"},
        {"no audio properties", true, [](QDomElement& e) { RemoveChild(e, "PropertyManager"); },
         "9 audioLevel"},
        {"no rotation", false, RemoveProperties({"rotationZ"}), "9 rotationZ"},
        {"neither opacity nor speed", false, RemoveProperties({"speed", "opacity"}), "9 opacity"},
        {"no speed", true, RemoveProperties({"speed"}), "9 speed"},
        {"no mute switch", true, [](QDomElement& e) { RemoveChild(e, "Muted"); },
         "other: Missing element\nMuted"},
        {"no end", false, [](QDomElement& e) { RemoveChild(e, "EndFrame"); },
         "other: Missing element\nEndFrame"},
        {"no link", false, [](QDomElement& e) { RemoveChild(e, "LinkedObjectID"); },
         "other: Missing element\nLinkedObjectID"},
        {"bad asset identifier", false, [](QDomElement& e) { SetChildText(e, "AssetID", "{x}"); },
         "other: Cannot construct KtID from string"},
        {"effect of a plug-in not loaded", false,
         [](QDomElement& e) {
             QDomElement instance = e.firstChildElement("Effects").firstChildElement("Instance");
             // A freshly generated ID matches no loaded plug-in. The message still names Glow,
             // which a lookup by that ID could not supply.
             SetChildText(instance, "PluginID", QString::fromStdString(KtID::Generate().ToStdString()));
         },
         "other: This project uses the Glow plugin but it cannot be found."},
        {"not XML", false, [](QDomElement& e) { e.ownerDocument().removeChild(e); },
         "other: Wrong tag name\nVisualObject"},
    };
    // The source is serialized anew for every row, so edits do not pile up, and the trace label
    // tells which row failed.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        if (test.audio)
            EXPECT_EQ(ProjectError([&] {
                          AudioObject::CreateFromXml(EditXml(sound->Serialize(), test.edit), plugins);
                      }),
                      test.error);
        else
            EXPECT_EQ(ProjectError([&] {
                          VisualObject::CreateFromXml(EditXml(clip->Serialize(), test.edit), plugins);
                      }),
                      test.error);
    }
    // The mute switch is parsed strictly: a word, a leading space and empty text all throw, while
    // a StartFrame that is no number is let through in the next test.
    for (const char* muted : {"true", " 1", ""}) {
        const std::wstring text =
            EditXml(sound->Serialize(), [&](QDomElement& e) { SetChildText(e, "Muted", muted); });
        EXPECT_THROW(AudioObject::CreateFromXml(text, plugins), boost::bad_lexical_cast) << muted;
    }
}

TEST_F(ClipCopies, ReadingAClipTakesLooseValuesAsTheyAre) {
    // Tag case, numbers that are no numbers, an unknown asset kind and a property of another kind.
    const std::wstring text = EditXml(clip->Serialize(), [](QDomElement& e) {
        // The tag is matched without regard to case, though a different name is refused, as the
        // table above shows.
        e.setTagName("visualobject");
        // Text that is no number reads as 0, so the clip comes back as [0, 30) and no error is
        // raised.
        SetChildText(e, "StartFrame", "ten");
        SetChildText(e, "AssetType", "7");
        QDomElement opacity = e.firstChildElement("PropertyManager").firstChildElement("opacity");
        QDomDocument doc;
        // The literal 50.0 is a double, which gives this opacity another kind than the float the
        // clip works with. It is built through a real manager so that its serialized form is
        // genuine.
        const PropertyManagerPtr wrong = PropertyManager::Create();
        wrong->CreateProperty("opacity", 50.0, PropertyManager::Animatable);
        const QDomElement replacement = Root(doc, wrong->Serialize()).firstChildElement("opacity");
        e.firstChildElement("PropertyManager")
            .replaceChild(e.ownerDocument().importNode(replacement, true), opacity);
    });
    const VisualObjectPtr read = VisualObject::CreateFromXml(text, plugins);
    EXPECT_EQ(read->StartFrame(), 0);
    EXPECT_EQ(read->EndFrame(), 30);
    EXPECT_EQ(static_cast<int>(read->AssetType()), 7);
    // The mismatch passes unnoticed while reading and surfaces only when the value is fetched.
    // Setting the opacity replaces the stored value, after which fetching works again.
    EXPECT_THROW(read->Opacity(), boost::bad_get);
    read->SetOpacity(20);
    EXPECT_EQ(read->Opacity(), 20.0f);
}
