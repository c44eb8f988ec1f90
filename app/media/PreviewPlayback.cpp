/*
 * Lets the preview drive the document's playback engine through the PreviewPlayback interface. A
 * call fetches the engine through Engine(), forwards its arguments and returns the engine's
 * answer, so no playback state is kept here. With no engine to reach, the commands answer
 * NotInitialized and the queries give an empty value such as false or 0.
 */
#include <media/PreviewPlayback.h>

#include <vimra/PlaybackEngine.h>
#include <vimra/Vimra.h>

namespace oxel::ui::media {
namespace {

class EnginePlayback final : public PreviewPlayback {
public:
    explicit EnginePlayback(const std::shared_ptr<common::OxelDocument>& document) : m_document(document) {}

    int Initialize(const project::ProjectPtr& project, const project::MediaAssetPtr& asset) override {
        const vimra::PlaybackEnginePtr engine = Engine();
        return engine ? engine->Initialize(project, asset) : vimra::PlaybackEngine::NotInitialized;
    }
    // Without an engine the callback is dropped uncalled, so a caller must check the returned code
    // before it waits for the end of playback.
    int Play(FinishedCallback finished, void* context, int frame) override {
        const vimra::PlaybackEnginePtr engine = Engine();
        return engine ? engine->Play(std::move(finished), context, frame)
                      : vimra::PlaybackEngine::NotInitialized;
    }
    int PlayFrame(int frame) override {
        const vimra::PlaybackEnginePtr engine = Engine();
        return engine ? engine->PlayFrame(frame) : vimra::PlaybackEngine::NotInitialized;
    }
    int Stop() override {
        const vimra::PlaybackEnginePtr engine = Engine();
        return engine ? engine->Stop() : vimra::PlaybackEngine::NotInitialized;
    }
    bool IsPlaying() const override {
        const vimra::PlaybackEnginePtr engine = Engine();
        return engine && engine->IsPlaying();
    }
    int InitializedType() const override {
        const vimra::PlaybackEnginePtr engine = Engine();
        return engine ? engine->InitializedType() : vimra::PlaybackEngine::None;
    }
    kcore::KtID InitializedObjectID() const override {
        const vimra::PlaybackEnginePtr engine = Engine();
        return engine ? engine->InitializedObjectID() : kcore::KtID();
    }
    // The 0 given without an engine does not show that frame 0 is on screen.
    int CurrentPlaybackVideoFrame() const override {
        const vimra::PlaybackEnginePtr engine = Engine();
        return engine ? engine->CurrentPlaybackVideoFrame() : 0;
    }

private:
    // Null has three causes: the document is gone, it has no Vimra, or Playback() itself gave
    // null. Callers test the result before use.
    vimra::PlaybackEnginePtr Engine() const {
        const std::shared_ptr<common::OxelDocument> document = m_document.lock();
        if (!document || !document->GetVimra())
            return nullptr;
        return document->GetVimra()->Playback();
    }

    // Weak, so that a preview left open does not keep the document alive.
    std::weak_ptr<common::OxelDocument> m_document;
};

} // namespace

std::shared_ptr<PreviewPlayback> DocumentPlayback(const std::shared_ptr<common::OxelDocument>& document) {
    return std::make_shared<EnginePlayback>(document);
}

} // namespace oxel::ui::media
