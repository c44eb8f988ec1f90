#pragma once
// What the export screen's panes and its exporter share: the export error texts and the "Export"
// message boxes that show them, the fill of the panes' timeline lists, the scale-mode names, and
// the readers of the coded attributes of the export options.

#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <cstdint>
#include <memory>

#include <QMessageBox>
#include <QString>
#include <QXmlStreamReader>

class QWidget;

namespace oxel::project {
class AudioVideoSettings;
class CompositionAsset;
class Project;
} // namespace oxel::project

namespace oxel::ui::common {
class Button;
class ComboBox;
} // namespace oxel::ui::common

namespace oxel::ui::exportscreen {

// Codes 0 to 16; any other code gives "Unknown error.".
LORVEX_APP_API QString ExportErrorText(int code);
// Critical boxes titled "Export" with one Ok button, through the program's prompts.
LORVEX_APP_API int ShowExportError(int code, QWidget* parent);
LORVEX_APP_API void ShowExportMessage(const QString& text, QWidget* parent);
// The same box with another icon (warnings, information).
void ShowExportBox(QMessageBox::Icon icon, const QString& text, QWidget* parent);

// A new empty file "lorvex" + 8 random characters + extension, mode 0600, in a private folder
// (0700) of its own under the temporary folder; empty when either cannot be made.
LORVEX_APP_API QString TemporaryExportPath(const QString& extension);
// Removes such a file and its folder (only when the folder is then empty).
LORVEX_APP_API void RemoveTemporaryExport(const QString& path);

// Both work with the list's signals blocked, so that no slot of the pane runs.
LORVEX_APP_API void ClearComboBox(common::ComboBox* comboBox);
// The entry carries the identifier under Qt::UserRole and the timeline type (1200 the editor
// sequence, 1404 a composite shot) under Qt::UserRole + 1.
LORVEX_APP_API void AddTimelineItem(common::ComboBox* comboBox, const QString& caption, int timelineType,
                                    const kcore::KtID& id);

// The composite shot id of the project; null when there is none.
std::shared_ptr<project::CompositionAsset> FindComposition(const std::shared_ptr<project::Project>& project,
                                                           const kcore::KtID& id);
// The timeline an export link asked for: while the project's flag requestKey (5203 the upload
// pane, 5204 the file pane) is true or absent, type and id take the timeline the user last worked
// on. The flag is cleared when clearRequest is set.
void AdoptRequestedTimeline(project::Project& project, std::uint32_t requestKey, bool clearRequest, int& type,
                            kcore::KtID& id);
// The frames an export of the area (1000 to 1002) of a timeline covers, and that timeline's
// settings: the composite shot's when type is 1404 and it exists, else the editor sequence's.
// Content Area of a timeline without content is empty (0 to 0).
struct ExportRange {
    const project::AudioVideoSettings* settings = nullptr;
    int start = 0;
    int end = 0;
    bool empty = false;
};
ExportRange ChosenExportRange(const std::shared_ptr<project::Project>& project, int type,
                              const kcore::KtID& id, int area);
// The panes' background: a vertical gradient from 89 to 76 grey, no outline.
void PaintPaneBackground(QWidget& pane);
// The green bar at the foot of a pane with its Export button at the right.
QWidget* MakeExportBar(QWidget* pane, int buttonFlags, common::Button** exportButton);
// The timeline entry of id, with the list's signals blocked; nothing changes when none has it.
void SelectTimelineEntry(common::ComboBox* list, const kcore::KtID& id);

// 0 "Center" to 3 "Keep Aspect Ratio By Expanding"; empty for any other mode.
LORVEX_APP_API QString ScaleModeName(int mode);

// The next token of a record's reading loop; input that ends or breaks before the record's end
// element throws ScreenXmlException(line, failure).
void ReadNextOrFail(QXmlStreamReader& reader, const QString& failure);
// Throws ScreenXmlException(0, failure) unless the reader stands on the start element name.
void FailUnlessStartOf(const QXmlStreamReader& reader, const QString& name, const QString& failure);

// An unsigned attribute within [minimum, maximum]; outside it "Invalid attribute value" with the
// attribute's name. Missing and malformed attributes throw as ReadUIntAttribute does.
unsigned ReadUIntAttributeInRange(const QXmlStreamReader& reader, const QString& name, unsigned minimum,
                                  unsigned maximum);
LORVEX_APP_API unsigned ReadTimelineTypeAttribute(const QXmlStreamReader& reader,
                                                  const QString& name); // 1200, 1404
LORVEX_APP_API unsigned ReadExportAreaAttribute(const QXmlStreamReader& reader,
                                                const QString& name); // 1000 to 1002
LORVEX_APP_API unsigned ReadResolutionTypeAttribute(const QXmlStreamReader& reader,
                                                    const QString& name);                            // 0, 1
LORVEX_APP_API unsigned ReadScaleModeAttribute(const QXmlStreamReader& reader, const QString& name); // 0 to 3
LORVEX_APP_API unsigned ReadExportFormatAttribute(const QXmlStreamReader& reader,
                                                  const QString& name); // 1000, 1001, 1003
LORVEX_APP_API unsigned ReadCodecAttribute(const QXmlStreamReader& reader,
                                           const QString& name); // 1000 to 1006
LORVEX_APP_API unsigned ReadColorDepthAttribute(const QXmlStreamReader& reader,
                                                const QString& name); // 1000, 1001
LORVEX_APP_API unsigned ReadExrCompressionAttribute(const QXmlStreamReader& reader,
                                                    const QString& name); // 1000 to 1007
LORVEX_APP_API unsigned ReadFieldTypeAttribute(const QXmlStreamReader& reader, const QString& name); // 1 to 3
LORVEX_APP_API unsigned ReadAspectRatioAttribute(const QXmlStreamReader& reader,
                                                 const QString& name); // 0 to 7

} // namespace oxel::ui::exportscreen
