#pragma once
// Workspaces as files: each workspace (a named layout of the effects screen) is one "<id>.lvdn"
// file. The built-in ones lie in the installation's workspaces folder, which is read-only; the
// user's are saved in, listed from and deleted in the user's own workspaces folder. A listing
// reads both. GUI thread only.

#include <model/WorkspaceInfo.h>
#include <settings/LorvexAppApi.h>

#include <QList>
#include <QString>

namespace oxel::ui::common {

// Every readable workspace: the built-in ones, then the user's, each folder in file-name order. A
// file that cannot be read or is not a workspace is skipped. Built-in workspaces get a fresh id at
// every listing.
LORVEX_APP_API QList<WorkspaceInfo> ListWorkspaces();
// Writes the workspace into the user's folder under its id, then deletes the user's other
// workspaces of the same name (letter case ignored). False, deleting nothing, when the file could
// not be written.
LORVEX_APP_API bool SaveWorkspace(const WorkspaceInfo& workspace);
// Deletes the user's workspace of that id. False when there was none or it could not be removed.
LORVEX_APP_API bool DeleteWorkspace(const kcore::KtID& id);
// One file's text; fileBaseName is its name without ".lvdn" (the id of a user workspace). Throws
// ScreenXmlException when the text is not a workspace of a version this program reads.
LORVEX_APP_API WorkspaceInfo ReadWorkspaceXml(const QString& xml, const QString& fileBaseName);
LORVEX_APP_API QString WriteWorkspaceXml(const WorkspaceInfo& workspace);

// The user's workspaces folder (created when missing) and the installation's (empty when the
// installation names none).
LORVEX_APP_API QString UserWorkspacesFolder();
QString InstalledWorkspacesFolder();

} // namespace oxel::ui::common
