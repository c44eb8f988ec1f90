#pragma once
// What video and audio clips share: the clip record and every operation of the clip interface
// that behaves alike for both kinds, kept once. Only VisualObject and AudioObject derive from it.

#include <project/AbstractSequenceObject.h>
#include <project/ProjectApi.h>

#include <memory>
#include <string>

namespace oxel::project {

class AbstractPluginManager;
class EditorSequence;
using EditorSequencePtr = std::shared_ptr<EditorSequence>;
struct SequenceObjectData;

class PROJECT_API BasicSequenceObject : public AbstractSequenceObject {
    // Its copies keep the clip's identifiers and forget the asset the clip found.
    friend class ProjectSnapshot;
    // A project read or assembled gives its clips the assets they show (LinkAsset).
    friend class Project;

public:
    ~BasicSequenceObject() override;
    BasicSequenceObject& operator=(const BasicSequenceObject&) = delete;

    // --- AbstractAssetInstance -------------------------------------------------------------------
    const kcore::KtID& ID() const override;
    const std::wstring& Name() const override;
    // The asset's own name is not changed.
    void SetName(const std::wstring& name) override;
    const kcore::KtID& AssetID() const override;
    // The live asset's kind; the kind last seen once the asset is gone.
    project::AssetType AssetType() const override;
    int AssetInstanceStart() const override;
    void SetAssetInstanceStart(int frame) override;
    // AssetInstanceStart() + Length() - 1: the last asset frame the clip shows.
    int AssetInstanceEnd() const override;

    // --- AbstractSequenceObject ------------------------------------------------------------------
    const kcore::KtID& ParentSequenceID() const override;
    PropertyManager& Properties() override;
    const PropertyManager& Properties() const override;
    std::shared_ptr<AbstractAsset> Asset(const AssetList& assets) const override;
    int StartFrame() const override;
    int EndFrame() const override;
    void SetEndFrame(int frame) override;
    int Length() const override;
    const EffectInstanceList& Effects() override;
    ConstPtrView<EffectInstanceList> Effects() const override;
    void AddEffect(const EffectInstancePtr& item) override;
    void InsertEffect(std::size_t index, const EffectInstancePtr& item) override;
    bool RemoveEffect(const EffectInstancePtr& item) override;
    EffectInstancePtr RemoveEffectAt(std::size_t index) override;
    void MoveEffect(std::size_t from, std::size_t to) override;
    EffectInstancePtr ReplaceEffect(std::size_t index, const EffectInstancePtr& item) override;
    void SetEffects(const EffectInstanceList& items) override;
    double Speed() const override;
    void SetSpeed(double speed) override;
    const kcore::KtID& ParentTrackID() const override;
    void SetParentTrackID(const kcore::KtID& id) override;
    void ClearParentTrackID() override;
    const kcore::KtID& LinkedObjectID() const override;
    void SetLinkedObjectID(const kcore::KtID& id) override;
    void ClearLinkedObject() override;
    const TransitionPtr& IncomingTransition() override;
    std::shared_ptr<const Transition> IncomingTransition() const override;
    void SetIncomingTransition(const TransitionPtr& transition) override;
    void ClearIncomingTransition() override;
    const TransitionPtr& OutgoingTransition() override;
    std::shared_ptr<const Transition> OutgoingTransition() const override;
    void SetOutgoingTransition(const TransitionPtr& transition) override;
    void ClearOutgoingTransition() override;

protected:
    // A new clip of the asset for the sequence, on no track and covering no frames, with no
    // properties yet. The asset must not be empty (std::invalid_argument); the sequence may be.
    BasicSequenceObject(const std::shared_ptr<AbstractAsset>& asset, const EditorSequencePtr& sequence);
    // An empty record, for the readers to fill.
    BasicSequenceObject();
    // The same record once more (same ID), sharing the properties, transitions and effects.
    BasicSequenceObject(const BasicSequenceObject& other);

    // Takes the record of other, a copy made for the assignment, except the ID; other gets the old record.
    void AssignKeepingID(BasicSequenceObject& other);
    // Turns a clip made by the copy constructor into a separate one: a new ID, no track, no link,
    // its own properties and effects, and (with withTransitions) copies of its one-sided fades.
    void Detach(bool withTransitions);
    // Turns a clip made by the copy constructor into a kept copy (see VisualObject::Keep): the same
    // identifiers, properties of its own, effects kept as effects says, copies of its transitions
    // naming the clips they join, and no link to the asset the source found.
    void BecomeKept(EffectCopy effects);

    // The clip's element under tagName (with "Muted" for an audio clip), with its transitions
    // when withTransitions is set. doc is a QDomDocument*, parent a QDomNode*.
    void WriteElement(void* doc, void* parent, bool withTransitions) const;
    // The element without transitions as a text of its own.
    std::wstring FragmentText() const;
    // Reads the clip's element (a const QDomElement*); the transitions only when list is given.
    // Then the kind's properties must all be there (ProjectException 9 with the first missing).
    void ReadElement(const void* element, const std::shared_ptr<AbstractPluginManager>& plugins,
                     SequenceObjectList* list);
    // Parses text and reads its document element as ReadElement does, without a list.
    void ReadFragment(const std::wstring& text, const std::shared_ptr<AbstractPluginManager>& plugins);

    std::unique_ptr<SequenceObjectData> data_;

private:
    // Gives an object whose identifier another holds, or none, one of its own.
    friend class DocumentCheck;
    // Puts the values, effects and transitions below the clip (after reading or copying).
    void LinkParts() const;
    // Remembers the asset of assets that the clip names, and its kind; a write, so that asking
    // for the asset later writes nothing.
    void LinkAsset(const AssetList& assets);
    void SetStartFrame(int frame) override;
};

} // namespace oxel::project
