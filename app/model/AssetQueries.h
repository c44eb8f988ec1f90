#pragma once
// Small questions about assets and timelines that several panels, dialogs and the exporter ask:
// whether a composition holds another (so that none ends up inside itself), an asset's pixel
// aspect ratio, the frames a sequence or composition fills, and the file filter of the media
// dialogs.

#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <project/AbstractAsset.h>

#include <QString>

#include <memory>

namespace oxel::project {
class CompositionAsset;
class EditorSequence;
class Project;
} // namespace oxel::project

namespace oxel::ui::common {

// True when the identifiers are equal (even if no asset has them), or when composition names a
// composition whose asset layers use, directly or further down, the target. A damaged file whose
// compositions hold each other in a ring answers true.
LORVEX_APP_API bool ContainsComposition(const project::Project& project, const kcore::KtID& target,
                                        const kcore::KtID& composition);

// The asset's width of a pixel over its height (1 when it cannot be known). False for an offline
// image or media asset and for media without video.
LORVEX_APP_API bool GetAssetPixelAspectRatio(const project::AssetPtr& asset, double& ratio);

// The first and last frames the sequence's clips fill, within 0 and the sequence's length; false
// (and the whole length) when every track is empty.
LORVEX_APP_API bool GetSequenceContentRange(const project::EditorSequence& sequence, int& start, int& end);

// The frames the composition's layers fill, within 0 and its length, and never empty: a range of
// one frame widens to the next frame, or to the one before at the end. False (and the whole
// length) without layers.
LORVEX_APP_API bool GetCompositionContentRange(const project::CompositionAsset& composition, int& start,
                                               int& end);

// Why a media file the readers could not open is offline, told by the file itself: the readers
// answer a moved file and a damaged one alike. A file whose name ends in none of the kinds that the
// import dialog lists (a Matroska movie, FLAC sound) is of a kind the program does not read.
enum class OfflineReason { Missing, Unreadable, NotMedia, KindNotRead };
LORVEX_APP_API OfflineReason OfflineReasonOf(const QString& path);
// A few words for the media row ("Missing", ...) and a sentence for the media properties.
LORVEX_APP_API QString OfflineReasonWords(OfflineReason reason);
LORVEX_APP_API QString OfflineReasonSentence(OfflineReason reason);

// "All Supported Media Files (*.avi ...)", translated: the filter of the import and relink dialogs.
LORVEX_APP_API QString GetSupportedMediaFilesFilter();
// Whether the file's name ends in one of the kinds of that filter (in any case).
LORVEX_APP_API bool IsSupportedMediaFileName(const QString& path);
// What a drop or an import of files of kinds that are not read says, naming them.
LORVEX_APP_API QString KindsNotReadMessage(const QStringList& paths);

} // namespace oxel::ui::common
