/*
 * Turns drag and drop events on a watched widget into calls on a validator and a delegate. Drag
 * enter records the accepted formats and picks out the droppable media, and each move asks the
 * validator whether and where the drag may land. The drop reads the payloads at once, while the
 * event's data is at hand, but only queues steps that insert, move or copy objects or show errors.
 * Those steps run from a timer once the drag's own event loop has ended, all inside one
 * transaction. The state between events lives in Private, so a drop relies on what the preceding
 * enter and moves stored there.
 */
#include <propertytree/DropManager.h>

#include <common/formats/ClipboardRecords.h>
#include <common/formats/EffectPresetFiles.h>
#include <model/AssetMetaTypes.h>
#include <model/AssetQueries.h>
#include <model/CommandProcessor.h>
#include <model/DragMimeType.h>
#include <model/GuardedCall.h>
#include <model/LayerMakers.h>
#include <model/LayerMetaTypes.h>
#include <model/ObjectTypeCodes.h>
#include <model/UserPrompts.h>

#include <media/KtMediaResult.h>
#include <project/AbstractPlugin.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <pyrel/PyrelFactory.h>

#include <QCursor>
#include <QDataStream>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QIODevice>
#include <QMimeData>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <exception>
#include <functional>
#include <vector>

namespace oxel::ui::common {

namespace {

// The camera a drop adds to a 2D composite shot for a 3D layer.
constexpr float kDropCameraAperture = 17.72f;
constexpr float kDropCameraBlur = 100.0f;

// The formats whose payload lists plug-in identifiers or preset paths.
const QStringList& EffectFormats() {
    // Built on the first call rather than at program start, so it does not depend on the order in
    // which static objects of other source files are set up.
    static const QStringList formats{
        DragMimeType(DragKind::VisualEffect),
        DragMimeType(DragKind::VisualEffectCompOnly),
        DragMimeType(DragKind::AudioEffect),
        DragMimeType(DragKind::AudioEffectCompOnly),
    };
    return formats;
}

// Kept apart from EffectFormats because InsertEffects serves both lists but reads these texts as
// preset paths and the others as plug-in identifiers.
const QStringList& PresetFormats() {
    static const QStringList formats{
        DragMimeType(DragKind::VisualPreset),
        DragMimeType(DragKind::VisualPresetCompOnly),
        DragMimeType(DragKind::AudioPreset),
        DragMimeType(DragKind::AudioPresetCompOnly),
    };
    return formats;
}

// Formats whose payload is (type, identifier) pairs of existing objects. They go to MoveOrCopy, so
// nothing new is created for them here.
const QStringList& ObjectFormats() {
    static const QStringList formats{
        DragMimeType(DragKind::CompositionLayer),
        DragMimeType(DragKind::CompositionVisualEffect),
        DragMimeType(DragKind::CompositionAudioEffect),
        DragMimeType(DragKind::CompositionMask),
        DragMimeType(DragKind::CompositionForce),
        DragMimeType(DragKind::CompositionDeflector),
        DragMimeType(DragKind::CompositionEmitterSystem),
        DragMimeType(DragKind::CompositionParticleSystem),
        DragMimeType(DragKind::CompositionFreeParticleSystem),
    };
    return formats;
}

// Parses identifier text that may come from another program. Any length other than 36 is turned
// down before the constructor sees it, and a standard exception from the constructor becomes
// false. On failure id keeps its former value.
bool ParseID(const QString& text, kcore::KtID& id) {
    if (text.size() != 36)
        return false;
    try {
        id = kcore::KtID(text.toStdString());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

// Move and Copy do nothing by default, so a view that only takes new objects needs to implement
// Insert alone.
void DropManager::Delegate::Move(const QHash<int, QList<kcore::KtID>>&, const DropData&) {}
void DropManager::Delegate::Copy(const QHash<int, QList<kcore::KtID>>&, const DropData&) {}

// The state of one drag and the handlers for its events. The queued steps hold a raw pointer to
// this object; that works because their timer is bound to the manager, which owns it, and does not
// fire once the manager is gone.
struct DropManager::Private {
    kcore::KtID owner;
    // Validator and delegate are used without null checks, and the delegate is called again after
    // the drop event has returned, so both must stay alive as long as the manager.
    Validator* validator = nullptr;
    Delegate* delegate = nullptr;
    DropManager* manager = nullptr;
    OxelDocumentPtr document;
    project::CompositionAssetPtr composition;
    // Filled by FilterAssets on drag enter and read by Drop, which makes one layer for each entry.
    // It is not filtered again while the drag moves.
    QList<project::AssetPtr> droppableAssets;
    // True from a valid move until the drag is rejected, leaves or drops. UpdateDragPosition does
    // nothing while it is false.
    bool dragActive = false;
    DropData dropData;

    // The parts of a drop that may ask the user or change the project, run after the drop event
    // has returned: the X server still holds the pointer for the drag while the handler runs, and
    // a message box then could not be answered.
    using Step = std::function<void(const DropData&)>;

    project::ProjectPtr Project() const { return document ? document->GetProject() : nullptr; }

    // Expects GlobalPosition to be current and already approved by IsValidDrop. DropIndex is
    // stored before DropFrame is asked, so the validator can use the new row when it works out the
    // frame; the signal goes out last, with both values set.
    void Refresh() {
        dragActive = true;
        dropData.DropIndex = validator->DropIndex(dropData);
        dropData.DropFrame = validator->DropFrame(dropData);
        emit manager->SignalDragMoved(dropData);
    }

    void Reject() {
        dragActive = false;
        emit manager->SignalDragRejected();
    }

    bool IsDroppableMedia(const project::MediaAsset& media, bool useTrimmer) const {
        // An offline file has no reader to ask.
        if (media.MediaFileStatus() == project::MediaAsset::Missing || media.MediaFile() == nullptr)
            return false;
        // Video passes here whatever the file status, short of missing, while a file with audio
        // alone needs the status Ok.
        if (!media.HasVideo() && (!media.HasAudio() || media.MediaFileStatus() != project::MediaAsset::Ok))
            return false;
        // The reader has a status of its own, apart from the asset's. An unsupported sample layout
        // is let through; other failures are not.
        const int state = media.MediaFile()->Status();
        if (state != kstw::media::kMediaOk && state != kstw::media::kMediaUnsupportedSampleLayout)
            return false;
        // With a composite shot set, the media must cover at least one frame at that shot's rate.
        // Without one there is no rate to measure against, and the length is not checked.
        return !composition || MediaSpanAt(media, composition->Settings().FrameRate(), useTrimmer).length > 0;
    }

    // Called through FilterAssets, which has already made sure that there is a project; the
    // composite shot case dereferences it without a check.
    bool IsDroppable(const project::AssetPtr& asset, bool useTrimmer) const {
        switch (asset->Type()) {
        case project::AssetType::MediaAsset:
            return IsDroppableMedia(static_cast<const project::MediaAsset&>(*asset), useTrimmer);
        case project::AssetType::ImageAsset:
            return static_cast<const project::ImageAsset&>(*asset).Status() == project::ImageAsset::Ok;
        case project::AssetType::SolidAsset:
            return true;
        case project::AssetType::CompositionAsset:
            // No drop may make a composite shot hold itself.
            return !composition || !ContainsComposition(*Project(), composition->ID(), asset->ID());
        }
        return false;
    }

    // Finds the droppable assets of a media drag; true when there is one.
    bool FilterAssets(const QByteArray& mediaData, bool useTrimmer) {
        // Cleared before the early return, so a drag without a project cannot leave the assets of
        // the drag before it in place.
        droppableAssets.clear();
        const project::ProjectPtr project = Project();
        if (!project)
            return false;
        QList<project::AssetPtr> named;
        AssetsFromMediaData(project, mediaData, named);
        for (const project::AssetPtr& asset : named)
            if (IsDroppable(asset, useTrimmer))
                droppableAssets.append(asset);
        return !droppableAssets.isEmpty();
    }

    bool DragEnter(QDragEnterEvent* event) {
        // Each drag starts from an empty record; positions, frame and formats of the last one must
        // not show through.
        dropData = DropData();
        const QMimeData* mime = event->mimeData();
        // Returning false hands the event to the watched widget untouched. A drag that carries no
        // text passes this test even when an owner is set.
        if (mime->hasText() && !owner.IsNull()) {
            kcore::KtID sender;
            if (!ParseID(mime->text(), sender) || sender != owner)
                return false;
        }
        // Walking the validator's list, not the drag's, gives Formats the view's order. Drop works
        // through it in that order, so it also decides the order of the insertions.
        for (const QString& format : validator->AcceptedFormats())
            if (mime->hasFormat(format))
                dropData.Formats.append(format);
        if (dropData.Formats.isEmpty()) {
            event->ignore();
            Reject();
            return true;
        }
        const QString mediaTree = DragMimeType(DragKind::MediaTree);
        const QString mediaTrimmer = DragMimeType(DragKind::MediaTrimmer);
        const bool media = dropData.Formats.contains(mediaTree) || dropData.Formats.contains(mediaTrimmer);
        // When both media formats are accepted, the tree's payload is the one filtered, and spans
        // are then measured without the trimmer.
        const bool useTrimmer = !dropData.Formats.contains(mediaTree);
        if (!media || FilterAssets(mime->data(useTrimmer ? mediaTrimmer : mediaTree), useTrimmer))
            event->acceptProposedAction();
        else
            // Nothing of the drag can land here: the drag shows that, and so must the view.
            event->setDropAction(Qt::IgnoreAction);
        // Tests the action rather than the branch taken above, so a drag whose proposed action is
        // already IgnoreAction is reported as rejected too.
        if (event->dropAction() != Qt::IgnoreAction)
            emit manager->SignalDragAccepted();
        else
            Reject();
        return true;
    }

    bool DragMove(QWidget* watched, QDragMoveEvent* event) {
        // The event's position is local to the watched widget, while the validator works in screen
        // coordinates, the same ones UpdateDragPosition takes from the cursor.
        dropData.GlobalPosition = watched->mapToGlobal(event->position().toPoint());
        // A rejection here is not final: the next move over a valid place goes through Refresh and
        // makes the drag active again.
        if (!validator->IsValidDrop(dropData)) {
            Reject();
            event->ignore();
            return true;
        }
        Refresh();
        // Many window managers take Alt-drags for themselves; where the drag gets through, Alt moves.
        if ((event->modifiers() & Qt::AltModifier) && (event->possibleActions() & Qt::MoveAction)) {
            // The action is set first and then confirmed with accept(), because
            // acceptProposedAction() would put the proposed action back in place of the move.
            event->setDropAction(Qt::MoveAction);
            event->accept();
        } else {
            event->acceptProposedAction();
        }
        return true;
    }

    // Returns a step that hands the layers to the delegate, grouped by object type. The composite
    // shot is captured by value, so the step keeps the shot of the drop even if SetComposition is
    // called before it runs. Callers must have checked that it is not null.
    Step InsertLayers(const QList<project::LayerPtr>& layers) {
        return [this, layers, composition = composition](const DropData& data) {
            QHash<int, QList<QVariant>> objects;
            bool needsCamera = false;
            for (const project::LayerPtr& layer : layers) {
                objects[DataUtilities::LayerObjectType(static_cast<std::uint32_t>(layer->Type()))].append(
                    QVariant::fromValue(layer));
                needsCamera |= layer->Type() == project::LayerType::Effect3DLayer ||
                               layer->Type() == project::LayerType::LightLayer;
            }
            // Asked when the step runs, not at the drop, since the message box needs the pointer
            // to be free.
            if (needsCamera && !composition->Is3D()) {
                const QMessageBox::StandardButton answer = AskQuestion(
                    document ? document->GetMainWindow() : nullptr,
                    DropManager::tr(
                        "This composite shot is 2D because it does not contain a camera. To create "
                        "this 3D effect layer you need to add a camera.\n\nDo you want to add a camera?"),
                    QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::NoButton);
                // Declining drops only this step's layers; the other steps of the same drop still
                // run.
                if (answer != QMessageBox::Yes)
                    return;
                // The camera joins the same Insert call as the layers that need it, so the
                // delegate receives them together.
                objects[DataTypeCameraLayer].append(QVariant::fromValue(project::LayerPtr(
                    CreateNewCameraLayer(composition, kDropCameraAperture, kDropCameraBlur))));
            }
            delegate->Insert(objects, data);
        };
    }

    // The parent is held through a QPointer because the widget may be destroyed before the step
    // runs; the pointer then reads as null instead of dangling.
    Step ShowError(QWidget* parent, int code) {
        return [parent = QPointer<QWidget>(parent), code](const DropData&) { ShowPresetError(parent, code); };
    }

    // The layer of a 3D effect or 3D preset drag, or none.
    project::LayerPtr MakeEffect3DLayer(const QMimeData* mime, const QString& format, QWidget* watched,
                                        std::vector<Step>& steps) {
        const project::ProjectPtr project = Project();
        if (!project || !composition)
            return nullptr;
        project::Effect3DLayerPtr layer;
        const QString text = DropManager::ReadTextPayload(mime->data(format));
        if (format == DragMimeType(DragKind::Preset3D)) {
            // The payload text is a preset path here and an identifier in the other branch. A load
            // error is queued as a step, since the message must wait for the drag to end.
            const int code = Load3DEffectPreset(text, project->TextureImageCache(), layer);
            if (code != kPresetOk)
                steps.push_back(ShowError(watched, code));
        } else if (kcore::KtID kind; ParseID(text, kind)) {
            layer = pyrel::PyrelFactory::Create(kind, project->TextureImageCache());
        }
        if (layer)
            layer->SetEndFrame(composition->Settings().FrameCount());
        return layer;
    }

    // Creates the effects now and returns the step that inserts them. Preset errors are added to
    // steps directly, and Drop appends the returned step after them.
    Step InsertEffects(const QMimeData* mime, const QString& format, QWidget* watched,
                       QStringList& loadedPresets, std::vector<Step>& steps) {
        QList<project::EffectInstancePtr> effects;
        const std::shared_ptr<project::AbstractPluginManager> plugins =
            document ? document->GetPluginManager() : nullptr;
        if (PresetFormats().contains(format)) {
            // Looks at all formats of the drag, not just the one being handled. A drag offering
            // both visual and audio presets thus loads with both filter flags on its first preset
            // format, which matters because each path is loaded only once.
            const auto holds = [&](const char* kind, const char* compOnly) {
                return dropData.Formats.contains(DragMimeType(kind)) ||
                       dropData.Formats.contains(DragMimeType(compOnly));
            };
            int filter = composition ? PresetCompositeShotOnly : 0;
            if (holds(DragKind::VisualPreset, DragKind::VisualPresetCompOnly))
                filter |= PresetVisualEffects;
            if (holds(DragKind::AudioPreset, DragKind::AudioPresetCompOnly))
                filter |= PresetAudioEffects;
            for (const QString& path : DropManager::ReadTextsPayload(mime->data(format))) {
                // One drag can list the same path under several formats. loadedPresets lives for
                // the whole drop, so the second format skips the path and its effects are not
                // inserted twice.
                if (loadedPresets.contains(path) || !plugins)
                    continue;
                loadedPresets.append(path);
                const int code = LoadEffectsPreset(path, plugins, filter, effects);
                if (code != kPresetOk)
                    steps.push_back(ShowError(watched, code));
            }
        } else if (plugins) {
            for (const QString& text : DropManager::ReadTextsPayload(mime->data(format))) {
                kcore::KtID id;
                // A plug-in of another installation, or one removed since the browser listed it.
                if (!ParseID(text, id))
                    continue;
                if (const std::shared_ptr<project::AbstractPlugin> plugin = plugins->PluginByID(id))
                    effects.append(project::EffectInstance::Create(plugin));
            }
        }
        QHash<int, QList<QVariant>> objects;
        for (const project::EffectInstancePtr& effect : effects)
            objects[DataUtilities::SequenceEffectObjectType(
                        static_cast<std::uint32_t>(effect->Plugin()->Type()))]
                .append(QVariant::fromValue(effect));
        // The map is empty when no effect could be made, and Insert is still called, so delegates
        // must accept an empty map.
        return [this, objects](const DropData& data) { delegate->Insert(objects, data); };
    }

    // Groups the identifiers by type: pairs (3, a), (5, b), (3, c) become 3 with a and c, and 5
    // with b. A malformed payload or an action other than move or copy gives an empty function,
    // which Drop tests before queuing it.
    Step MoveOrCopy(const QMimeData* mime, const QString& format, Qt::DropAction action) {
        bool ok = false;
        const auto pairs = ReadObjectPayload(mime->data(format), &ok);
        if (!ok || (action != Qt::MoveAction && action != Qt::CopyAction))
            return nullptr;
        QHash<int, QList<kcore::KtID>> ids;
        for (const auto& [type, id] : pairs)
            ids[type].append(id);
        if (action == Qt::MoveAction)
            return [this, ids](const DropData& data) { delegate->Move(ids, data); };
        return [this, ids](const DropData& data) { delegate->Copy(ids, data); };
    }

    // A drag from this program runs its own event loop, which still holds the pointer while the
    // drop is answered: until that loop has ended, the work waits.
    // A drag that outlasts its drop by this much (it never should) no longer holds the work back.
    void RunLater(std::vector<Step> steps, int dragLoopLevel) {
        // With 5 ms between polls, 400 polls make a wait of about two seconds at the least.
        constexpr int kDragEndPolls = 400;
        if (steps.empty())
            return;
        RunAfterDrag(std::make_shared<const std::vector<Step>>(std::move(steps)), dropData, dragLoopLevel,
                     kDragEndPolls);
    }

    // Polls by setting a new single-shot timer each time. The steps are shared, so a new round
    // does not copy them, while the drop data is captured by value and stays as it was even if
    // another drag resets the record.
    void RunAfterDrag(const std::shared_ptr<const std::vector<Step>>& steps, const DropData& data,
                      int dragLoopLevel, int pollsLeft) {
        constexpr int kDragEndPollMs = 5;
        QTimer::singleShot(dragLoopLevel > 0 ? kDragEndPollMs : 0, manager, [=, this] {
            // Say the drop was handled at loop level 2: the work waits while the level is 2 or
            // more and runs once it falls to 1. A level of 0 marks a drag from another program,
            // which needs just one return to the event loop.
            if (dragLoopLevel > 0 && pollsLeft > 0 &&
                QThread::currentThread()->loopLevel() >= dragLoopLevel) {
                RunAfterDrag(steps, data, dragLoopLevel, pollsLeft - 1);
                return;
            }
            ScopedTransaction transaction(DropManager::tr("Drop Objects"));
            // The steps share one guarded call, so the first one that throws keeps the later ones
            // from running, and the abort covers what the earlier ones did.
            if (!GuardedCall("Drop", [&] {
                    for (const Step& step : *steps)
                        step(data);
                }))
                transaction.Abort();
        });
    }

    // Everything needed from the mime data is read before this returns, since it belongs to the
    // event; the steps capture only what was made from it.
    bool Drop(QWidget* watched, QDropEvent* event) {
        const QMimeData* mime = event->mimeData();
        // source() is set only when the drag began in this program. The level is taken here,
        // inside the drag's loop, as the mark that RunAfterDrag waits to fall below.
        const int dragLoopLevel = event->source() != nullptr ? QThread::currentThread()->loopLevel() : 0;
        std::vector<Step> steps;
        QStringList loadedPresets;
        const QString mediaTrimmer = DragMimeType(DragKind::MediaTrimmer);
        // Loops over a copy of the list, so a change to dropData while the formats are handled
        // cannot disturb the loop.
        for (const QString& format : QStringList(dropData.Formats)) {
            if (format == DragMimeType(DragKind::MediaTree) || format == mediaTrimmer) {
                if (!composition)
                    continue;
                QList<project::LayerPtr> layers;
                for (const project::AssetPtr& asset : droppableAssets)
                    layers.append(CreateAssetLayer(asset, composition, mime->hasFormat(mediaTrimmer)));
                steps.push_back(InsertLayers(layers));
            } else if (format == DragMimeType(DragKind::Effect3D) ||
                       format == DragMimeType(DragKind::Preset3D)) {
                const project::LayerPtr layer = MakeEffect3DLayer(mime, format, watched, steps);
                if (!layer) {
                    // Without a layer the drop ends here. Steps gathered so far, a preset error
                    // among them, still run, formats after this one are not looked at, and false
                    // passes the event on to the widget.
                    dragActive = false;
                    RunLater(std::move(steps), dragLoopLevel);
                    return false;
                }
                steps.push_back(InsertLayers({layer}));
            } else if (EffectFormats().contains(format) || PresetFormats().contains(format)) {
                // Preset errors come before the insertion, as the presets were read.
                Step insert = InsertEffects(mime, format, watched, loadedPresets, steps);
                steps.push_back(std::move(insert));
            } else if (ObjectFormats().contains(format)) {
                if (Step step = MoveOrCopy(mime, format, event->dropAction()))
                    steps.push_back(std::move(step));
            }
        }
        // Tells the view that the drop was taken, not that it is done: the delegate is called
        // later, from the timer.
        emit manager->SignalDragAccepted();
        event->accept();
        dragActive = false;
        RunLater(std::move(steps), dragLoopLevel);
        return true;
    }
};

DropManager::DropManager(const kcore::KtID& owner, Validator* validator, Delegate* delegate, QObject* parent)
    : QObject(parent), m_d(std::make_unique<Private>()) {
    // Registers the type under its full name, as the signal spells it, so it can travel through
    // queued connections. The static makes this happen once per process.
    static const int id = qRegisterMetaType<DropData>("oxel::ui::common::DropManager::DropData");
    (void)id;
    m_d->owner = owner;
    m_d->validator = validator;
    m_d->delegate = delegate;
    m_d->manager = this;
}

DropManager::~DropManager() = default;

void DropManager::SetDropTarget(const OxelDocumentPtr& document) {
    m_d->document = document;
}

// Takes effect at once for layers made by a drop, but droppableAssets is checked against the new
// shot only at the next drag enter.
void DropManager::SetComposition(const project::CompositionAssetPtr& composition) {
    m_d->composition = composition;
}

// Runs without a drag event, so the position comes from the cursor and only the signals tell the
// result; the drag's accepted action stays as the last event left it.
void DropManager::UpdateDragPosition() {
    if (!m_d->dragActive)
        return;
    m_d->dropData.GlobalPosition = QCursor::pos();
    if (m_d->validator->IsValidDrop(m_d->dropData))
        m_d->Refresh();
    else
        m_d->Reject();
}

bool DropManager::eventFilter(QObject* watched, QEvent* event) {
    // Events of objects that are not widgets, and of other types, go to the base class and stay
    // out of the guarded call.
    auto* widget = qobject_cast<QWidget*>(watched);
    const QEvent::Type type = event->type();
    if (widget == nullptr || (type != QEvent::DragEnter && type != QEvent::DragMove &&
                              type != QEvent::DragLeave && type != QEvent::Drop))
        return QObject::eventFilter(watched, event);
    bool handled = false;
    // The data and the view's answers may come from anywhere: nothing they throw may unwind
    // through the event loop.
    if (!GuardedCall("Drag and drop", [&] {
            switch (type) {
            case QEvent::DragEnter:
                handled = m_d->DragEnter(static_cast<QDragEnterEvent*>(event));
                break;
            case QEvent::DragMove:
                handled = m_d->DragMove(widget, static_cast<QDragMoveEvent*>(event));
                break;
            case QEvent::DragLeave:
                m_d->Reject();
                event->accept();
                handled = true;
                break;
            default:
                // Only Drop can reach the default case, because other event types were sent away
                // above.
                handled = m_d->Drop(widget, static_cast<QDropEvent*>(event));
                break;
            }
        })) {
        // After a failure the event is ignored but still reported as handled, so the widget does
        // not get to process a drag that broke off halfway.
        event->ignore();
        m_d->dragActive = false;
        return true;
    }
    return handled;
}

// Keeps the texts that were read whole: a count of 3 followed by two complete texts and a cut one
// gives two.
QStringList DropManager::ReadTextsPayload(const QByteArray& bytes) {
    QDataStream stream(bytes);
    // Fixes the encoding whatever Qt version runs the program; the side that writes the payload
    // must use a compatible one.
    stream.setVersion(QDataStream::Qt_4_6);
    quint32 count = 0;
    stream >> count;
    QStringList texts;
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok && !stream.atEnd(); ++i) {
        QString text;
        stream >> text;
        if (stream.status() == QDataStream::Ok)
            texts.append(text);
    }
    return texts;
}

QString DropManager::ReadTextPayload(const QByteArray& bytes) {
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_4_6);
    QString text;
    stream >> text;
    return stream.status() == QDataStream::Ok ? text : QString();
}

// An empty payload is valid and gives an empty list with ok true, so callers need ok to tell it
// from a failure. ok itself may be null.
QList<std::pair<int, kcore::KtID>> DropManager::ReadObjectPayload(const QByteArray& bytes, bool* ok) {
    // The least one pair takes: the type and the length of an empty string.
    constexpr qint64 kLeastPairSize = 8;
    QList<std::pair<int, kcore::KtID>> objects;
    // Drops the pairs read so far as well, so a damaged payload never moves or copies part of a
    // selection.
    const auto fail = [&] {
        if (ok != nullptr)
            *ok = false;
        return QList<std::pair<int, kcore::KtID>>();
    };
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_4_6);
    while (!stream.atEnd()) {
        quint32 count = 0;
        stream >> count;
        if (stream.status() != QDataStream::Ok)
            return fail();
        const qint64 left = bytes.size() - stream.device()->pos();
        // Refuses impossible counts before looping. In a payload of 100 bytes the first count
        // leaves 96, room for at most 12 pairs, so 13 fails. Dividing the bytes left, rather than
        // multiplying the count, leaves no room for overflow.
        if (qint64(count) > left / kLeastPairSize)
            return fail();
        for (quint32 i = 0; i < count; ++i) {
            qint32 type = 0;
            QString text;
            stream >> type >> text;
            kcore::KtID id;
            // The size test above is only a lower bound, as a real identifier text takes far more
            // than 8 bytes, so each pair is still checked for a short read.
            if (stream.status() != QDataStream::Ok || !ParseID(text, id))
                return fail();
            objects.append({type, id});
        }
    }
    if (ok != nullptr)
        *ok = true;
    return objects;
}

} // namespace oxel::ui::common
