#pragma once
// What the transport strip of a viewer panel asks of the object it shows and does to it, one kind
// per object: the editor sequence, a composite shot, or one layer of a composite shot counted from
// the layer's start. Each also tells its strip which displays to refresh when a transport value
// changes elsewhere. GUI thread only.

#include <viewer/AbstractViewModel.h>

#include <composition/CompositionModel.h>
#include <sequence/SequenceModel.h>

#include <common/document/OxelDocument.h>
#include <model/CommonModel.h>

#include <project/AbstractLayer.h>

#include <memory>

namespace oxel::ui::viewer {

class PlaybackWidget;

class AbstractPlaybackController {
public:
    virtual ~AbstractPlaybackController();
    virtual common::OxelDocumentPtr Document() const = 0;
    // What it plays: the editor sequence, a composite shot or a layer.
    virtual ViewModelType Kind() const = 0;
    virtual int FrameCount() const = 0;
    virtual int CurrentTimeIndicator() const = 0;
    virtual void SetCurrentTimeIndicator(int frame, int mode) = 0;
    // Posts the indicator again so that the timelines scroll to it.
    virtual void ScrollToPlayhead() = 0;
    virtual double FrameRate() const = 0;
    // -1 when the kind has none.
    virtual int InPoint() const = 0;
    // An undoable command, only when the frame differs.
    virtual void SetInPoint(int frame) = 0;
    virtual int OutPoint() const = 0;
    virtual void SetOutPoint(int frame) = 0;
    virtual int PreviousEdit(int frame) const = 0;
    virtual int NextEdit(int frame) const = 0;
    // A data change of the object, not heard by this controller itself.
    virtual void PostDataField(int dataField, int mode) = 0;
    // Points the playback engine at the object.
    virtual void InitializePlayback() = 0;
    virtual void SetLayer(const project::LayerPtr& layer) = 0;
};

using AbstractPlaybackControllerPtr = std::shared_ptr<AbstractPlaybackController>;

class SequencePlaybackController : public AbstractPlaybackController,
                                   public common::ModelObserverAdaptor<sequence::SequenceModel> {
public:
    SequencePlaybackController(const sequence::SequenceModelPtr& model, PlaybackWidget* widget);
    ~SequencePlaybackController() override;

    common::OxelDocumentPtr Document() const override;
    ViewModelType Kind() const override { return ViewModelType::Sequence; }
    int FrameCount() const override;
    int CurrentTimeIndicator() const override;
    void SetCurrentTimeIndicator(int frame, int mode) override;
    void ScrollToPlayhead() override;
    double FrameRate() const override;
    int InPoint() const override;
    void SetInPoint(int frame) override;
    int OutPoint() const override;
    void SetOutPoint(int frame) override;
    int PreviousEdit(int frame) const override;
    int NextEdit(int frame) const override;
    void PostDataField(int dataField, int mode) override;
    void InitializePlayback() override;
    void SetLayer(const project::LayerPtr&) override {}

    void OnDataChanged(const common::CommonModel::Notification& n) override;

private:
    sequence::SequenceModelPtr m_model;
    PlaybackWidget* m_widget;
};

class CompositionPlaybackController : public AbstractPlaybackController,
                                      public common::ModelObserverAdaptor<composition::CompositionModel> {
public:
    CompositionPlaybackController(const composition::CompositionModelPtr& model, PlaybackWidget* widget);
    ~CompositionPlaybackController() override;

    common::OxelDocumentPtr Document() const override;
    ViewModelType Kind() const override { return ViewModelType::Composition; }
    int FrameCount() const override;
    int CurrentTimeIndicator() const override;
    void SetCurrentTimeIndicator(int frame, int mode) override;
    void ScrollToPlayhead() override;
    double FrameRate() const override;
    int InPoint() const override;
    void SetInPoint(int frame) override;
    int OutPoint() const override;
    void SetOutPoint(int frame) override;
    int PreviousEdit(int frame) const override;
    int NextEdit(int frame) const override;
    void PostDataField(int dataField, int mode) override;
    void InitializePlayback() override;
    void SetLayer(const project::LayerPtr&) override {}

    void OnDataChanged(const common::CommonModel::Notification& n) override;

protected:
    CompositionPlaybackController(const composition::CompositionModelPtr& model, PlaybackWidget* widget,
                                  const common::CommonModel::TypeSet& types);
    const composition::CompositionModelPtr& Model() const { return m_model; }
    PlaybackWidget* Widget() const { return m_widget; }

private:
    composition::CompositionModelPtr m_model;
    PlaybackWidget* m_widget;
};

// Frames from the layer's start to its last frame; no in or out points, no edits.
class LayerPlaybackController : public CompositionPlaybackController {
public:
    LayerPlaybackController(const composition::CompositionModelPtr& model, PlaybackWidget* widget);

    ViewModelType Kind() const override { return ViewModelType::Layer; }
    int FrameCount() const override;
    int CurrentTimeIndicator() const override;
    void SetCurrentTimeIndicator(int frame, int mode) override;
    void ScrollToPlayhead() override {}
    int InPoint() const override { return -1; }
    void SetInPoint(int) override {}
    int OutPoint() const override { return -1; }
    void SetOutPoint(int) override {}
    int PreviousEdit(int) const override { return -1; }
    int NextEdit(int) const override { return -1; }
    void InitializePlayback() override {}
    void SetLayer(const project::LayerPtr& layer) override;

    void OnDataChanged(const common::CommonModel::Notification& n) override;

private:
    project::LayerPtr m_layer;
};

} // namespace oxel::ui::viewer
