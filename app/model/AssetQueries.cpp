/*
 * Answers questions about assets and timelines by reading the project objects or the file on disk,
 * without changing either. The containment search walks compositions depth first, and the range
 * functions reduce clips or layers to one span clamped to the timeline's length. The offline
 * reasons and the import check both rest on the list of suffixes taken from the import filter's
 * own text.
 */
#include <model/AssetQueries.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/AudioVideoSettings.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/Project.h>
#include <project/SequenceObjectList.h>

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <unordered_set>

namespace oxel::ui::common {

bool ContainsComposition(const project::Project& project, const kcore::KtID& target,
                         const kcore::KtID& composition) {
    const project::AssetList& assets = project.Assets();
    // Compositions on the way down (a second visit is a ring), and those known not to hold the
    // target (shared sub-compositions are walked once).
    std::unordered_set<kcore::KtID> onPath;
    // If A uses B and C, and both use D, then D is walked under B, recorded here, and answered at
    // once under C.
    std::unordered_set<kcore::KtID> without;
    const std::function<bool(const kcore::KtID&)> holds = [&](const kcore::KtID& id) {
        // Tested before the lookup, so equal identifiers answer true even when no asset has them.
        if (id == target)
            return true;
        const auto shot = std::dynamic_pointer_cast<project::CompositionAsset>(assets.GetByID(id));
        if (!shot || without.count(id) != 0)
            return false;
        // A failed insert means this composition is already being walked further up. Answering
        // true ends the whole search; going on would recurse without end.
        if (!onPath.insert(id).second)
            return true;
        for (const project::LayerPtr& layer : shot->Layers()) {
            const auto assetLayer = std::dynamic_pointer_cast<project::AssetLayer>(layer);
            const project::AssetPtr used = assetLayer ? assetLayer->Asset(assets) : nullptr;
            if (used && used->Type() == project::AssetType::CompositionAsset && holds(used->ID()))
                return true;
        }
        // Reached only after all layers were walked without a find. A true answer skips this, as
        // the search unwinds at once and the sets are not used again.
        onPath.erase(id);
        without.insert(id);
        return false;
    };
    return holds(composition);
}

bool GetAssetPixelAspectRatio(const project::AssetPtr& asset, double& ratio) {
    // Written before the checks, so the caller gets a ratio even when the answer is false.
    ratio = project::AbstractAsset::AspectRatio(asset);
    if (!asset)
        return false;
    switch (asset->Type()) {
    case project::AssetType::ImageAsset:
        return !asset->IsOffline();
    case project::AssetType::MediaAsset: {
        const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset);
        // Sound alone has no pixels, so media needs a video stream as well as being online.
        return media && !media->IsOffline() && media->VideoStream() != nullptr;
    }
    case project::AssetType::SolidAsset:
    case project::AssetType::CompositionAsset:
        return true;
    }
    return false;
}

bool GetSequenceContentRange(const project::EditorSequence& sequence, int& start, int& end) {
    const int length = sequence.Settings().FrameCount();
    // Start and end begin at the opposite extremes so that the first filled track replaces them.
    // With a length of 100, tracks filled from 10 to 40 and from 30 to 90 give 10 to 90.
    start = length;
    end = 0;
    bool filled = false;
    const auto take = [&](const project::SequenceObjectList& objects) {
        if (objects.IsEmpty())
            return;
        // Per track, the first clip by time gives the start and the last one the end; the clips
        // between are not looked at.
        start = std::min(start, objects.FirstByTime()->StartFrame());
        end = std::max(end, objects.LastByTime()->EndFrame());
        filled = true;
    };
    for (const auto& track : sequence.VideoTracks())
        take(track->Objects());
    for (const auto& track : sequence.AudioTracks())
        take(track->Objects());
    if (!filled) {
        start = 0;
        end = length;
        return false;
    }
    // Clips may reach past the sequence's length. The inner max keeps the upper bound from falling
    // below 0, for which std::clamp is undefined.
    start = std::clamp(start, 0, std::max(length, 0));
    end = std::clamp(end, 0, std::max(length, 0));
    return true;
}

bool GetCompositionContentRange(const project::CompositionAsset& composition, int& start, int& end) {
    const int length = std::max(composition.Settings().FrameCount(), 0);
    start = 0;
    end = length;
    const bool filled = composition.Layers().Count() != 0;
    if (filled) {
        start = composition.Layers().Front()->StartFrame();
        end = start;
        for (const auto& layer : composition.Layers()) {
            // Both frames go through min and max, so the span is right even for a layer whose end
            // frame lies before its start frame.
            for (const int frame : {layer->StartFrame(), layer->EndFrame()}) {
                start = std::min(start, frame);
                end = std::max(end, frame);
            }
        }
    }
    start = std::clamp(start, 0, length);
    end = std::clamp(end, 0, length);
    // Layers that lie wholly past the end also land here, since clamping moves both ends to the
    // length. With a length of 100, a span at 40 becomes 40 to 41, one at 99 becomes 98 to 99, and
    // one at 100 becomes 99 to 100.
    if (start == end) {
        if (start + 1 < length)
            end = start + 1;
        else
            start = std::max(start - 1, 0); // a range never begins before the first frame
    }
    return filled;
}

OfflineReason OfflineReasonOf(const QString& path) {
    // The tests run from the file's existence to its name, and the first that fails gives the
    // reason. NotMedia is what remains for a readable file with a listed suffix, so the answer
    // makes sense only for a file that the readers have already refused.
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists())
        return OfflineReason::Missing;
    if (!file.isFile() || !file.isReadable())
        return OfflineReason::Unreadable;
    if (!IsSupportedMediaFileName(path))
        return OfflineReason::KindNotRead;
    return OfflineReason::NotMedia;
}

QString OfflineReasonWords(OfflineReason reason) {
    switch (reason) {
    case OfflineReason::Missing:
        return QCoreApplication::translate("oxel::ui::common::AssetQueries", "Missing");
    case OfflineReason::Unreadable:
        return QCoreApplication::translate("oxel::ui::common::AssetQueries", "Cannot be read");
    case OfflineReason::KindNotRead:
        return QCoreApplication::translate("oxel::ui::common::AssetQueries", "A kind of file not read");
    case OfflineReason::NotMedia:
        // Leaves the switch for the return below, which also serves a value outside the
        // enumeration.
        break;
    }
    return QCoreApplication::translate("oxel::ui::common::AssetQueries", "Damaged or not a media file");
}

QString OfflineReasonSentence(OfflineReason reason) {
    switch (reason) {
    case OfflineReason::Missing:
        return QCoreApplication::translate("oxel::ui::common::AssetQueries",
                                           "The file could not be found at its location.");
    case OfflineReason::Unreadable:
        return QCoreApplication::translate("oxel::ui::common::AssetQueries",
                                           "The file is there but cannot be read: it is not a regular file, "
                                           "or its permissions do not allow reading it.");
    case OfflineReason::KindNotRead:
        return QCoreApplication::translate("oxel::ui::common::AssetQueries",
                                           "The file is there, but files of its kind are not read. The "
                                           "kinds that are read are those the Import dialog lists under "
                                           "All Supported Media Files.");
    case OfflineReason::NotMedia:
        break;
    }
    return QCoreApplication::translate("oxel::ui::common::AssetQueries",
                                       "The file is there but is damaged or is not a media file.");
}

namespace {
// Serves both as the source text of the translated filter and as the list of suffixes accepted by
// name, so a pattern added here takes effect in both. Changing the text also changes the key under
// which its translation is found.
constexpr char kSupportedMediaFilesFilter[] =
    "All Supported Media Files (*.avi *.jpg *.jpeg *.png *.gif *.bmp *.tif *.tiff *.mpg "
    "*.mpeg *.mpe *.m2t *.m2ts *.m2v *.m4a *.mts *.ts *.mp3 *.mp4 *.mov *.mxf *.wav *.wma *.wmv)";
} // namespace

QString GetSupportedMediaFilesFilter() {
    return QCoreApplication::translate("NotifyUtilities", kSupportedMediaFilesFilter);
}

bool IsSupportedMediaFileName(const QString& path) {
    // The filter's patterns are the one list of the kinds that are read.
    static const QStringList suffixes = [] {
        QStringList list;
        // Read from the untranslated text, so a translation cannot alter which kinds are accepted.
        QString patterns = QString::fromLatin1(kSupportedMediaFilesFilter);
        // The brackets touch the first and last patterns: without this, "(*.avi" would fail the
        // prefix test and "*.wmv)" would leave the suffix "wmv)".
        patterns.replace(QLatin1Char('('), QLatin1Char(' ')).replace(QLatin1Char(')'), QLatin1Char(' '));
        for (const QString& word : patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (word.startsWith(QLatin1String("*.")))
                list.append(word.mid(2));
        return list;
    }();
    // Only the part after the last dot counts: "take.1.MP4" gives "MP4" and matches mp4, while a
    // name without a dot gives an empty suffix and matches nothing.
    return suffixes.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive);
}

QString KindsNotReadMessage(const QStringList& paths) {
    QStringList names;
    for (const QString& path : paths)
        names.append(QFileInfo(path).fileName());
    // The names are put in after translation, in a single arg call, so a file name that itself
    // contains %1 is left as it is.
    return QCoreApplication::translate("oxel::ui::common::AssetQueries",
                                       "These files were not imported: files of their kinds are not read. "
                                       "The kinds that are read are those the Import dialog lists under "
                                       "All Supported Media Files.\n\n%1")
        .arg(names.join(QLatin1Char('\n')));
}

} // namespace oxel::ui::common
