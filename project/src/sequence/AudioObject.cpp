/*
 * The audio kind of clip: it adds a level, a mute flag and the public ways to create, copy and
 * store such a clip, and leaves the record and its XML to BasicSequenceObject. A clip comes either
 * from an asset, with its properties made from the ClipKinds table, or from XML, which has to
 * bring those properties along.
 */
#include <project/AudioObject.h>

#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include "layers/AssetPlacement.h"
#include "sequence/ClipKinds.h"
#include "sequence/SequenceObjectData.h"

#include <boost/variant/get.hpp>

namespace oxel::project {

AudioObject::AudioObject(const std::shared_ptr<AbstractAsset>& asset, const EditorSequencePtr& sequence)
    : BasicSequenceObject(asset, sequence) {
    CreateProperties(*data_->properties, ClipProperties(ObjectType_Audio));
}

AudioObject::AudioObject(const std::wstring& xml, const std::shared_ptr<AbstractPluginManager>& plugins) {
    ReadFragment(xml, plugins);
}

AudioObject::AudioObject(const void* element, const std::shared_ptr<AbstractPluginManager>& plugins,
                         SequenceObjectList* list) {
    ReadElement(element, plugins, list);
}

// The argument is taken by value, so its record can be swapped in while this clip keeps its own
// ID.
AudioObject& AudioObject::operator=(AudioObject other) {
    AssignKeepingID(other);
    return *this;
}

AudioObjectPtr AudioObject::Create(const std::shared_ptr<AbstractAsset>& asset,
                                   const EditorSequencePtr& sequence) {
    return AudioObjectPtr(new AudioObject(asset, sequence));
}

AudioObjectPtr AudioObject::Copy(const AudioObjectPtr& source, bool withTransitions) {
    if (!source)
        return nullptr;
    // The copy constructor alone leaves the source's ID in place; Detach gives the copy a new one,
    // takes it off its track and copies its parts.
    AudioObjectPtr copy(new AudioObject(*source));
    copy->Detach(withTransitions);
    return copy;
}

// Unlike Copy, the result keeps the source's ID and track, since BecomeKept changes neither.
AudioObjectPtr AudioObject::Keep(const AudioObject& source, EffectCopy effects) {
    AudioObjectPtr copy(new AudioObject(source));
    copy->BecomeKept(effects);
    return copy;
}

AudioObjectPtr AudioObject::CreateFromXml(const std::wstring& xml,
                                          const std::shared_ptr<AbstractPluginManager>& plugins) {
    return AudioObjectPtr(new AudioObject(xml, plugins));
}

std::wstring AudioObject::Serialize() const {
    return FragmentText();
}

void AudioObject::Serialize(void* doc, void* parent) const {
    // Includes the transitions, which the text form above leaves out.
    WriteElement(doc, parent, true);
}

float AudioObject::Levels() const {
    // The property must hold a float, as the ClipKinds table creates it; boost::get throws on
    // another type.
    return boost::get<float>(data_->properties->StaticValue(keys::kAudioLevel));
}
void AudioObject::SetLevels(float level) {
    data_->properties->SetStaticValue(keys::kAudioLevel, level);
    RaiseRevision();
}
bool AudioObject::IsMuted() const {
    return data_->muted;
}
void AudioObject::SetMuted(bool muted) {
    data_->muted = muted;
    RaiseRevision();
}
double AudioObject::AudioFrameRate(const AssetList& assets) const {
    return AssetAudioFrameRate(Asset(assets));
}

} // namespace oxel::project
