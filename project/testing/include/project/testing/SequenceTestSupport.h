#pragma once
// Fixtures shared by the editor-sequence suites: a project holding a new sequence and a solid to
// cut clips from, a transition plug-in with parameters, and reading a sequence from its element.

#include <project/testing/AssetTestSupport.h>
#include <project/testing/EffectTestSupport.h>
#include <project/testing/LayerTestSupport.h>
#include <project/testing/PropertyTestSupport.h>
#include <project/testing/TransitionTestSupport.h>
#include <project/testing/XmlTestSupport.h>

#include <project/AudioObject.h>
#include <project/EditorSequence.h>
#include <project/Exceptions.h>
#include <project/Project.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>
#include <project/Transition.h>
#include <project/VisualObject.h>
#include <project/XmlHelpers.h>
#include <project/testing/FakePlugin.h>
#include <project/testing/FakePluginManager.h>
#include <project/testing/TestTreeBuilder.h>

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QDomElement>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace sequencetest {

using namespace oxel::project;
using kcore::KtID;
using layertest::ProjectError;
using testsupport::FakePluginManager;
using testsupport::FakeVideoTransitionPlugin;
using testsupport::PluginCall;

// Names and static values, in order: what makes two property managers equal here.
inline std::vector<std::pair<std::string, PropertyValue>> Values(const PropertyManager& properties) {
    std::vector<std::pair<std::string, PropertyValue>> values;
    for (const std::string& name : properties.PropertyNames())
        values.emplace_back(name, properties.StaticValue(name.c_str()));
    return values;
}

inline std::vector<std::string> ChildTags(const QDomElement& element) {
    return assettest::ChildTags(element);
}

inline QDomElement Root(QDomDocument& doc, const std::wstring& text) {
    return assettest::Root(doc, text);
}

class SequenceFixture : public ::testing::Test {
protected:
    SequenceFixture() {
        project->SetSequence(sequence);
        project->Assets().AddAsset(solid);
    }

    VideoTrack& Video() { return *sequence->VideoTracks()[0]; }
    AudioTrack& Audio() { return *sequence->AudioTracks()[0]; }

    // A video clip of the solid covering [start, end) on the track, as the timeline's commands put
    // it there.
    VisualObjectPtr AddVideo(VideoTrack& track, int start, int end) {
        VisualObjectPtr clip = VisualObject::Create(solid, sequence);
        clip->SetEndFrame(end);
        track.Objects().Insert(clip, start);
        clip->SetParentTrackID(track.ID());
        return clip;
    }
    AudioObjectPtr AddAudio(AudioTrack& track, int start, int end) {
        AudioObjectPtr clip = AudioObject::Create(solid, sequence);
        clip->SetEndFrame(end);
        track.Objects().Insert(clip, start);
        clip->SetParentTrackID(track.ID());
        return clip;
    }

    // The sequence's element as the project writes it.
    std::wstring SequenceText() const {
        QDomDocument doc;
        const QDomElement element = Root(doc, project->Serialize()).firstChildElement("EditorSequence");
        QDomDocument alone;
        alone.appendChild(alone.importNode(element, true));
        return xml::DocumentText(alone).toStdWString();
    }
    // The sequence read from such an element through a project, with the fixture's plug-ins.
    EditorSequencePtr ReadSequence(const std::wstring& text) const {
        QDomDocument doc;
        QDomElement root = Root(doc, project->Serialize());
        root.removeChild(root.firstChildElement("EditorSequence"));
        QDomDocument sequenceDoc;
        root.appendChild(doc.importNode(Root(sequenceDoc, text), true));
        const ProjectPtr read = Project::CreateFromXml(xml::DocumentText(doc).toStdWString(), L"", plugins,
                                                       assettest::NoEffects());
        if (!read->Sequence())
            throw std::runtime_error("the project holds no sequence");
        return read->Sequence();
    }

    std::shared_ptr<FakeVideoTransitionPlugin> AddDissolve() {
        auto dissolve = MakeDissolve();
        plugins->Add(dissolve);
        return dissolve;
    }

    ProjectPtr project = std::make_shared<Project>();
    EditorSequencePtr sequence = EditorSequence::Create(AudioVideoSettings::Preset_None, 100);
    SolidAssetPtr solid = SolidAsset::Create(L"Grey", {0.5f, 0.5f, 0.5f, 1.0f}, 320, 240, PAR_Square);
    std::shared_ptr<FakePluginManager> plugins = std::make_shared<FakePluginManager>();
};

} // namespace sequencetest
