/*
 * Shows the open project's unusable files and lets the user point them at new places until none is
 * left. Fill makes a row per offline asset and per failed texture, keeps the ID in the row and the
 * row in one of two hashes; those hashes, not the list widget, supply the counts and tell when the
 * work is finished. A double-click runs SlotRelinkItem, which prompts, settles the rows, informs
 * the models, and then either accepts the dialog or recounts the messages. Message stays empty
 * until the first show or relink, because nothing is counted in the constructor.
 */
#include <window/OfflineFilesDialog.h>

#include <common/document/OxelDocument.h>
#include <common/document/RelinkAsset.h>
#include <kit/Button.h>
#include <kit/FloatingTitleBar.h>
#include <kit/Theme.h>
#include <kit/WarningWidget.h>
#include <model/AssetQueries.h>

#include <project/AssetList.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/Project.h>
#include <project/ProjectTextureImageCache.h>
#include <project/TextureImage.h>

#include <QBoxLayout>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPointer>

namespace oxel::ui::common {
namespace {

const QString kListStyle = QStringLiteral(
    "QListWidget { color: rgb(255,255,255); background-color: rgb(70, 70, 70); border: 1px solid "
    "rgb(64,64,64); }"
    "QListWidget::item { height: 21px; }"
    "QListWidget::item:selected:active { color: rgb(255,255,255); background-color: rgb(64, 128, 255); }"
    "QListWidget::item:selected:!active { color: rgb(255,255,255); background-color: rgb(126, 126, 126); }"
    "QListWidget::item:hover { color: rgb(255,255,255); background-color: rgb(122, 122, 122); }"
    "QListWidget::item:selected:hover:active { color: rgb(255,255,255); background-color: rgb(112, 160, "
    "255); }");

// Any file the project cannot use: missing, or there but damaged, not media, or unreadable.
bool IsOffline(const project::AssetPtr& asset) {
    if (const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset))
        return media->MediaFileStatus() != project::MediaAsset::Ok;
    if (const auto image = std::dynamic_pointer_cast<project::ImageAsset>(asset))
        return image->Status() != project::ImageAsset::Ok;
    // An asset that is neither media nor a still image counts as usable here and never gets a row.
    return false;
}

// The path becomes the row's text, and ShowReason later reads that text back as the file to
// examine. Other asset types would give an empty path, but Fill does not ask for those: IsOffline
// has already turned them away.
std::wstring StoredPath(const project::AssetPtr& asset) {
    if (const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset))
        return media->Filename();
    if (const auto image = std::dynamic_pointer_cast<project::ImageAsset>(asset))
        return image->Filename();
    return {};
}

// The readers answer a moved file and a damaged one alike: the file itself tells which. An image
// sequence is a folder, which is there when it exists at all.
OfflineReason ReasonOf(const QString& path, bool sequence) {
    // A sequence whose folder still exists yields NotMedia, so its row is counted as damaged;
    // without the folder it is Missing. Single files go to OfflineReasonOf instead.
    if (sequence)
        return QFileInfo(path).isDir() ? OfflineReason::NotMedia : OfflineReason::Missing;
    return OfflineReasonOf(path);
}

// False for a still image as well, since the cast to MediaAsset fails first.
bool IsImageSequence(const project::AssetPtr& asset) {
    const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset);
    return media && media->IsImageSequence();
}

} // namespace

// Applies the same tests as Fill but stops at the first hit, so a true answer means that a dialog
// built from the same state has at least one row.
bool OfflineFilesDialog::HasOfflineFiles(const std::shared_ptr<OxelDocument>& document) {
    const project::ProjectPtr project = document ? document->GetProject() : nullptr;
    if (!project)
        return false;
    for (const project::AssetPtr& asset : project->Assets().All())
        if (IsOffline(asset))
            return true;
    // The cache hands out weak pointers: a texture that no one owns any more cannot be locked and
    // is passed over, not reported.
    for (const std::weak_ptr<project::TextureImage>& weak : project->TextureImageCache().TextureImages())
        if (const auto image = weak.lock(); image && !image->LoadSuccessful())
            return true;
    return false;
}

OfflineFilesDialog::OfflineFilesDialog(const std::shared_ptr<OxelDocument>& document, QWidget* parent)
    : FloatingWindow(Qt::FramelessWindowHint, tr("OFFLINE FILES"), parent, FloatingTitleBar::BlueLook, true,
                     false),
      m_document(document) {
    // Starts without messages, because they depend on the rows; RefreshMessage supplies them when
    // the dialog is shown.
    m_warning = new WarningWidget(QStringList(), ContentWidget());
    m_list = new QListWidget(ContentWidget());
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setFrameShadow(QFrame::Plain);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Both scroll bars are always on, so the square where they meet is always visible and needs
    // its own colour.
    auto* corner = new QWidget;
    corner->setStyleSheet(QStringLiteral("background-color: rgb(89, 89, 89)"));
    m_list->setCornerWidget(corner);
    m_list->setStyleSheet(kListStyle);
    // Needs m_list, and comes before setCurrentRow(0) below, which can only select a row that
    // already exists.
    Fill();

    // Created without a parent, as the Cancel button is; adding them to the footer's layout makes
    // the footer their parent and owner.
    m_hint = new QLabel(tr("Double-click a file above to specify its new location."));
    m_hint->setWordWrap(true);
    m_hint->setFont(NormalFont(14));
    QPalette hintColors = m_hint->palette();
    hintColors.setColor(QPalette::WindowText, QColor(33, 33, 33));
    m_hint->setPalette(hintColors);
    m_cancel = new Button(tr("Cancel"), QPixmap(), 0x23);

    m_list->setCurrentRow(0);
    setMinimumWidth(550);

    auto* outer = new QVBoxLayout(ContentWidget());
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* upper = new QVBoxLayout;
    upper->setSpacing(0);
    upper->setContentsMargins(20, 10, 20, 20);
    upper->addWidget(m_warning);
    upper->addSpacing(10);
    upper->addWidget(m_list);
    outer->addLayout(upper);
    auto* footer = new QWidget(ContentWidget());
    footer->setAutoFillBackground(true);
    QPalette footerColors = footer->palette();
    footerColors.setColor(QPalette::Window, QColor(131, 176, 36));
    footerColors.setColor(QPalette::Base, QColor(131, 176, 36));
    footer->setPalette(footerColors);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(20, 20, 20, 20);
    footerRow->setSpacing(10);
    footerRow->addWidget(m_hint);
    footerRow->addWidget(m_cancel);
    outer->addWidget(footer);

    // Cancel has the focus and is the default button, so Enter closes the dialog without relinking
    // anything.
    m_cancel->setFocus();
    m_cancel->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &OfflineFilesDialog::SlotRelinkItem);
}

OfflineFilesDialog::~OfflineFilesDialog() = default;

QListWidget* OfflineFilesDialog::List() const {
    return m_list;
}

Button* OfflineFilesDialog::CancelButton() const {
    return m_cancel;
}

WarningWidget* OfflineFilesDialog::Warning() const {
    return m_warning;
}

QString OfflineFilesDialog::Message() const {
    return m_message;
}

// Appends without clearing first, so a second call would list the same files twice. Without a
// project the list simply stays empty.
void OfflineFilesDialog::Fill() {
    const project::ProjectPtr project = m_document ? m_document->GetProject() : nullptr;
    if (!project)
        return;
    for (const project::AssetPtr& asset : project->Assets().All()) {
        if (!IsOffline(asset))
            continue;
        const bool media = asset->Type() == project::AssetType::MediaAsset;
        auto* item = new QListWidgetItem(QString::fromStdWString(StoredPath(asset)));
        // The ID travels as text in the row's user data; SlotRelinkItem parses it back to find the
        // asset or texture.
        item->setData(Qt::UserRole, QString::fromStdString(asset->ID().ToStdString()));
        // The row's text must be set by now, because ShowReason takes the path from it.
        ShowReason(item, media, IsImageSequence(asset));
        m_list->addItem(item);
        m_assetItems.insert(asset->ID(), item);
    }
    for (const std::weak_ptr<project::TextureImage>& weak : project->TextureImageCache().TextureImages()) {
        const auto image = weak.lock();
        if (!image || image->LoadSuccessful())
            continue;
        auto* item = new QListWidgetItem(QString::fromStdWString(image->FilePath()));
        item->setData(Qt::UserRole, QString::fromStdString(image->ID().ToStdString()));
        ShowReason(item, false, false);
        m_list->addItem(item);
        m_textureItems.insert(image->ID(), item);
    }
}

// Examines the file on disk and stores the result in the row as icon, tooltip and flag. Call it
// again whenever the row's path changes, or all three go stale.
void OfflineFilesDialog::ShowReason(QListWidgetItem* item, bool media, bool sequence) {
    const OfflineReason reason = ReasonOf(item->text(), sequence);
    const bool missing = reason == OfflineReason::Missing;
    // Two choices give four icons: a missing video gets film_offline, a damaged one
    // film_large_error, and anything that is not media gets the matching image icon.
    item->setIcon(QIcon(media ? (missing ? QStringLiteral(":/Icons/16/film_offline.png")
                                         : QStringLiteral(":/Icons/Special/film_large_error.png"))
                              : (missing ? QStringLiteral(":/Icons/16/image_offline.png")
                                         : QStringLiteral(":/Icons/Special/image_large_error.png"))));
    item->setToolTip(OfflineReasonSentence(reason));
    // Kept so that RefreshMessage can count missing and damaged rows without going to the disk
    // again.
    item->setData(kMissingRole, missing);
}

bool OfflineFilesDialog::RowIsMissing(const QListWidgetItem* item) {
    return item != nullptr && item->data(kMissingRole).toBool();
}

// Counts the rows in both hashes. With two missing files and one damaged, missing is 2 and damaged
// is 1, which gives two lines: the plural missing sentence with 2 in it, then the singular damaged
// one.
void OfflineFilesDialog::RefreshMessage() {
    qsizetype missing = 0;
    qsizetype damaged = 0;
    for (const auto* items : {&m_assetItems, &m_textureItems})
        for (const QListWidgetItem* item : *items)
            ++(RowIsMissing(item) ? missing : damaged);
    // With no rows left there is nothing to count, so the last message is put up again; the split
    // undoes the join that built m_message.
    if (missing + damaged == 0) {
        m_warning->SetMessages(m_message.split(QLatin1Char('\n')));
        return;
    }
    QStringList messages;
    if (missing == 1)
        messages << tr("There is 1 file that could not be found at its previously saved location.");
    else if (missing > 1)
        messages << tr("There are %1 files that could not be found at their previously saved locations.")
                        .arg(missing);
    if (damaged == 1)
        messages << tr("There is 1 file at its previously saved location that is damaged, is not a media "
                       "file or cannot be read.");
    else if (damaged > 1)
        messages << tr("There are %1 files at their previously saved locations that are damaged, are not "
                       "media files or cannot be read.")
                        .arg(damaged);
    m_message = messages.join(QLatin1Char('\n'));
    m_warning->SetMessages(messages);
}

// Deleting the item also takes it out of the list widget, so hash and list stay in step. An ID
// without a row makes take return null, and nothing happens.
void OfflineFilesDialog::RemoveRow(QHash<kcore::KtID, QListWidgetItem*>& items, const kcore::KtID& id) {
    if (QListWidgetItem* item = items.take(id))
        delete item;
}

// The row's ID is looked up among the assets first and among the textures only if no asset has it.
// After RemoveRow the item is deleted and must not be touched, which is why the later steps work
// from IDs.
void OfflineFilesDialog::SlotRelinkItem(QListWidgetItem* item) {
    const project::ProjectPtr project = m_document ? m_document->GetProject() : nullptr;
    if (item == nullptr || !project)
        return;
    kcore::KtID id;
    // The KtID constructor throws on text it cannot parse; the row is then left as it is.
    try {
        id = kcore::KtID(item->data(Qt::UserRole).toString().toStdWString());
    } catch (const std::exception&) {
        return;
    }
    // The prompts run a nested event loop: the dialog may be gone when they return.
    const QPointer<OfflineFilesDialog> alive(this);
    RelinkOutcome outcome;
    if (const project::AssetPtr asset = project->Assets().GetByID(id)) {
        outcome = RelinkMissingAsset(asset, *m_document, this);
        if (!alive)
            return;
        // Three ways out: a chosen file that works removes the row, a chosen file that still
        // cannot be used keeps it under the new path, and a cancelled prompt changes nothing in
        // it.
        if (outcome.chosen && outcome.online) {
            RemoveRow(m_assetItems, id);
        } else if (outcome.chosen) {
            // The new path goes in first, since ShowReason judges the file the text names; a
            // missing row can turn into a damaged one here.
            item->setText(QString::fromStdWString(StoredPath(asset)));
            ShowReason(item, asset->Type() == project::AssetType::MediaAsset, IsImageSequence(asset));
        }
    } else {
        // The texture may have expired since the row was made, so the lock can fail even for an ID
        // the list still shows.
        const std::shared_ptr<project::TextureImage> image =
            project->TextureImageCache().GetTextureImageByID(id).lock();
        if (!image) {
            // A texture that is gone can never be relinked: its row goes.
            RemoveRow(m_textureItems, id);
        } else {
            outcome = RelinkMissingTexture(image, *m_document, this);
            if (!alive)
                return;
            if (outcome.chosen)
                RemoveRow(m_textureItems, id);
        }
    }
    // The other files found in the same stroke.
    for (const project::AssetPtr& other : outcome.assets)
        if (!IsOffline(other))
            RemoveRow(m_assetItems, other->ID());
    // These IDs may include the row already removed above; RemoveRow ignores the repeat.
    for (const std::shared_ptr<project::TextureImage>& image : outcome.textureImages)
        RemoveRow(m_textureItems, image->ID());

    // The rows are settled before the models hear of it: they may call back into the interface.
    NotifyRelinkedAssets(*m_document, outcome.assets);
    RefreshAfterRelink(*m_document);
    if (!alive)
        return;
    // Both hashes have to be empty, as either may hold the last open row. Accepting from here
    // makes done emit SignalFinished.
    if (m_assetItems.isEmpty() && m_textureItems.isEmpty()) {
        done(QDialog::Accepted);
        return;
    }
    RefreshMessage();
}

// Counts before the base class handles the event, so the messages are already in place when the
// dialog appears.
void OfflineFilesDialog::showEvent(QShowEvent* event) {
    RefreshMessage();
    FloatingWindow::showEvent(event);
}

// Cancel arrives here through reject with another result, so the signal is sent only after an
// accepted close.
void OfflineFilesDialog::done(int result) {
    FloatingWindow::done(result);
    if (result == QDialog::Accepted)
        emit SignalFinished();
}

} // namespace oxel::ui::common
