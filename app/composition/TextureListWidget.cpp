#include <composition/TextureListWidget.h>

#include <composition/PyrelTextureCommands.h>

#include <common/document/NotifyUtilities.h>
#include <common/document/OxelDocument.h>
#include <kit/Placard.h>
#include <kit/ScopedActionHider.h>
#include <kit/ToolButton.h>
#include <model/CommandProcessor.h>
#include <model/KtIDMetaType.h>
#include <model/UserPrompts.h>
#include <settings/ApplicationSettings.h>

#include <project/Project.h>
#include <project/TextureImage.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace oxel::ui::composition {

namespace {

constexpr int kTextureIdColumn = 2;
constexpr int kTexturesContent = 1003;
const QString kSettingsGroup = QStringLiteral("AddTexture");
const QString kSettingsKey = QStringLiteral("RecentFolders");

QString ImageFilter() {
    return QObject::tr("Image Files (*.jpg *.jpeg *.png *.gif *.bmp *.tif *.tiff)");
}

QString PathOf(const pyrel::PyrelTexturePtr& texture) {
    const auto& image = texture ? texture->Image() : nullptr;
    return image ? QString::fromStdWString(image->FilePath()) : QString();
}

void ShowFileState(QTreeWidgetItem* row, const pyrel::PyrelTexturePtr& texture) {
    const QString path = PathOf(texture);
    const bool loaded = texture->Image() && texture->Image()->LoadSuccessful();
    row->setText(0, QFileInfo(path).fileName());
    row->setToolTip(0, QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    row->setText(1, loaded ? QString() : TextureListWidget::tr("Offline"));
}

} // namespace

struct TextureListWidget::Private {
    CompositionModelPtr model;
    pyrel::TextureListPtr textures;
    common::ToolButton* importButton = nullptr;
    common::ToolButton* removeButton = nullptr;
    QTreeWidget* view = nullptr;
    QMenu* menu = nullptr;
    QAction* importAction = nullptr;
    QAction* firstSeparator = nullptr;
    QAction* reloadAction = nullptr;
    QAction* relinkAction = nullptr;
    QAction* secondSeparator = nullptr;
    QAction* removeAction = nullptr;
    QHash<kcore::KtID, pyrel::PyrelTexturePtr> byId;
    QHash<kcore::KtID, QTreeWidgetItem*> rows;

    pyrel::PyrelTexturePtr TextureOf(const QTreeWidgetItem* row) const {
        return byId.value(row->data(kTextureIdColumn, Qt::UserRole).value<kcore::KtID>());
    }
    QString StartFolder() const {
        QString folder = SettingsString(kSettingsGroup, kSettingsKey);
        if (folder.isEmpty())
            folder = common::GetContentPath(kTexturesContent);
        if (folder.isEmpty())
            folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        return folder;
    }
    void RememberFolder(const QString& file) const {
        SetSettingsString(kSettingsGroup, kSettingsKey, QFileInfo(file).absolutePath());
    }
    pyrel::PyrelTexturePtr MakeTexture(const QString& file) const {
        const project::ProjectPtr project = model ? model->Project() : nullptr;
        if (!project)
            return nullptr;
        return pyrel::PyrelTexture::Create(QDir::toNativeSeparators(file).toStdWString(),
                                           project->TextureImageCache(), 1, false);
    }
    static bool Loaded(const pyrel::PyrelTexturePtr& texture) {
        return texture && texture->Image() && texture->Image()->LoadSuccessful();
    }
};

TextureListWidget::TextureListWidget(const CompositionModelPtr& model, const pyrel::TextureListPtr& textures,
                                     QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    qRegisterMetaType<pyrel::PyrelTexturePtr>("oxel::pyrel::PyrelTexturePtr");
    Private& d = *m_d;
    d.model = model;
    d.textures = textures;
    setFixedHeight(115);

    const auto button = [this](const QString& icon, const QString& tip) {
        auto* b = new common::ToolButton(QIcon(icon), 0, this);
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolTip(tip);
        b->SetBorderSides(4 | 8);
        return b;
    };
    d.importButton = button(QStringLiteral(":/Icons/16/folder_open.png"), tr("Add Texture(s)"));
    d.removeButton = button(QStringLiteral(":/Icons/16/cross.png"), tr("Remove Texture(s)"));

    d.view = new QTreeWidget(this);
    d.view->setFrameShape(QFrame::Box);
    d.view->setFrameShadow(QFrame::Plain);
    d.view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    d.view->setColumnCount(2);
    d.view->setIndentation(0);
    d.view->setRootIsDecorated(false);
    d.view->setHeaderHidden(true);
    d.view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    d.view->setItemsExpandable(false);
    d.view->setExpandsOnDoubleClick(false);
    d.view->setSortingEnabled(true);
    d.view->sortByColumn(0, Qt::AscendingOrder);
    d.view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    d.view->setDragEnabled(false);
    d.view->setDropIndicatorShown(false);
    d.view->header()->setStretchLastSection(false);
    d.view->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    d.view->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    d.view->setStyleSheet(QStringLiteral(
        "QTreeView { color: rgb(255,255,255); background-color: rgb(70, 70, 70); border: 1px solid "
        "rgb(64,64,64); }"
        "QTreeView::item { height:21px; }"
        "QTreeView::item:selected:active { color: rgb(255,255,255); background-color: rgb(64, 128, 255); }"
        "QTreeView::item:selected:!active { color: rgb(255,255,255); background-color: rgb(126, 126, 126); }"
        "QTreeView::item:hover { color: rgb(255,255,255); background-color: rgb(122, 122, 122); }"
        "QTreeView::item:selected:hover:active { color: rgb(255,255,255); background-color: rgb(112, 160, "
        "255); }"));

    auto* buttons = new QVBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    buttons->addWidget(d.importButton);
    buttons->addStretch();
    buttons->addWidget(d.removeButton);
    auto* plate = new common::Placard(0, this);
    plate->SetGradientColors(Qt::transparent, Qt::transparent);
    auto* plateRow = new QHBoxLayout(plate);
    plateRow->setContentsMargins(1, 1, 1, 1);
    plateRow->setSpacing(0);
    plateRow->addLayout(buttons);
    plateRow->addWidget(d.view);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 3, 3, 3);
    layout->setSpacing(0);
    layout->addWidget(plate);

    d.menu = new QMenu(this);
    const auto menuText = [](const char* text) { return QCoreApplication::translate("ActionSupport", text); };
    d.importAction = d.menu->addAction(menuText("Import..."), this, &TextureListWidget::SlotImportTextures);
    d.firstSeparator = d.menu->addSeparator();
    d.reloadAction = d.menu->addAction(menuText("Reload"), this, &TextureListWidget::SlotReload);
    d.relinkAction = d.menu->addAction(menuText("Relink..."), this, &TextureListWidget::SlotRelink);
    d.secondSeparator = d.menu->addSeparator();
    d.removeAction = d.menu->addAction(menuText("Remove"), this, &TextureListWidget::SlotRemoveTextures);

    connect(d.importButton, &QPushButton::clicked, this, &TextureListWidget::SlotImportTextures);
    connect(d.removeButton, &QPushButton::clicked, this, &TextureListWidget::SlotRemoveTextures);
}

TextureListWidget::~TextureListWidget() = default;

const pyrel::TextureListPtr& TextureListWidget::Textures() const {
    return m_d->textures;
}

QTreeWidget* TextureListWidget::ListView() const {
    return m_d->view;
}

common::ToolButton* TextureListWidget::ImportButton() const {
    return m_d->importButton;
}

common::ToolButton* TextureListWidget::RemoveButton() const {
    return m_d->removeButton;
}

QMenu* TextureListWidget::ContextMenu() const {
    return m_d->menu;
}

void TextureListWidget::Load() {
    if (!m_d->textures)
        return;
    for (const pyrel::PyrelTexturePtr& texture : m_d->textures->Textures())
        InsertTextureItem(texture->ID(), QVariant::fromValue(texture));
}

void TextureListWidget::InsertTextureItem(const kcore::KtID& id, const QVariant& value) {
    const auto texture = value.value<pyrel::PyrelTexturePtr>();
    if (!texture || !m_d->textures || texture->ParentID() != m_d->textures->ID() || m_d->byId.contains(id))
        return;
    auto* row = new QTreeWidgetItem();
    ShowFileState(row, texture);
    row->setForeground(0, Qt::white);
    row->setForeground(1, Qt::gray);
    row->setIcon(0, QIcon(Private::Loaded(texture) ? QStringLiteral(":/Icons/16/image.png")
                                                   : QStringLiteral(":/Icons/16/image_offline.png")));
    row->setData(kTextureIdColumn, Qt::UserRole, QVariant::fromValue(id));
    m_d->view->addTopLevelItem(row);
    m_d->byId.insert(id, texture);
    m_d->rows.insert(id, row);
}

void TextureListWidget::RemoveTextureItem(const kcore::KtID& id) {
    if (!m_d->byId.contains(id))
        return;
    delete m_d->rows.take(id);
    m_d->byId.remove(id);
}

void TextureListWidget::SlotImportTextures() {
    Private& d = *m_d;
    if (!d.model || !d.textures)
        return;
    if (d.byId.size() >= kMaximumTextures) {
        common::ShowWarning(this,
                            tr("Unable to import any more textures, maximum allowance has been reached."));
        return;
    }
    const QStringList files =
        common::ChooseOpenFileNames(this, tr("Import Textures"), d.StartFolder(), ImageFilter(), QString());
    if (files.isEmpty())
        return;
    d.RememberFolder(files.front());
    common::ScopedTransaction transaction(tr("Import Textures"));
    qsizetype count = d.byId.size();
    bool tooLarge = false;
    bool full = false;
    for (const QString& file : files) {
        const pyrel::PyrelTexturePtr texture = d.MakeTexture(file);
        if (!Private::Loaded(texture)) {
            common::ShowWarning(this, tr("Failed to load texture."));
            return;
        }
        const auto& image = texture->Image();
        if (image->Width() >= kMaximumSide || image->Height() >= kMaximumSide) {
            tooLarge = true;
            continue;
        }
        if (count >= kMaximumTextures) {
            full = true;
            break;
        }
        common::CommandProcessor::Instance().Push(new InsertPyrelTextureCmd(d.model, d.textures, texture));
        ++count;
    }
    if (tooLarge || full) {
        QString text;
        if (tooLarge)
            text +=
                tr("Some textures could not be imported because their dimensions exceed maximum allowed.\n");
        if (full)
            text += tr("Unable to import any more textures, maximum allowance has been reached.");
        common::ShowWarning(this, text);
    }
}

void TextureListWidget::SlotRemoveTextures() {
    Private& d = *m_d;
    const QList<QTreeWidgetItem*> rows = d.view->selectedItems();
    if (rows.isEmpty() || !d.model)
        return;
    // The rows go as the notices arrive: collect the textures first.
    QList<pyrel::PyrelTexturePtr> doomed;
    for (const QTreeWidgetItem* row : rows)
        if (const pyrel::PyrelTexturePtr texture = d.TextureOf(row))
            doomed << texture;
    common::ScopedTransaction transaction(tr("Remove Textures"));
    for (const pyrel::PyrelTexturePtr& texture : doomed)
        common::CommandProcessor::Instance().Push(new RemovePyrelTextureCmd(d.model, d.textures, texture));
}

void TextureListWidget::SlotReload() {
    Private& d = *m_d;
    for (QTreeWidgetItem* row : d.view->selectedItems()) {
        const pyrel::PyrelTexturePtr texture = d.TextureOf(row);
        if (!texture || !texture->Image())
            continue;
        texture->Image()->Reload();
        if (d.model)
            if (const common::OxelDocumentPtr document = d.model->Document())
                common::NotifyUtilities::RemovePixelData(*document, texture->Image()->FilePath());
        ShowFileState(row, texture);
    }
}

void TextureListWidget::SlotRelink() {
    Private& d = *m_d;
    const QList<QTreeWidgetItem*> rows = d.view->selectedItems();
    if (rows.isEmpty() || !d.model)
        return;
    QTreeWidgetItem* row = rows.front();
    const pyrel::PyrelTexturePtr old = d.TextureOf(row);
    if (!old)
        return;
    const QString file = common::ChooseOpenFileName(
        this, tr("Choose a file to relink '%1'").arg(row->text(0)), d.StartFolder(), ImageFilter());
    if (file.isEmpty())
        return;
    d.RememberFolder(file);
    const pyrel::PyrelTexturePtr texture = d.MakeTexture(file);
    if (!Private::Loaded(texture))
        return;
    common::ScopedTransaction transaction(tr("Relink Texture"));
    common::CommandProcessor::Instance().Push(new RemovePyrelTextureCmd(d.model, d.textures, old));
    common::CommandProcessor::Instance().Push(new InsertPyrelTextureCmd(d.model, d.textures, texture));
}

void TextureListWidget::contextMenuEvent(QContextMenuEvent* event) {
    Private& d = *m_d;
    common::ScopedActionHider hidden(d.menu->actions());
    d.importAction->setVisible(true);
    const qsizetype selected = d.view->selectedItems().size();
    if (selected > 0) {
        d.firstSeparator->setVisible(true);
        d.reloadAction->setVisible(true);
        d.relinkAction->setVisible(selected == 1);
        d.secondSeparator->setVisible(true);
        d.removeAction->setVisible(true);
    }
    d.menu->exec(event->globalPos());
}

} // namespace oxel::ui::composition
