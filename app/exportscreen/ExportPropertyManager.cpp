/*
 * Looks up, creates and replaces the export settings forms, held in two tables keyed by the
 * format's number. The Get methods build a form on the first request and hand the same pointer
 * back afterwards; the Load methods build one from saved XML and enter it whatever was there
 * before. A pointer taken from Get before a Load of the same format therefore refers to the
 * earlier form, and must be fetched again to reach the loaded settings. The Has methods only look
 * and create nothing.
 */
#include <exportscreen/ExportPropertyManager.h>

#include <exportscreen/AVIVideoProperty.h>
#include <exportscreen/AudioProperties.h>
#include <exportscreen/ExportJobs.h>
#include <exportscreen/ImageSequenceVideoProperty.h>
#include <exportscreen/MP4VideoProperty.h>

#include <QHash>

namespace oxel::ui::exportscreen {

struct ExportPropertyManager::ExportPropertyManagerPrivate {
    QWidget* parent = nullptr;
    // Plain pointers: the widgets belong to their Qt parent, so dropping these tables deletes no
    // form, and an entry is good only while its widget lives.
    QHash<int, AbstractAudioProperty*> audio;
    QHash<int, AbstractVideoProperty*> video;
};

ExportPropertyManager::ExportPropertyManager(QWidget* parent)
    : m_d(std::make_unique<ExportPropertyManagerPrivate>()) {
    m_d->parent = parent;
}

// Defaulted here because the header only declares the private struct, and unique_ptr needs the
// full type to destroy it.
ExportPropertyManager::~ExportPropertyManager() = default;

bool ExportPropertyManager::HasVideoProperty(int format) const {
    return m_d->video.contains(format);
}

bool ExportPropertyManager::HasAudioProperty(int format) const {
    return m_d->audio.contains(format);
}

AbstractVideoProperty* ExportPropertyManager::GetVideoProperty(int format, const project::ProjectPtr& project,
                                                               int timelineType,
                                                               const kcore::KtID& timelineId) {
    // On a hit the other arguments are ignored: asking for format 1000 again with a different
    // timeline returns the form made for the first one.
    if (const auto found = m_d->video.constFind(format); found != m_d->video.constEnd())
        return found.value();
    AbstractVideoProperty* made = nullptr;
    switch (format) {
    case ExportFormatMP4:
        made = new MP4VideoProperty(timelineType, timelineId, project, m_d->parent);
        break;
    case ExportFormatAVI:
        made = new AVIVideoProperty(timelineType, timelineId, project, m_d->parent);
        break;
    case ExportFormatImageSequence:
        made = new ImageSequenceVideoProperty(timelineType, timelineId, project, m_d->parent);
        break;
    default:
        return nullptr;
    }
    m_d->video.insert(format, made);
    return made;
}

AbstractAudioProperty* ExportPropertyManager::GetAudioProperty(int format,
                                                               const project::ProjectPtr& project) {
    if (const auto found = m_d->audio.constFind(format); found != m_d->audio.constEnd())
        return found.value();
    AbstractAudioProperty* made = nullptr;
    switch (format) {
    case ExportFormatMP4:
        made = new MP4AudioProperty(project, m_d->parent);
        break;
    case ExportFormatAVI:
        made = new AVIAudioProperty(project, m_d->parent);
        break;
    default:
        // Image sequences end up here as well. Nothing is inserted, so HasAudioProperty stays
        // false for them.
        return nullptr;
    }
    m_d->audio.insert(format, made);
    return made;
}

void ExportPropertyManager::LoadVideoProperty(int format, QXmlStreamReader& reader,
                                              const project::ProjectPtr& project, int timelineType,
                                              const kcore::KtID& timelineId) {
    AbstractVideoProperty* made = nullptr;
    switch (format) {
    case ExportFormatMP4:
        made = new MP4VideoProperty(timelineType, timelineId, project, reader, m_d->parent);
        break;
    case ExportFormatAVI:
        made = new AVIVideoProperty(timelineType, timelineId, project, reader, m_d->parent);
        break;
    case ExportFormatImageSequence:
        made = new ImageSequenceVideoProperty(timelineType, timelineId, project, reader, m_d->parent);
        break;
    default:
        return;
    }
    // Forms of several formats share one parent, so a freshly loaded one is hidden explicitly; the
    // Get methods leave visibility alone.
    made->setVisible(false);
    // Reached only once the constructor has returned, so an exception while reading skips it. For
    // an existing key, insert overwrites the pointer and does not delete the old widget.
    m_d->video.insert(format, made);
}

void ExportPropertyManager::LoadAudioProperty(int format, const project::ProjectPtr& project,
                                              QXmlStreamReader& reader) {
    AbstractAudioProperty* made = nullptr;
    switch (format) {
    case ExportFormatMP4:
        made = new MP4AudioProperty(project, reader, m_d->parent);
        break;
    case ExportFormatAVI:
        made = new AVIAudioProperty(project, reader, m_d->parent);
        break;
    default:
        return;
    }
    made->setVisible(false);
    m_d->audio.insert(format, made);
}

} // namespace oxel::ui::exportscreen
