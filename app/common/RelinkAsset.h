#pragma once
// The relink flow for one missing media or image file: the user is asked for the file (or, for an
// image sequence, its folder), the asset is pointed at it, the other missing files of the same
// folder follow (BatchRelinker), and every model and the render engine hear of it. The questions
// go through RelinkDialogs, which tests replace. GUI thread only.

#include <project/AbstractAsset.h>

#include <QString>

#include <memory>

class QFileDialog;
class QWidget;

namespace oxel::ui::common {

class OxelDocument;

// The two questions of the flow. The answer is a path, empty when the user cancels.
class RelinkDialogs {
public:
    virtual ~RelinkDialogs() = default;
    virtual QString OpenFile(QWidget* parent, const QString& caption, const QString& folder,
                             const QString& filter) = 0;
    virtual QString ChooseFolder(QWidget* parent, const QString& caption, const QString& folder) = 0;

    // The dialogs in use: the program's own unless replaced. Replace(nullptr) restores them; the
    // replacement is not owned.
    static RelinkDialogs& Current();
    static void Replace(RelinkDialogs* dialogs);
};

// The program's dialogs, not yet shown. Qt's own dialog, so that the filter matches file names
// whatever their case ("CLIP.MOV" is a movie) on every desktop.
std::unique_ptr<QFileDialog> CreateRelinkFileDialog(QWidget* parent, const QString& caption,
                                                    const QString& folder, const QString& filter);
std::unique_ptr<QFileDialog> CreateRelinkFolderDialog(QWidget* parent, const QString& caption,
                                                      const QString& folder);

// Relinks a missing media or image asset. False, asking nothing, for any other asset, one that is
// not missing or has no file name, or without an open project; false when the user cancels.
bool RelinkAsset(const project::AssetPtr& asset, OxelDocument& document, QWidget* parent);

} // namespace oxel::ui::common
