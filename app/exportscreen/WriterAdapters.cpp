/*
 * Passes the export operations on to an AVI or an MP4 writer, which each adapter creates in its
 * constructor and shares ownership of from then on. The constructors also register the settings
 * records with Qt, and Initialize takes the matching record out of the variant and hands its
 * fields to the writer one by one.
 */
#include <exportscreen/WriterAdapters.h>

#include <media/KtMediaFileWriterAVI.h>
#include <media/KtMediaFileWriterMP4.h>

namespace oxel::ui::exportscreen {

void RegisterWriterDataTypes() {
    // The initialiser of a function-local static runs once, even when two threads make their first
    // adapters together; later calls find it done.
    static const bool registered = [] {
        qRegisterMetaType<AVIWriterData>("oxel::ui::exportscreen::AVIWriterData");
        qRegisterMetaType<MP4WriterData>("oxel::ui::exportscreen::MP4WriterData");
        return true;
    }();
    (void)registered;
}

AbstractWriterAdapter::~AbstractWriterAdapter() = default;

AVIWriterAdapter::AVIWriterAdapter() : m_writer(std::make_shared<kstw::media::KtMediaFileWriterAVI>()) {
    RegisterWriterDataTypes();
}

AVIWriterAdapter::~AVIWriterAdapter() = default;

int AVIWriterAdapter::Initialize(const QVariant& settings) {
    const AVIWriterData data = qvariant_cast<AVIWriterData>(settings);
    return m_writer->Initialize(data.fileName, data.noOverwrite);
}

int AVIWriterAdapter::SetVideoEncoder(kstw::media::KtAbstractVideoEncoder* encoder) {
    return m_writer->SetVideoEncoder(encoder);
}

int AVIWriterAdapter::SetAudioEncoder(kstw::media::KtAbstractAudioEncoder* encoder) {
    return m_writer->SetAudioEncoder(encoder);
}

int AVIWriterAdapter::Abort() {
    return m_writer->Abort();
}

int AVIWriterAdapter::Stop() {
    return m_writer->Stop();
}

// The caller becomes a co-owner, so the writer lives on if the adapter goes first.
std::shared_ptr<kstw::media::KtMediaFileWriterAVI> AVIWriterAdapter::Writer() const {
    return m_writer;
}

MP4WriterAdapter::MP4WriterAdapter() : m_writer(std::make_shared<kstw::media::KtMediaFileWriterMP4>()) {
    RegisterWriterDataTypes();
}

MP4WriterAdapter::~MP4WriterAdapter() = default;

int MP4WriterAdapter::Initialize(const QVariant& settings) {
    const MP4WriterData data = qvariant_cast<MP4WriterData>(settings);
    // The record carries the compatibility as a plain integer, which becomes the writer's enum
    // only here; callers must store one of its values.
    return m_writer->Initialize(
        data.fileName,
        static_cast<kstw::media::KtMediaFileWriterMP4::StreamCompatibility>(data.compatibility),
        data.noOverwrite);
}

int MP4WriterAdapter::SetVideoEncoder(kstw::media::KtAbstractVideoEncoder* encoder) {
    return m_writer->SetVideoEncoder(encoder);
}

int MP4WriterAdapter::SetAudioEncoder(kstw::media::KtAbstractAudioEncoder* encoder) {
    return m_writer->SetAudioEncoder(encoder);
}

int MP4WriterAdapter::Abort() {
    return m_writer->Abort();
}

int MP4WriterAdapter::Stop() {
    return m_writer->Stop();
}

} // namespace oxel::ui::exportscreen
