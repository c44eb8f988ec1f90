#pragma once
// One view of KtMedia's two movie writers for the export code: each adapter owns its writer and
// forwards the five operations, returning KtMedia's code unchanged (0 success). The settings of
// Initialize travel in a QVariant, so that callers of the interface need not know the format.

#include <settings/LorvexAppApi.h>

#include <QMetaType>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <string>

namespace kstw::media {
class KtAbstractAudioEncoder;
class KtAbstractVideoEncoder;
class KtMediaFileWriterAVI;
class KtMediaFileWriterMP4;
} // namespace kstw::media

namespace oxel::ui::exportscreen {

struct AVIWriterData {
    std::wstring fileName;
    std::int32_t noOverwrite = 0; // bit 0: refuse an existing file
};

struct MP4WriterData {
    std::wstring fileName;
    std::int32_t compatibility = 0; // the writer's StreamCompatibility
    std::int32_t noOverwrite = 0;
};

class LORVEX_APP_API AbstractWriterAdapter {
public:
    AbstractWriterAdapter() = default;
    AbstractWriterAdapter(const AbstractWriterAdapter&) = delete;
    AbstractWriterAdapter& operator=(const AbstractWriterAdapter&) = delete;

    // A variant that does not hold the adapter's record initialises with an empty name and zeros.
    virtual int Initialize(const QVariant& settings) = 0;
    virtual int SetVideoEncoder(kstw::media::KtAbstractVideoEncoder* encoder) = 0;
    virtual int SetAudioEncoder(kstw::media::KtAbstractAudioEncoder* encoder) = 0;
    // Closes the file without finishing it.
    virtual int Abort() = 0;
    // Finishes and closes the file.
    virtual int Stop() = 0;
    virtual ~AbstractWriterAdapter();
};

using AbstractWriterAdapterPtr = std::shared_ptr<AbstractWriterAdapter>;

class AVIWriterAdapter : public AbstractWriterAdapter {
public:
    AVIWriterAdapter();
    ~AVIWriterAdapter() override;

    int Initialize(const QVariant& settings) override;
    int SetVideoEncoder(kstw::media::KtAbstractVideoEncoder* encoder) override;
    int SetAudioEncoder(kstw::media::KtAbstractAudioEncoder* encoder) override;
    int Abort() override;
    int Stop() override;

    // The AVI encoders are made against the writer itself.
    LORVEX_APP_API std::shared_ptr<kstw::media::KtMediaFileWriterAVI> Writer() const;

private:
    std::shared_ptr<kstw::media::KtMediaFileWriterAVI> m_writer;
};

class MP4WriterAdapter : public AbstractWriterAdapter {
public:
    LORVEX_APP_API MP4WriterAdapter();
    LORVEX_APP_API ~MP4WriterAdapter() override;

    LORVEX_APP_API int Initialize(const QVariant& settings) override;
    int SetVideoEncoder(kstw::media::KtAbstractVideoEncoder* encoder) override;
    int SetAudioEncoder(kstw::media::KtAbstractAudioEncoder* encoder) override;
    int Abort() override;
    int Stop() override;

private:
    std::shared_ptr<kstw::media::KtMediaFileWriterMP4> m_writer;
};

// Registers both records under their names ("oxel::ui::exportscreen::AVIWriterData", ...); done
// on first use by the adapters, callable again.
void RegisterWriterDataTypes();

} // namespace oxel::ui::exportscreen

Q_DECLARE_METATYPE(oxel::ui::exportscreen::AVIWriterData)
Q_DECLARE_METATYPE(oxel::ui::exportscreen::MP4WriterData)
