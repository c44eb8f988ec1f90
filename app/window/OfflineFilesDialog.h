#pragma once
// After a project was opened: the media, still images and particle textures that could not be
// used, one row each; a file that is missing and one that is there but damaged or unreadable are
// told apart by the row's icon and tooltip and by the messages above the list. Double-clicking a row asks for
// the file's new place and relinks it, and every other missing file found at the same place relative to it;
// the panels' models are told. The dialog accepts itself once no row is left. A file the media library cannot
// open keeps its row. GUI thread only.

#include <kit/FloatingWindow.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>
#include <model/KtIDMetaType.h>

#include <QHash>

#include <memory>

class QLabel;
class QListWidget;
class QListWidgetItem;

namespace oxel::ui::common {

class Button;
class OxelDocument;
class WarningWidget;

class LORVEX_APP_API OfflineFilesDialog : public FloatingWindow {
    Q_OBJECT

public:
    // Whether the open project has an offline media or image asset, or a texture that did not load.
    static bool HasOfflineFiles(const std::shared_ptr<OxelDocument>& document);

    OfflineFilesDialog(const std::shared_ptr<OxelDocument>& document, QWidget* parent);
    ~OfflineFilesDialog() override;

    QListWidget* List() const;
    Button* CancelButton() const;
    WarningWidget* Warning() const;
    // The count messages shown above the list, one line each: the missing files, then the damaged.
    QString Message() const;
    // Whether the row's file is missing, as opposed to there but not usable.
    static bool RowIsMissing(const QListWidgetItem* item);

    void done(int result) override;

signals:
    // Every listed file was relinked.
    void SignalFinished();

public slots:
    void SlotRelinkItem(QListWidgetItem* item);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Fill();
    void RefreshMessage();
    static void ShowReason(QListWidgetItem* item, bool media, bool sequence);
    static constexpr int kMissingRole = Qt::UserRole + 1;
    void RemoveRow(QHash<kcore::KtID, QListWidgetItem*>& items, const kcore::KtID& id);

    std::shared_ptr<OxelDocument> m_document;
    QListWidget* m_list = nullptr;
    Button* m_cancel = nullptr;
    QLabel* m_hint = nullptr;
    WarningWidget* m_warning = nullptr;
    QString m_message;
    QHash<kcore::KtID, QListWidgetItem*> m_assetItems;
    QHash<kcore::KtID, QListWidgetItem*> m_textureItems;
};

} // namespace oxel::ui::common
