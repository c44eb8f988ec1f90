/*
 * Turns the strip's calls into reads and writes of a sequence or composition model, and turns that
 * model's change notices back into refreshes of the strip. Playhead moves are written straight to
 * the model and then announced by a posted notice, while in and out points go through the command
 * processor. The layer kind reuses the composition kind and shifts frames by the layer's start.
 * Each controller keeps a plain pointer to its strip, which has to outlive the controller's
 * observing of the model.
 */
#include <viewer/PlaybackControllers.h>

#include <viewer/PlaybackWidget.h>

#include <algorithm>

#include <model/CommandProcessor.h>
#include <model/LayerMetaTypes.h>

#include <composition/PropertyDataCommands.h>
#include <sequence/DataCommands.h>

#include <project/AudioVideoSettings.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Project.h>
#include <vimra/PlaybackEngine.h>
#include <vimra/Vimra.h>

namespace oxel::ui::viewer {

using Notification = common::CommonModel::Notification;

namespace {

// Gives null when the document, its vimra or the engine is missing, so callers need a single test.
// The conditional makes a temporary, and the const reference keeps it alive until the return.
vimra::PlaybackEnginePtr EngineOf(const common::OxelDocumentPtr& document) {
    const auto& vimra = document ? document->GetVimra() : nullptr;
    return vimra ? vimra->Playback() : nullptr;
}

common::CommonModel::TypeSet Types(std::initializer_list<int> codes) {
    common::CommonModel::TypeSet types;
    for (const int code : codes)
        types.insert(common::DataType(code));
    return types;
}

} // namespace

// The one virtual function of the class that is neither pure nor inline. It runs the derived
// destructors when the strip lets go of a controller through the base type.
AbstractPlaybackController::~AbstractPlaybackController() = default;

// --- the editor sequence -------------------------------------------------------------------------

SequencePlaybackController::SequencePlaybackController(const sequence::SequenceModelPtr& model,
                                                       PlaybackWidget* widget)
    : m_model(model), m_widget(widget) {
    SetModel(model, Types({common::DataTypeSequence}), common::CommonModel::kDeferredObserver);
}

// Leaves the model while the controller is still whole, so that no later notice reaches one whose
// members are gone.
SequencePlaybackController::~SequencePlaybackController() {
    SetModel(nullptr);
}

common::OxelDocumentPtr SequencePlaybackController::Document() const {
    return m_model->GetDocument();
}
int SequencePlaybackController::FrameCount() const {
    return m_model->GetEditorSequence()->Settings().FrameCount();
}
int SequencePlaybackController::CurrentTimeIndicator() const {
    return m_model->GetEditorSequence()->CurrentTimeIndicator();
}
// The value is stored before the notice goes out, so that observers reading the model on hearing
// it find the new frame. No command is pushed: moving the playhead leaves no undo step. The mode
// is passed on untouched to the observers.
void SequencePlaybackController::SetCurrentTimeIndicator(int frame, int mode) {
    m_model->GetEditorSequence()->SetCurrentTimeIndicator(frame);
    PostDataField(common::DataFieldSequenceCti, mode);
}
// The indicator keeps its value here. The guard needs its name: an unnamed one would be destroyed
// at the end of its own statement, before the notice is posted.
void SequencePlaybackController::ScrollToPlayhead() {
    const sequence::FollowPlayheadGuard follow(*m_model);
    PostDataField(common::DataFieldSequenceCti, 1);
}
double SequencePlaybackController::FrameRate() const {
    return m_model->GetEditorSequence()->Settings().FrameRate();
}
int SequencePlaybackController::InPoint() const {
    return m_model->GetEditorSequence()->InPoint();
}
int SequencePlaybackController::OutPoint() const {
    return m_model->GetEditorSequence()->OutPoint();
}
// Setting the present frame again pushes nothing, so the undo history gets no step that changes
// nothing.
void SequencePlaybackController::SetInPoint(int frame) {
    if (frame == InPoint())
        return;
    common::CommandProcessor::Instance().Push(
        new sequence::SetDataCmd(m_model, common::DataTypeSequence, m_model->GetEditorSequence()->ID(),
                                 common::DataFieldSequenceInPoint, frame));
}
void SequencePlaybackController::SetOutPoint(int frame) {
    if (frame == OutPoint())
        return;
    common::CommandProcessor::Instance().Push(
        new sequence::SetDataCmd(m_model, common::DataTypeSequence, m_model->GetEditorSequence()->ID(),
                                 common::DataFieldSequenceOutPoint, frame));
}
int SequencePlaybackController::PreviousEdit(int frame) const {
    return m_model->GetEditorSequence()->PreviousEdit(frame);
}
int SequencePlaybackController::NextEdit(int frame) const {
    return m_model->GetEditorSequence()->NextEdit(frame);
}
// The blocker lasts until the function returns, so it covers the notice. Because this controller
// misses its own post, whoever calls for a change must refresh the strip afterwards, as
// PlaybackWidget does with UpdateDisplay.
void SequencePlaybackController::PostDataField(int dataField, int mode) {
    const common::ObserverBlocker blocker(*this);
    m_model->NotifyDataChanged(common::DataTypeSequence, m_model->GetEditorSequence()->ID(),
                               common::DataField(dataField), mode, QVariant());
}
void SequencePlaybackController::InitializePlayback() {
    const common::OxelDocumentPtr document = Document();
    // An engine implies a document, since EngineOf gives null without one. That is why the
    // document is used inside without a test of its own.
    if (const vimra::PlaybackEnginePtr engine = EngineOf(document))
        engine->Initialize(document->GetProject(), m_model->GetEditorSequence());
}
// Passes on just the fields the strip displays. The field code travels along, so that
// UpdateDisplay can redraw the affected parts and leave the rest.
void SequencePlaybackController::OnDataChanged(const Notification& n) {
    using namespace common;
    if (n.type == DataTypeSequence &&
        CodeIn(int(n.field),
               {DataFieldSequenceCti, DataFieldSequenceViewerCti, DataFieldSequenceInPoint,
                DataFieldSequenceOutPoint, DataFieldSequenceLength, DataFieldSequenceFrameRate}))
        m_widget->UpdateDisplay(int(n.field));
}

// --- a composite shot ----------------------------------------------------------------------------

CompositionPlaybackController::CompositionPlaybackController(const composition::CompositionModelPtr& model,
                                                             PlaybackWidget* widget)
    : CompositionPlaybackController(model, widget, Types({common::DataTypeCompositionAsset})) {}

// Takes the observed types as a parameter, so that the layer kind can listen to layers as well.
// The public constructor delegates here with the composition type alone.
CompositionPlaybackController::CompositionPlaybackController(const composition::CompositionModelPtr& model,
                                                             PlaybackWidget* widget,
                                                             const common::CommonModel::TypeSet& types)
    : m_model(model), m_widget(widget) {
    SetModel(model, types, common::CommonModel::kDeferredObserver);
}

CompositionPlaybackController::~CompositionPlaybackController() {
    SetModel(nullptr);
}

common::OxelDocumentPtr CompositionPlaybackController::Document() const {
    return m_model->Document();
}
int CompositionPlaybackController::FrameCount() const {
    return m_model->Composition()->Settings().FrameCount();
}
int CompositionPlaybackController::CurrentTimeIndicator() const {
    return m_model->Composition()->CurrentTimeIndicator();
}
// Also reached by PlaybackWidget's trimmer moves and backward play, so it runs many times in a
// row. The frame is stored first and announced second, as for the sequence.
void CompositionPlaybackController::SetCurrentTimeIndicator(int frame, int mode) {
    m_model->Composition()->SetCurrentTimeIndicator(frame);
    PostDataField(common::DataFieldCompositionCti, mode);
}
void CompositionPlaybackController::ScrollToPlayhead() {
    const composition::FollowPlayheadGuard follow(*m_model);
    PostDataField(common::DataFieldCompositionCti, 1);
}
double CompositionPlaybackController::FrameRate() const {
    return m_model->Composition()->Settings().FrameRate();
}
int CompositionPlaybackController::InPoint() const {
    return m_model->Composition()->InPoint();
}
int CompositionPlaybackController::OutPoint() const {
    return m_model->Composition()->OutPoint();
}
void CompositionPlaybackController::SetInPoint(int frame) {
    if (frame == InPoint())
        return;
    common::CommandProcessor::Instance().Push(
        new composition::SetDataCmd(m_model, common::DataTypeCompositionAsset, m_model->Composition()->ID(),
                                    common::DataFieldCompositionInPoint, frame));
}
void CompositionPlaybackController::SetOutPoint(int frame) {
    if (frame == OutPoint())
        return;
    common::CommandProcessor::Instance().Push(
        new composition::SetDataCmd(m_model, common::DataTypeCompositionAsset, m_model->Composition()->ID(),
                                    common::DataFieldCompositionOutPoint, frame));
}
int CompositionPlaybackController::PreviousEdit(int frame) const {
    return m_model->Composition()->PreviousEdit(frame);
}
int CompositionPlaybackController::NextEdit(int frame) const {
    return m_model->Composition()->NextEdit(frame);
}
// The layer kind inherits this, so its posts too carry the composition's type and ID, not the
// layer's.
void CompositionPlaybackController::PostDataField(int dataField, int mode) {
    const common::ObserverBlocker blocker(*this);
    m_model->NotifyDataChanged(common::DataTypeCompositionAsset, m_model->Composition()->ID(),
                               common::DataField(dataField), mode, QVariant());
}
void CompositionPlaybackController::InitializePlayback() {
    const common::OxelDocumentPtr document = Document();
    if (const vimra::PlaybackEnginePtr engine = EngineOf(document))
        engine->Initialize(document->GetProject(), m_model->Composition());
}
void CompositionPlaybackController::OnDataChanged(const Notification& n) {
    using namespace common;
    if (n.type == DataTypeCompositionAsset &&
        CodeIn(int(n.field),
               {DataFieldCompositionCti, DataFieldViewerCti, DataFieldCompositionInPoint,
                DataFieldCompositionOutPoint, DataFieldCompositionDuration, DataFieldCompositionFrameRate}))
        m_widget->UpdateDisplay(int(n.field));
}

// --- one layer -----------------------------------------------------------------------------------

LayerPlaybackController::LayerPlaybackController(const composition::CompositionModelPtr& model,
                                                 PlaybackWidget* widget)
    : CompositionPlaybackController(model, widget,
                                    Types({common::DataTypeCompositionAsset, common::DataTypeAssetLayer})) {}

// Gives the highest frame counted from the layer's start: a layer with start 10 and end 20 gives
// 20 - 10 - 1 = 9, so its frames run from 0 to 9. Without a layer it is 0.
int LayerPlaybackController::FrameCount() const {
    return m_layer ? m_layer->EndFrame() - m_layer->StartFrame() - 1 : 0;
}
// With the layer starting at 10, a composition playhead at 25 reads 15. A playhead ahead of the
// layer gives a negative number: at 4 it reads -6.
int LayerPlaybackController::CurrentTimeIndicator() const {
    return m_layer ? Model()->Composition()->CurrentTimeIndicator() - m_layer->StartFrame() : 0;
}
// The reverse shift of CurrentTimeIndicator: frame 15 of a layer starting at 10 puts the
// composition's playhead at 25. Without a layer there is no start to count from, and nothing is
// stored or posted.
void LayerPlaybackController::SetCurrentTimeIndicator(int frame, int mode) {
    if (!m_layer)
        return;
    Model()->Composition()->SetCurrentTimeIndicator(frame + m_layer->StartFrame());
    PostDataField(common::DataFieldCompositionCti, mode);
}
// A null layer is accepted and makes the strip show zeros. The whole display is refreshed, because
// length and position both depend on the layer.
void LayerPlaybackController::SetLayer(const project::LayerPtr& layer) {
    m_layer = layer;
    Widget()->UpdateDisplay(common::DataFieldNone);
}
void LayerPlaybackController::OnDataChanged(const Notification& n) {
    using namespace common;
    // Start and end matter here because both enter the frame count, and the start also shifts the
    // position. In and out points are not listened for, as this kind reports -1 for them. The
    // notice's ID is not compared, so a change of another layer also causes a refresh, which just
    // reads the same values again.
    if ((n.type == DataTypeCompositionAsset || n.type == DataTypeAssetLayer) &&
        CodeIn(int(n.field), {DataFieldCompositionCti, DataFieldViewerCti, DataFieldCompositionFrameRate,
                              DataFieldLayerStart, DataFieldLayerEnd}))
        Widget()->UpdateDisplay(int(n.field));
}

} // namespace oxel::ui::viewer
