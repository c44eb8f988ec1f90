/*
 * Checks how a sequence is written to XML and read back with its values, tracks, clips and the
 * transitions between clips. SequenceText writes the project's current sequence; several tests
 * change that text through a DOM callback, read the result and compare either values or the exact
 * error message. Reading sorts the clips, registers them by ID and joins a transition shared by
 * two clips into one object again. The tests also settle which faults stop a read and which are
 * passed over, and that clips kept as separate pieces of text read like the whole tree.
 */
#include <project/testing/SequenceTestSupport.h>

#include <boost/lexical_cast/bad_lexical_cast.hpp>
#include <boost/variant/get.hpp>

using namespace sequencetest;
using kcore::matl::KtPoint2_32f;

namespace {

// An edit starts from freshly written text of the fixture's sequence and leaves that sequence
// alone, so the cases of one test do not affect each other.
class SequenceXml : public SequenceFixture {
protected:
    // The sequence's element after edit has changed it, read back.
    EditorSequencePtr ReadEdited(const std::function<void(QDomElement&)>& edit) const {
        return ReadSequence(EditXml(SequenceText(), edit));
    }
    std::string ReadError(const std::function<void(QDomElement&)>& edit) const {
        return ThrownMessage([&] { ReadEdited(edit); });
    }
    // The result is a handle on the same tree, as QDomElement shares its node, so changes made
    // through it reach the document. The holder's first child element is taken whatever its tag.
    static QDomElement FirstTrack(QDomElement& sequenceElement, const char* holder) {
        return sequenceElement.firstChildElement(holder).firstChildElement();
    }
    static std::vector<int> Starts(const SequenceObjectList& objects) {
        std::vector<int> starts;
        objects.ForEach([&](ConstSequenceObjectPtr clip) { starts.push_back(clip->StartFrame()); });
        return starts;
    }
};

} // namespace

TEST_F(SequenceXml, ANewSequenceIsWrittenWithItsValuesAndOneTrackOfEachKind) {
    // The project and the fixture's pointer are set together so that SequenceText and the checks
    // against sequence speak of the same object. Its 250 frames become the out point.
    project->SetSequence(sequence = EditorSequence::Create(AudioVideoSettings::Preset_None, 250));
    QDomDocument doc;
    const QDomElement root = Root(doc, SequenceText());
    EXPECT_EQ(root.attribute("Version"), "0");
    EXPECT_EQ(ChildTags(root), (std::vector<std::string>{
                                   "ID", "Name", "CTI", "InPoint", "OutPoint", "TimelineZoom",
                                   "TimelineTimeFormat", "TimelineSnapMode", "PreviewSize", "PreviewMode",
                                   "AudioVideoSettings", "Video", "Audio", "ViewerState"}));
    // The ID is generated, so its entry has no fixed text and the loop puts in the sequence's own
    // ID instead.
    const std::pair<const char*, const char*> values[] = {{"ID", nullptr},
                                                          {"Name", "Editor"},
                                                          {"CTI", "0"},
                                                          {"InPoint", "0"},
                                                          {"OutPoint", "250"},
                                                          {"TimelineZoom", "0"},
                                                          {"TimelineTimeFormat", "1000"},
                                                          {"TimelineSnapMode", "1000"},
                                                          {"PreviewSize", "1001"},
                                                          {"PreviewMode", "1002"}};
    for (const auto& [tag, text] : values)
        EXPECT_EQ(root.firstChildElement(tag).text(),
                  text ? QString(text) : QString::fromStdString(sequence->ID().ToStdString()))
            << tag;
    EXPECT_EQ(ChildTags(root.firstChildElement("Video")), (std::vector<std::string>{"VideoTrack"}));

    // An audio track element in full.
    const QDomElement audio = root.firstChildElement("Audio").firstChildElement();
    EXPECT_EQ(audio.tagName(), "AudioTrack");
    EXPECT_EQ(audio.attribute("Version"), "0");
    EXPECT_EQ(ChildTags(audio), (std::vector<std::string>{"ID", "Name", "Muted", "Level", "Objects"}));
    EXPECT_EQ(audio.firstChildElement("ID").text().toStdString(), Audio().ID().ToStdString());
    EXPECT_EQ(audio.firstChildElement("Name").text(), "Audio 1");
    EXPECT_EQ(audio.firstChildElement("Muted").text(), "0");
    EXPECT_EQ(audio.firstChildElement("Level").text(), "0");
    EXPECT_FALSE(audio.firstChildElement("Objects").hasChildNodes());
    const QDomElement video = root.firstChildElement("Video").firstChildElement();
    EXPECT_EQ(ChildTags(video), (std::vector<std::string>{"ID", "Name", "Visible", "Objects"}));
    EXPECT_EQ(video.firstChildElement("Visible").text(), "1");

    // Without tracks, "Video" and "Audio" are still written.
    sequence->SetVideoTracks({});
    sequence->SetAudioTracks({});
    QDomDocument empty;
    const QDomElement bare = Root(empty, SequenceText());
    EXPECT_FALSE(bare.firstChildElement("Video").isNull());
    EXPECT_FALSE(bare.firstChildElement("Audio").hasChildNodes());
}

TEST_F(SequenceXml, ASequenceReadsBackWithEverything) {
    const auto dissolve = AddDissolve();
    sequence->SetName(L"Cut \u00e9 <final> & more");
    sequence->SetCurrentTimeIndicator(42);
    sequence->SetInPoint(3);
    sequence->SetOutPoint(-8);
    // The sum is the double next to 0.3, not 0.3 itself, so it comes back equal only if enough
    // digits are written; a double can need 17.
    sequence->SetTimelineZoom(0.1 + 0.2);
    sequence->SetTimelineTimeFormat(TimeFormat_Frames);
    sequence->SetTimelineSnapMode(SnapMode_Off);
    sequence->SetSequenceTrackPreviewSize(SequencePreviewSize_Large);
    // Cast from a bare number, to show that the mode passes through writing and reading as a
    // number.
    sequence->SetSequenceTrackPreviewMode(static_cast<SequencePreviewMode>(7));
    sequence->Settings().SetWidth(1280);
    sequence->Settings().SetHeight(720);
    sequence->Settings().SetFrameRate(23.976);
    const KtID view = sequence->ViewerPanelState().AddViewState();

    Video().SetVisible(false);
    const VideoTrackPtr second = VideoTrack::Create(sequence, L"");
    sequence->AddVideoTrack(second);
    Audio().SetMuted(true);
    Audio().SetLevel(0.5f);
    const VisualObjectPtr a = AddVideo(Video(), 0, 10);
    const VisualObjectPtr b = AddVideo(Video(), 10, 25);
    b->SetPosition(KtPoint2_32f(7, -7));
    // No clip here has this ID. The link is kept as an ID and not resolved on reading, so it
    // survives without a partner.
    b->SetLinkedObjectID(KtID::Generate());
    const VisualObjectPtr c = AddVideo(*second, 5, 6);
    const AudioObjectPtr sound = AddAudio(Audio(), 2, 40);
    sound->SetLevels(-3);
    // One object is set on both clips, out of a and into b, and itself names the two by ID. The
    // source ID is what b's entry in the file will refer to.
    const TransitionPtr joining = Transition::Create(dissolve);
    joining->SetFromObject(a->ID());
    joining->SetToObject(b->ID());
    joining->SetLength(6);
    joining->SetRelativeStartFrame(-3);
    a->SetOutgoingTransition(joining);
    b->SetIncomingTransition(joining);

    const EditorSequencePtr read = ReadSequence(SequenceText());
    EXPECT_EQ(read->ID(), sequence->ID());
    EXPECT_EQ(read->Name(), sequence->Name());
    EXPECT_EQ(read->CurrentTimeIndicator(), 42);
    EXPECT_EQ(read->InPoint(), 3);
    EXPECT_EQ(read->OutPoint(), -8);
    EXPECT_EQ(read->TimelineZoom(), 0.1 + 0.2); // exactly
    EXPECT_EQ(read->TimelineTimeFormat(), TimeFormat_Frames);
    EXPECT_EQ(read->TimelineSnapMode(), SnapMode_Off);
    EXPECT_EQ(read->SequenceTrackPreviewSize(), SequencePreviewSize_Large);
    EXPECT_EQ(read->SequenceTrackPreviewMode(), 7);
    EXPECT_EQ(read->Settings(), sequence->Settings());
    EXPECT_TRUE(read->ViewerPanelState().HasViewState(view));

    ASSERT_EQ(read->VideoTracks().Count(), 2u);
    ASSERT_EQ(read->AudioTracks().Count(), 1u);
    const VideoTrack& readVideo = *read->VideoTracks()[0];
    EXPECT_EQ(readVideo.ID(), Video().ID());
    EXPECT_FALSE(readVideo.IsVisible());
    EXPECT_EQ(read->VideoTracks()[1]->ID(), second->ID());
    EXPECT_EQ(read->VideoTracks()[1]->Name(), L"");
    EXPECT_TRUE(read->AudioTracks()[0]->IsMuted());
    EXPECT_EQ(read->AudioTracks()[0]->Level(), 0.5f);

    // The same clips on the same tracks, registered and found by their IDs.
    EXPECT_EQ(Starts(readVideo.Objects()), (std::vector<int>{0, 10}));
    // Looking the clips up by ID on their track shows that reading set the parent track and
    // entered them in the new sequence.
    for (const SequenceObjectPtr& clip : {SequenceObjectPtr(a), SequenceObjectPtr(b)})
        EXPECT_EQ(readVideo.Objects().GetByID(clip->ID())->EndFrame(), clip->EndFrame());
    EXPECT_EQ(read->VideoTracks()[1]->Objects().GetByID(c->ID())->StartFrame(), 5);
    const AudioObjectPtr readSound = read->FindAudioObjectByID(sound->ID());
    ASSERT_NE(readSound, nullptr);
    EXPECT_EQ(readSound->Levels(), -3.0f);
    EXPECT_EQ(readSound->EndFrame(), 40);
    const VisualObjectPtr readB = read->FindVisualObjectByID(b->ID());
    EXPECT_EQ(readB->Position(), KtPoint2_32f(7, -7));
    EXPECT_EQ(readB->LinkedObjectID(), b->LinkedObjectID());

    // The joining transition is one object again, held by both clips.
    const VisualObjectPtr readA = read->FindVisualObjectByID(a->ID());
    ASSERT_NE(readA->OutgoingTransition(), nullptr);
    // Compares pointers: two equal copies would fail, and a change made through one clip would
    // then not be seen by the other.
    EXPECT_EQ(readB->IncomingTransition(), readA->OutgoingTransition());
    EXPECT_EQ(readA->OutgoingTransition()->ID(), joining->ID());
    EXPECT_EQ(readA->OutgoingTransition()->RelativeStartFrame(), -3);
    EXPECT_EQ(readA->IncomingTransition(), nullptr);

    // And writes the same element again.
    const std::wstring written = SequenceText();
    // SequenceText writes whatever sequence the project holds, so the first text is kept before
    // the read sequence is put in.
    project->SetSequence(read);
    EXPECT_EQ(xmltest::Canonical(xml::ToQString(SequenceText()).toStdString()),
              xmltest::Canonical(xml::ToQString(written).toStdString()));
}

TEST_F(SequenceXml, AJoiningTransitionIsStoredInFullOnceAndByReferenceOnce) {
    const auto dissolve = AddDissolve();
    const VisualObjectPtr a = AddVideo(Video(), 0, 10);
    const VisualObjectPtr b = AddVideo(Video(), 10, 20);
    const TransitionPtr joining = Transition::Create(dissolve);
    joining->SetFromObject(a->ID());
    joining->SetToObject(b->ID());
    a->SetOutgoingTransition(joining);
    b->SetIncomingTransition(joining);
    const TransitionPtr fadeIn = Transition::Create(dissolve);
    fadeIn->SetToObject(a->ID());
    a->SetIncomingTransition(fadeIn);

    QDomDocument doc;
    QDomElement root = Root(doc, SequenceText());
    QDomElement objects = FirstTrack(root, "Video").firstChildElement("Objects");
    const QDomElement first = objects.firstChildElement("VisualObject");
    const QDomElement second = first.nextSiblingElement("VisualObject");
    EXPECT_EQ(ChildTags(first).back(), "OutTrans");
    EXPECT_EQ(first.firstChildElement("OutTrans")
                  .firstChildElement("Transition")
                  .firstChildElement("ID")
                  .text()
                  .toStdString(),
              joining->ID().ToStdString());
    // A fade in has no clip to refer to: written in full.
    EXPECT_FALSE(first.firstChildElement("InTrans").firstChildElement("Transition").isNull());
    // The entry of b has just attributes: the transition's ID and the clip whose OutTrans holds
    // the full element. The reader must have met that clip already, so a has to precede b in the
    // file.
    const QDomElement reference = second.firstChildElement("InTrans");
    EXPECT_FALSE(reference.hasChildNodes());
    EXPECT_EQ(reference.attribute("ref"), "1");
    EXPECT_EQ(reference.attribute("transID").toStdString(), joining->ID().ToStdString());
    EXPECT_EQ(reference.attribute("fromObjectID").toStdString(), a->ID().ToStdString());
    EXPECT_TRUE(second.firstChildElement("OutTrans").isNull());

    const EditorSequencePtr read = ReadSequence(SequenceText());
    EXPECT_EQ(read->FindObjectByID(a->ID())->IncomingTransition()->ToObject(), a->ID());
    EXPECT_EQ(read->FindObjectByID(b->ID())->IncomingTransition(),
              read->FindObjectByID(a->ID())->OutgoingTransition());

    // A reference written before the clip it names resolves to nothing.
    const EditorSequencePtr reordered = ReadEdited([](QDomElement& e) {
        // Inserting a node that is already in the tree moves it, so b now stands before a. When b
        // is read, a and its transition do not exist yet; a still gets its own, and the list is
        // sorted all the same.
        QDomElement list = FirstTrack(e, "Video").firstChildElement("Objects");
        list.insertBefore(list.lastChildElement("VisualObject"), list.firstChildElement("VisualObject"));
    });
    EXPECT_EQ(Starts(reordered->VideoTracks()[0]->Objects()), (std::vector<int>{0, 10}));
    EXPECT_EQ(reordered->FindObjectByID(b->ID())->IncomingTransition(), nullptr);
    EXPECT_NE(reordered->FindObjectByID(a->ID())->OutgoingTransition(), nullptr);
}

TEST_F(SequenceXml, ATransitionWhosePluginIsGoneIsSavedAndNeedsItToBeRead) {
    auto dissolve = AddDissolve();
    const VisualObjectPtr a = AddVideo(Video(), 0, 10);
    const TransitionPtr fadeOut = Transition::Create(dissolve);
    fadeOut->SetFromObject(a->ID());
    fadeOut->SetLength(5);
    a->SetOutgoingTransition(fadeOut);
    // The plugin list and the local pointer both let go before the text is written, so the
    // transition has to be saved from what it keeps itself.
    plugins->Remove(dissolve);
    dissolve.reset();

    const std::wstring text = SequenceText();
    EXPECT_EQ(ThrownMessage([&] { ReadSequence(text); }),
              "This project uses the Dissolve plugin but it cannot be found.");

    // The stored transition names its plugin by ID, so another plugin object serves as long as it
    // carries that ID.
    const auto reloaded = MakeDissolve();
    reloaded->id = fadeOut->PluginID();
    plugins->Add(reloaded);
    const EditorSequencePtr read = ReadSequence(text);
    const TransitionPtr readFade = read->FindObjectByID(a->ID())->OutgoingTransition();
    ASSERT_NE(readFade, nullptr);
    EXPECT_EQ(readFade->Length(), 5);
    EXPECT_EQ(reloaded->CountOf(PluginCall::DeserializeInstanceData), 0);
}

TEST_F(SequenceXml, ReadingRefusesAFaultySequenceOrTrack) {
    const auto dissolve = AddDissolve();
    AddVideo(Video(), 0, 10);
    AddAudio(Audio(), 0, 10);
    const std::string newer =
        "The project file was saved by a newer version of the application than this one.";
    // The edits each make one fault in otherwise valid text, and the whole message is compared,
    // line breaks included. Versions are checked on the sequence and on its tracks: 0 is written,
    // and 1 already counts as newer.
    struct Case {
        const char* label;
        std::function<void(QDomElement&)> edit;
        std::string message;
    } cases[] = {
        {"newer sequence", [](QDomElement& e) { e.setAttribute("Version", "1"); }, newer},
        {"no version", [](QDomElement& e) { e.removeAttribute("Version"); },
         "EditorSequence is missing attribute Version\n"},
        {"no preview mode", [](QDomElement& e) { RemoveChild(e, "PreviewMode"); },
         "Missing element\nPreviewMode"},
        {"no name", [](QDomElement& e) { RemoveChild(e, "Name"); }, "Missing element\nName"},
        {"bad identifier", [](QDomElement& e) { SetChildText(e, "ID", ""); },
         "Cannot construct KtID from string"},
        {"newer track", [](QDomElement& e) { FirstTrack(e, "Audio").setAttribute("Version", "1"); }, newer},
        {"track without version", [](QDomElement& e) { FirstTrack(e, "Video").removeAttribute("Version"); },
         "VideoTrack is missing attribute Version\n"},
        {"track without switch",
         [](QDomElement& e) {
             QDomElement track = FirstTrack(e, "Video");
             RemoveChild(track, "Visible");
         },
         "Missing element\nVisible"},
        {"track without level",
         [](QDomElement& e) {
             QDomElement track = FirstTrack(e, "Audio");
             RemoveChild(track, "Level");
         },
         "Missing element\nLevel"},
        {"faulty clip",
         [](QDomElement& e) {
             // This is the clip's own Muted, not the track's element of the same name. A fault in
             // one clip fails the read of the whole sequence.
             QDomElement clip = FirstTrack(e, "Audio").firstChildElement("Objects").firstChildElement();
             RemoveChild(clip, "Muted");
         },
         "Missing element\nMuted"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(ReadError(test.edit), test.message) << test.label;
    // The switch is read strictly: 0 and 1 are accepted, while a word, a leading space or another
    // number throws. The error comes from the boost cast, so it is checked by type and not by
    // message.
    for (const char* muted : {"true", " 1", "2"}) {
        const auto edit = [&](QDomElement& e) {
            QDomElement track = FirstTrack(e, "Audio");
            SetChildText(track, "Muted", muted);
        };
        EXPECT_THROW(ReadEdited(edit), boost::bad_lexical_cast) << muted;
    }
}

TEST_F(SequenceXml, ReadingTakesLooseAndPartialSequencesAsTheyAre) {
    AddVideo(Video(), 0, 10);
    // Nothing but the values: no tracks, and settings of no preset with no frames.
    const EditorSequencePtr bare = ReadEdited([](QDomElement& e) {
        // These elements may be missing without an error, unlike the name or the preview mode.
        // Tracks and view states come out empty, and the settings equal those made with no preset
        // and 0 frames.
        for (const char* optional : {"Video", "Audio", "AudioVideoSettings", "ViewerState"})
            RemoveChild(e, optional);
    });
    EXPECT_TRUE(bare->VideoTracks().IsEmpty());
    EXPECT_TRUE(bare->AudioTracks().IsEmpty());
    EXPECT_EQ(bare->Settings(), AudioVideoSettings(AudioVideoSettings::Preset_None, 0));
    EXPECT_TRUE(bare->ViewerPanelState().ViewStates().IsEmpty());

    const EditorSequencePtr loose = ReadEdited([](QDomElement& e) {
        // A version that is not a number does not count as newer and is let through, whereas a
        // missing one is refused.
        e.setAttribute("Version", "abc");
        SetChildText(e, "InPoint", "-5");
        // Text that is not a number reads as 0 here, and so do the zoom and the track level, while
        // a bad Muted would throw.
        SetChildText(e, "CTI", "abc");
        SetChildText(e, "TimelineZoom", "wide");
        QDomElement audio = FirstTrack(e, "Audio");
        SetChildText(audio, "Muted", "1");
        SetChildText(audio, "Level", "loud");
        // A track of the other kind under "Video" is passed over, as are strangers in "Objects".
        e.firstChildElement("Video").appendChild(audio.cloneNode(true));
        // A deep clone is appended because appending the element itself would move it out of
        // "Audio". The counts of 1 for video tracks and their clips show that the strangers were
        // skipped rather than read.
        FirstTrack(e, "Video").firstChildElement("Objects").appendChild(audio.cloneNode(true));
    });
    EXPECT_EQ(loose->InPoint(), -5); // not clamped as SetInPoint would
    EXPECT_EQ(loose->CurrentTimeIndicator(), 0);
    EXPECT_EQ(loose->TimelineZoom(), 0.0);
    ASSERT_EQ(loose->AudioTracks().Count(), 1u);
    EXPECT_TRUE(loose->AudioTracks()[0]->IsMuted());
    EXPECT_EQ(loose->AudioTracks()[0]->Level(), 0.0f);
    ASSERT_EQ(loose->VideoTracks().Count(), 1u);
    EXPECT_EQ(loose->VideoTracks()[0]->Objects().Count(), 1u);

    // A track without the element reads as one with an empty list.
    const EditorSequencePtr noObjects = ReadEdited([](QDomElement& e) {
        QDomElement track = FirstTrack(e, "Video");
        RemoveChild(track, "Objects");
    });
    EXPECT_TRUE(noObjects->VideoTracks()[0]->Objects().IsEmpty());
}

TEST_F(SequenceXml, ClipsComeBackInStartOrderWhateverTheirOrderInTheFile) {
    // Inserted as 30, 0, 10, the clips are written sorted as 0, 10, 30. Moving the last element to
    // the front then gives 30, 0, 10, an order the sorted list itself would not write.
    AddVideo(Video(), 30, 35);
    AddVideo(Video(), 0, 5);
    AddVideo(Video(), 10, 15);
    const EditorSequencePtr read = ReadEdited([](QDomElement& e) {
        // Stored as 30, 0, 10.
        QDomElement list = FirstTrack(e, "Video").firstChildElement("Objects");
        list.insertBefore(list.lastChildElement(), list.firstChildElement());
        std::vector<std::string> stored;
        // Checks the order in the text before the read, so the test cannot pass merely because the
        // file was sorted already.
        for (QDomElement c = list.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            stored.push_back(c.firstChildElement("StartFrame").text().toStdString());
        EXPECT_EQ(stored, (std::vector<std::string>{"30", "0", "10"}));
    });
    const SequenceObjectList& objects = read->VideoTracks()[0]->Objects();
    EXPECT_EQ(Starts(objects), (std::vector<int>{0, 10, 30}));
    // Sorting must not break the tie between ID and clip: a look-up by ID gives the same object
    // that stands at the position.
    for (std::uint32_t i = 0; i < objects.Count(); ++i)
        EXPECT_EQ(objects.GetByID(objects[i]->ID()), objects[i]);
}

TEST_F(SequenceXml, ClipsLeftAsTextReadAsFromTheWholeTree) {
    const auto dissolve = AddDissolve();
    sequence->Settings().SetWidth(1280);
    sequence->Settings().SetHeight(720);
    const VideoTrackPtr second = VideoTrack::Create(sequence, L"");
    sequence->AddVideoTrack(second);
    const VisualObjectPtr a = AddVideo(Video(), 0, 10);
    const VisualObjectPtr b = AddVideo(Video(), 10, 25);
    // The name mixes markup characters with one beyond the 16-bit range, which takes two units in
    // a QString. Cutting the text into pieces must lose count of neither.
    b->SetName(L"B \u00e9 <\U0001F3AC> & more");
    AddVideo(*second, 5, 6);
    AddAudio(Audio(), 2, 40)->SetLinkedObjectID(a->ID());
    const TransitionPtr joining = Transition::Create(dissolve);
    joining->SetFromObject(a->ID());
    joining->SetToObject(b->ID());
    joining->SetLength(6);
    a->SetOutgoingTransition(joining);
    b->SetIncomingTransition(joining);
    const QString written = QString::fromStdWString(project->Serialize());

    // Parses the text with the clips set aside as pieces, checks how many there are, and reads the
    // project from the document. The document ends with the call, so the project it returns must
    // not depend on it.
    const auto readPiecewise = [this](const QString& text, std::size_t pieces) {
        xml::PiecewiseDocument document;
        EXPECT_TRUE(document.Parse(text, Project::PieceElementPaths()));
        EXPECT_EQ(document.PieceCount(), pieces);
        return Project::CreateFromXml(document.Document().documentElement(), L"", plugins,
                                      assettest::NoEffects());
    };
    // Four clips make four pieces: two on the first video track, one on the second and one on the
    // audio track.
    const ProjectPtr read = readPiecewise(written, 4);
    EXPECT_EQ(xmltest::Canonical(QString::fromStdWString(read->Serialize()).toStdString()),
              xmltest::Canonical(written.toStdString()));
    ASSERT_EQ(read->Sequence()->VideoTracks()[0]->Objects().Count(), 2u);
    // The transition is stored in full with a and by reference with b, so the reference has to be
    // resolved across two pieces.
    EXPECT_EQ(read->Sequence()->FindVisualObjectByID(b->ID())->IncomingTransition()->FromObject(), a->ID());

    // A damaged clip fails the read with the message the whole tree gives.
    QString damaged = written;
    damaged.replace(QStringLiteral("<AudioObject Version=\"0\""),
                    QStringLiteral("<AudioObject Version=\"99\""));
    // Makes sure the replacement found its text; otherwise the reads would succeed and prove
    // nothing about errors.
    ASSERT_NE(damaged, written);
    const std::string wholeError = ThrownMessage(
        [&] { Project::CreateFromXml(damaged.toStdWString(), L"", plugins, assettest::NoEffects()); });
    EXPECT_FALSE(wholeError.empty());
    // The count is still 4: cutting the text does not refuse a clip for its version, and the fault
    // shows when the piece is read.
    EXPECT_EQ(ThrownMessage([&] { readPiecewise(damaged, 4); }), wholeError);
}
