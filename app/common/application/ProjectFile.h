#pragma once
// The project file (".lvjp"): the open project with the texts the effects and export screens keep
// in it, written as XML and read back into a new project. Asset file names may be stored relative
// to the file's folder; the links from assets to the objects that use them are rebuilt on
// reading, and sleeping media are woken. Saving replaces the file atomically, and a failed open
// leaves everything as it was. GUI thread only.

#include <settings/LorvexAppApi.h>

#include <project/XmlHelpers.h>

#include <kcore/KtID.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QDomElement;
class QWidget;

namespace oxel::project {
class AbstractAsset;
class AbstractPluginManager;
class Project;
class ProjectSnapshot;
} // namespace oxel::project

namespace oxel::ui::common {

class ProgressDialog;

// How deep the program's own trees may grow so that a project file holding them stays within
// project::xml::kMaxElementDepth, which its reader takes. The root bin folder lies at depth 4 (in
// the file's element, the project and its asset list); each folder level below it costs two (the
// folder and its sub-folder list), and a folder's asset references lie two below it. A folder
// directly in the root is at level 1.
inline constexpr int kMaxBinFolderLevel = (project::xml::kMaxElementDepth - 6) / 2;
// The effects screen's layout lies at depth 3 (in the file's element and its "Screens"); each
// container group costs two (the group and its layout), and the panels lie two below the innermost
// layout. A group directly in the screen's layout is at level 1.
inline constexpr int kMaxContainerGroupLevel = (project::xml::kMaxElementDepth - 6) / 2;

// The longest project file read. A clip with an effect takes about 5 KB of a project's text and a
// layer about 8 KB, so this holds some hundred thousand of them, far beyond any project; reading
// takes three times the file in memory (its bytes, then its text in UTF-16) before the document is
// built. A longer file is damaged, and would only fill the memory.
inline constexpr qint64 kMaxProjectFileBytes = qint64(1) << 30;

// Result codes of the two entry points. A write that fails leaves the old file as it was; the
// codes from 4 on say why, 2 is any other reason.
enum ProjectFileResult : int {
    ProjectFileOk = 0,
    ProjectFileMissing = 1,       // reading: no file at the path
    ProjectFileCannotOpen = 2,    // reading: cannot be read; writing: not written
    ProjectFileInvalid = 3,       // reading: not a project file, or the document model refused it
    ProjectFileNoSpace = 4,       // writing: the disk (or the user's quota) is full
    ProjectFileNoPermission = 5,  // writing: the file or its folder may not be written (a read-only disk too)
    ProjectFileFolderMissing = 6, // writing: the folder is not there (any more)
    ProjectFileNotAFile = 7,      // reading: a folder, a device, a pipe, or longer than any project
};

// Writes the project and the screens' XML texts (each may be empty) into the file at path. The
// project is left as it was on every path. systemError, when given, receives the system's error
// number of a failed write (0 otherwise).
LORVEX_APP_API int WriteProjectFile(const QString& path, const std::shared_ptr<project::Project>& project,
                                    const QString& openCompositeShots, const QString& effectsScreen,
                                    const QString& exportScreen, const QString& currentScreen,
                                    int* systemError = nullptr);

// What the user is told when a save to path failed with that code of WriteProjectFile (and system
// error): that the file cannot be written, and why.
LORVEX_APP_API QString ProjectFileWriteFailureText(int code, int systemError, const QString& path);

// Reads the file at path into a new project, behind a "LOAD PROJECT" progress dialog over parent.
// The out texts receive the elements read, appended to what they held; project is assigned only
// on success. When the path is not a file of a project's size (ProjectFileNotAFile) or its content
// is refused (ProjectFileInvalid), errorText gets the reason, which is never empty. Nothing
// leaves it as an exception, and the document's "project load in progress" flag is set while it
// runs. The project read passes project::DocumentCheck before it is handed out. noticeText, when
// given, receives what the user is told about an open that succeeded with names cut to
// project::xml::kMaxNameLength or with repairs of that check (empty when there was neither).
LORVEX_APP_API int ReadProjectFile(QWidget* parent, const QString& path,
                                   std::shared_ptr<project::Project>& project, QString& currentScreen,
                                   QString& openCompositeShots, QString& effectsScreen, QString& exportScreen,
                                   const std::shared_ptr<project::AbstractPluginManager>& pluginManager,
                                   QString& errorText, QString* noticeText = nullptr);

// The project XML with the file names of media and image assets made relative to the project
// file's folder, or, reading, relative names resolved against it. Unparsable text comes back
// unchanged.
LORVEX_APP_API QString RewriteAssetPaths(const QString& projectXml, const QString& projectFilePath,
                                         bool toRelative);
// Rebuilds every asset's list of users from the project XML; false when the asset list or an
// asset's ID is missing. Throws on an identifier text that is not one.
LORVEX_APP_API bool RestoreAssetInstances(const std::shared_ptr<project::Project>& project,
                                          const QString& projectXml);
// The same from the "Project" element of a document already parsed, which the project copies read
// once for their reader and for this.
LORVEX_APP_API bool RestoreAssetInstancesOf(const std::shared_ptr<project::Project>& project,
                                            const QDomElement& projectElement);
// The textures folder a project resolves its preset textures in (the installation's, see
// GetContentPath), ending in "/" so that a texture's name is joined to it as a file inside it.
LORVEX_APP_API QString ProjectTexturesFolder();

// Wakes a sleeping media asset or an image; any thread, for a project no other thread reads.
LORVEX_APP_API void WakeAsset(const std::shared_ptr<project::AbstractAsset>& asset);
// Wakes sleeping media and every image, advancing the dialog's bar by 25 over the assets.
LORVEX_APP_API void LoadAssets(const std::shared_ptr<project::Project>& project,
                               ProgressDialog* progressDialog);

// A file's text: UTF-8 when the bytes are valid UTF-8, else Windows-1252, as the old program
// wrote it.
LORVEX_APP_API QString DecodeProjectFileText(const QByteArray& bytes);

} // namespace oxel::ui::common
