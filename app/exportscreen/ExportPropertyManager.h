#pragma once
// Keeps, for the file export pane, at most one video and one audio settings form per export
// format (1000 MP4, 1001 AVI, 1003 image sequence), so that a format's settings survive choosing
// another one and back. The forms are Qt children of the parent given here; the manager never
// deletes one.

#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/Project.h>

#include <QXmlStreamReader>

#include <memory>

class QWidget;

namespace oxel::ui::exportscreen {

class AbstractAudioProperty;
class AbstractVideoProperty;

class ExportPropertyManager {
public:
    LORVEX_APP_API explicit ExportPropertyManager(QWidget* parent);
    LORVEX_APP_API virtual ~ExportPropertyManager();
    LORVEX_APP_API ExportPropertyManager(const ExportPropertyManager&) = delete;
    ExportPropertyManager& operator=(const ExportPropertyManager&) = delete;

    LORVEX_APP_API bool HasVideoProperty(int format) const;
    LORVEX_APP_API bool HasAudioProperty(int format) const;
    // The format's form, made on first request for the timeline given; null for a format without
    // one (image sequences have no audio). A form made earlier is returned as it is.
    LORVEX_APP_API AbstractVideoProperty* GetVideoProperty(int format, const project::ProjectPtr& project,
                                                           int timelineType, const kcore::KtID& timelineId);
    LORVEX_APP_API AbstractAudioProperty* GetAudioProperty(int format, const project::ProjectPtr& project);
    // A hidden form read from the element the reader stands on replaces the format's entry; the
    // form it replaces stays, hidden, a child of the parent. A throwing read leaves the entry as it
    // was and the exception reaches the caller. Formats without a form leave the reader untouched.
    LORVEX_APP_API void LoadVideoProperty(int format, QXmlStreamReader& reader,
                                          const project::ProjectPtr& project, int timelineType,
                                          const kcore::KtID& timelineId);
    LORVEX_APP_API void LoadAudioProperty(int format, const project::ProjectPtr& project,
                                          QXmlStreamReader& reader);

private:
    struct ExportPropertyManagerPrivate;
    std::unique_ptr<ExportPropertyManagerPrivate> m_d;
};

} // namespace oxel::ui::exportscreen
