#pragma once
// What the editor-sequence and composite-shot view models share: one user-interface model behind
// the pane, which takes the pane's notifications and selections and holds the tree of its objects.
// Access says how a model is reached: its pointer type, its notification model, its document, the
// object it shows, whether it is updating, its object tree and the pane's property-edit delegate.

#include <viewer/AbstractViewModel.h>

#include <stdexcept>

namespace oxel::ui::viewer {

template <typename Access> class BoundViewModel : public AbstractViewModel {
public:
    using ModelPtr = typename Access::ModelPtr;

    ~BoundViewModel() override;

    ModelPtr& Model() { return m_model; }

    int CurrentTimeIndicator() const override;
    bool IsModelUpdating() const override;
    double FrameRate() const override;
    std::shared_ptr<common::OxelDocument> Document() const override;
    // The property edits' notifications go through the pane's delegate, the rest straight to the
    // model.
    void NotifyPropertyChanged(common::DataType type, const kcore::KtID& id, const char* key,
                               const kcore::KtID& keyFrame, int field, int mode) override;
    void NotifyKeyFrameInserted(common::DataType type, const kcore::KtID& id, const char* key,
                                const kcore::KtID& keyFrame) override;
    void NotifyKeyFrameRemoved(common::DataType type, const kcore::KtID& id, const char* key,
                               const kcore::KtID& keyFrame) override;
    void NotifyInserted(common::DataType type, const kcore::KtID& id, const QVariant& object) override;
    void NotifyRemoved(common::DataType type, const kcore::KtID& id) override;
    void NotifyDataChanged(common::DataType type, const kcore::KtID& id, int field, int mode) override;
    void SetSelection(const SelectionByType& selection) override;
    ViewSelection& Selection() override;
    // Found in the model's object tree alone.
    kcore::KtID AncestorID(const kcore::KtID& id, common::DataType type) const override;
    kcore::KtID TopLevelID(const kcore::KtID& id) const override;
    common::TreeItemPtr FindItem(const kcore::KtID& id) const override;

protected:
    BoundViewModel(const ModelPtr& model, int position, const std::shared_ptr<ViewerData>& panelData);

    const ModelPtr& BoundModel() const { return m_model; }

private:
    ModelPtr m_model;
};

// The model answers an unknown KtID with an empty pointer; the view models' contract is an
// exception.
template <typename P> P CachedOrThrow(P object) {
    if (!object)
        throw std::domain_error("item id not cached");
    return object;
}

} // namespace oxel::ui::viewer
