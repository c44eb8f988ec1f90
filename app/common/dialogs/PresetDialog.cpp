/*
 * Lets the user name a preset and pick its folder, then saves it in a separate step. The
 * constructor lists the preset folder tree recursively and stores a category path in each row; the
 * Save button follows the name and the selection, and done() sends out path, name, effects and the
 * check box state without writing anything. SaveFinishedPreset takes those values and writes the
 * preset. Whether the first effect value holds a layer decides in both places between a 3D preset
 * and an ordinary one.
 */
#include <common/dialogs/PresetDialog.h>

#include <common/dialogs/PresetFolderWidget.h>
#include <common/document/OxelDocument.h>
#include <common/formats/EffectPresetFiles.h>
#include <common/formats/FileNameRegExp.h>
#include <kit/ApplicationConstants.h>
#include <kit/Button.h>
#include <kit/CheckBox.h>
#include <kit/FloatingTitleBar.h>
#include <kit/Label.h>
#include <kit/LineEdit.h>
#include <kit/Placard.h>
#include <model/AssetMetaTypes.h>
#include <model/LayerMetaTypes.h>
#include <model/SignalSlotController.h>
#include <settings/ApplicationSettings.h>

#include <kit/UiTheme.h>

#include <project/Effect3DLayer.h>

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace oxel::ui::common {

namespace {

constexpr int kNameLabel = 1000;
constexpr int kLocationLabel = 1001;
// Also used as the selection background in the tree's style sheet, so the view's own selection
// colour cannot be told from the background.
const QColor kTreeGrey(77, 77, 77);
const QColor kBarGreen(131, 176, 36);

// Only the first value is looked at, and an empty list counts as an ordinary preset. It is a free
// function because the window title needs the answer before the private data exists.
bool Holds3DLayer(const QList<QVariant>& effects) {
    return !effects.isEmpty() && effects.first().canConvert(QMetaType::fromType<project::LayerPtr>());
}

// The palette colour is painted behind a plain widget only with autoFillBackground switched on.
void Fill(QWidget* widget, const QColor& color) {
    widget->setAutoFillBackground(true);
    QPalette colors = widget->palette();
    colors.setColor(QPalette::Window, color);
    colors.setColor(QPalette::Base, color);
    widget->setPalette(colors);
}

} // namespace

// The effects are carried along and handed out unchanged by done(). includeTransform stays null
// for an ordinary preset, and topFolder stays null when there is no preset folder to list.
struct PresetDialog::Private {
    QList<QVariant> effects;
    bool is3D = false;
    LineEdit* name = nullptr;
    QTreeWidget* tree = nullptr;
    CheckBox* includeTransform = nullptr;
    QTreeWidgetItem* topFolder = nullptr;
    Button* cancel = nullptr;
    Button* save = nullptr;
    QHash<int, QString> labels;
    // Canonical folders already listed: a link back up the tree is listed once.
    QSet<QString> listed;
};

PresetDialog::PresetDialog(const QList<QVariant>& effects, QWidget* parent)
    : FloatingWindow(Qt::FramelessWindowHint, Holds3DLayer(effects) ? tr("NEW 3D PRESET") : tr("NEW PRESET"),
                     parent, FloatingTitleBar::BlueLook, false, false),
      m_d(std::make_unique<Private>()) {
    Private& d = *m_d;
    d.effects = effects;
    d.is3D = Holds3DLayer(effects);
    d.labels = {{kNameLabel, tr("Name:")}, {kLocationLabel, tr("Choose a location:")}};
    QWidget* content = ContentWidget();

    d.name = new LineEdit(DefaultPresetName(), content);
    d.name->setValidator(new QRegularExpressionValidator(FileNameRegExp(), d.name));
    auto* nameLabel = new Label(d.labels.value(kNameLabel), HeadingFont(12), content);
    nameLabel->setBuddy(d.name);
    auto* nameRow = new QHBoxLayout;
    nameRow->setContentsMargins(20, 20, 20, 0);
    nameRow->setSpacing(10);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(d.name);

    d.tree = new QTreeWidget(content);
    QPalette treeColors = d.tree->palette();
    treeColors.setColor(QPalette::Base, kTreeGrey);
    treeColors.setColor(QPalette::Window, kTreeGrey);
    d.tree->setPalette(treeColors);
    d.tree->setFrameShape(QFrame::NoFrame);
    d.tree->setFrameShadow(QFrame::Plain);
    d.tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    d.tree->setColumnCount(1);
    d.tree->setRootIsDecorated(false);
    d.tree->setSelectionMode(QAbstractItemView::SingleSelection);
    d.tree->setSortingEnabled(true);
    d.tree->sortItems(0, Qt::AscendingOrder);
    d.tree->header()->hide();
    // Stops the user from opening rows through the view itself. Rows can still be expanded by
    // code, as is done for the top folder below, and the view still reports it.
    d.tree->setItemsExpandable(false);
    d.tree->setExpandsOnDoubleClick(false);
    d.tree->setAutoScroll(false);
    d.tree->setAutoScrollMargin(16);
    d.tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    d.tree->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    d.tree->setDragEnabled(false);
    d.tree->setDropIndicatorShown(false);
    // The folder rows draw the selection; the view would paint it into the indentation too.
    d.tree->setStyleSheet(QStringLiteral("QTreeView::branch { border-image: none; image: none; } "
                                         "QTreeView { selection-background-color: rgb(77, 77, 77); }"));
    auto* frame = new Placard(1 | 2 | 4 | 8, content);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    frameLayout->setSpacing(0);
    frameLayout->addWidget(d.tree);

    auto* block = new QVBoxLayout;
    block->setContentsMargins(20, 0, 20, 0);
    block->setSpacing(0);
    block->addWidget(new Label(d.labels.value(kLocationLabel), HeadingFont(12), content));
    block->addSpacing(4);
    block->addWidget(frame);
    // Offered for 3D presets only, so done() has to test the pointer before reading the box.
    if (d.is3D) {
        d.includeTransform = new CheckBox(tr("Include layer transformation properties"), content);
        block->addSpacing(10);
        block->addWidget(d.includeTransform);
    }

    auto* bar = new QWidget(content);
    Fill(bar, kBarGreen);
    const int barButtons = Button::Large | Button::BrightText | Button::Green;
    d.cancel = new Button(tr("Cancel"), QPixmap(), barButtons, bar);
    d.save = new Button(tr("Save"), QPixmap(QStringLiteral(":/Icons/24/arrow.png")), barButtons, bar);
    auto* buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(20, 20, 20, 20);
    buttons->setSpacing(0);
    buttons->addWidget(d.cancel);
    buttons->addStretch();
    buttons->addWidget(d.save);

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(nameRow);
    column->addSpacing(10);
    column->addLayout(block);
    column->addSpacing(20);
    column->addWidget(bar);

    // As the default button, Save is pressed by Enter in the name field.
    d.save->setDefault(true);
    // Tab goes from the name to Save and then to Cancel, although Cancel stands first in the bar.
    setTabOrder(d.name, d.save);
    setTabOrder(d.save, d.cancel);
    connect(d.save, &QPushButton::clicked, this, &QDialog::accept);
    connect(d.cancel, &QPushButton::clicked, this, &QDialog::reject);

    // If the folder is missing the tree stays empty, so nothing can be selected and Save stays
    // disabled.
    const QString presets = PresetFolderPath(QString());
    if (!presets.isEmpty() && QFileInfo(presets).isDir())
        AddFolder(presets, QString(), nullptr);
    // Connected after the rows are built but before the top folder is expanded and selected, so
    // that its row widget hears of both.
    connect(d.tree, &QTreeWidget::itemExpanded, this, &PresetDialog::SlotItemExpanded);
    connect(d.tree, &QTreeWidget::itemCollapsed, this, &PresetDialog::SlotItemCollapsed);
    connect(d.tree, &QTreeWidget::itemSelectionChanged, this, &PresetDialog::SlotItemSelectionChanged);
    connect(d.name, &QLineEdit::textChanged, this, &PresetDialog::SlotNameTextChanged);
    if (d.topFolder != nullptr) {
        d.topFolder->setExpanded(true);
        d.topFolder->setSelected(true);
    }
    // Needed even though the slots call it: without a top folder no signal has fired yet, and the
    // button would still be enabled.
    UpdateSaveButton();
    d.name->setFocus();
    d.name->selectAll();
}

PresetDialog::~PresetDialog() = default;

// Adds one row for the folder and then calls itself for each subfolder. The path is passed by
// value, so siblings start from the same prefix. The top folder stores an empty path and its name
// is left out: a folder Blur below it gets "|Blur", and Soft inside that gets "|Blur|Soft".
void PresetDialog::AddFolder(const QString& folder, QString categoryPath, QTreeWidgetItem* parent) {
    const QDir dir(folder);
    // The canonical path is empty for a folder that does not exist. Since links are resolved in
    // it, a link to a folder already listed ends the recursion here instead of looping.
    const QString canonical = dir.canonicalPath();
    if (canonical.isEmpty() || m_d->listed.contains(canonical))
        return;
    m_d->listed.insert(canonical);
    const QString name = dir.dirName();
    auto* item = new QTreeWidgetItem;
    if (parent != nullptr)
        categoryPath += name;
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // All rows get the same leading character, so it does not affect their order in the sorted
    // tree.
    item->setText(0, QStringLiteral("0%1").arg(name));
    // Column 1 is not shown, as the tree has a single column; done() reads the path back from
    // there.
    item->setData(1, Qt::UserRole, categoryPath);
    (parent != nullptr ? parent : m_d->tree->invisibleRootItem())->addChild(item);
    const QFileInfoList folders =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    // The item must already be in the tree for a widget to be set on it. That holds for subfolders
    // too, as a parent is added before its children are visited.
    m_d->tree->setItemWidget(item, 0, new PresetFolderWidget(name, item, !folders.isEmpty()));
    if (parent == nullptr)
        m_d->topFolder = item;
    categoryPath += QLatin1Char('|');
    for (const QFileInfo& sub : folders)
        AddFolder(sub.absoluteFilePath(), categoryPath, item);
}

bool PresetDialog::Is3DPreset() const {
    return m_d->is3D;
}
LineEdit* PresetDialog::NameField() const {
    return m_d->name;
}
QTreeWidget* PresetDialog::FolderTree() const {
    return m_d->tree;
}
CheckBox* PresetDialog::IncludeTransformBox() const {
    return m_d->includeTransform;
}
Button* PresetDialog::SaveButton() const {
    return m_d->save;
}
Button* PresetDialog::CancelButton() const {
    return m_d->cancel;
}
QTreeWidgetItem* PresetDialog::TopFolderItem() const {
    return m_d->topFolder;
}

// Uses the same condition as done(): a name that is not empty and a selected folder.
void PresetDialog::UpdateSaveButton() {
    m_d->save->setEnabled(!m_d->name->text().isEmpty() && !m_d->tree->selectedItems().isEmpty());
}

void PresetDialog::SlotItemSelectionChanged() {
    // The row widgets draw the selection themselves and are not told of a change, so all of them
    // are repainted, the newly selected one and the one that lost it.
    for (QTreeWidgetItemIterator it(m_d->tree); *it != nullptr; ++it)
        if (QWidget* widget = m_d->tree->itemWidget(*it, 0))
            widget->update();
    UpdateSaveButton();
}

// The view's expanded state is passed on to the row's widget; a row without such a widget is
// skipped.
void PresetDialog::SlotItemExpanded(QTreeWidgetItem* item) {
    if (auto* widget = qobject_cast<PresetFolderWidget*>(m_d->tree->itemWidget(item, 0)))
        widget->SetExpanded(true);
}

void PresetDialog::SlotItemCollapsed(QTreeWidgetItem* item) {
    if (auto* widget = qobject_cast<PresetFolderWidget*>(m_d->tree->itemWidget(item, 0)))
        widget->SetExpanded(false);
}

void PresetDialog::SlotNameTextChanged(const QString& text) {
    m_d->name->SetDisplayMode(text.isEmpty() ? LineEdit::AlertDisplay : LineEdit::NormalDisplay);
    UpdateSaveButton();
}

// The window closes first and the fields are read afterwards, so the dialog must outlive
// FloatingWindow::done().
void PresetDialog::done(int result) {
    FloatingWindow::done(result);
    const QList<QTreeWidgetItem*> selected = m_d->tree->selectedItems();
    // Without a folder or a name there is nothing to save, whichever way the dialog was accepted.
    if (result != QDialog::Accepted || selected.isEmpty() || m_d->name->text().isEmpty())
        return;
    const bool encodeLayer = m_d->includeTransform != nullptr && m_d->includeTransform->isChecked();
    // Selection is single, so the first item is the chosen folder. For the top folder the path
    // sent is empty.
    emit SignalFinished(selected.first()->data(1, Qt::UserRole).toString(), m_d->name->text(), m_d->effects,
                        encodeLayer);
}

// Takes the folder, name, effects and layer flag in the order SignalFinished sends them.
// encodeLayer matters only for a 3D preset and compositeShotOnly only for an ordinary one. The
// returned code is the one already given to ShowPresetError.
int SaveFinishedPreset(OxelDocument& document, QWidget* parent, const QString& folderPath,
                       const QString& presetName, const QList<QVariant>& effects, bool encodeLayer,
                       bool compositeShotOnly) {
    // This code remains when the first value is a layer of another kind than Effect3DLayer or when
    // the document has no project, as no save is tried then.
    int code = kPresetNotCreated;
    if (Holds3DLayer(effects)) {
        const auto layer =
            std::dynamic_pointer_cast<project::Effect3DLayer>(effects.first().value<project::LayerPtr>());
        const std::shared_ptr<project::Project> project = document.GetProject();
        if (layer && project)
            code =
                Save3DEffectPreset(layer, project->TextureImageCache(), folderPath, presetName, encodeLayer);
    } else {
        QList<project::EffectInstancePtr> instances;
        for (const QVariant& value : effects)
            instances.append(value.value<project::EffectInstancePtr>());
        code = SaveEffectsPreset(instances, folderPath, presetName, compositeShotOnly);
    }
    // Called with whatever code came out, success included. The reload signal after it is likewise
    // sent even if the save failed.
    ShowPresetError(parent, code);
    document.GetSignalSlotController()->EmitReloadPreset();
    return code;
}

} // namespace oxel::ui::common
