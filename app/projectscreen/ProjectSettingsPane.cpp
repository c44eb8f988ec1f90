/*
 * Keeps one depth in m_depth and a combo box in step with it. SetDepth, called by the constructor
 * and by reloads, writes the member and then selects the matching entry; a pick in the box comes
 * back through SlotColorBitDepthChanged and writes the member alone. The project is only read
 * here: IsModified compares the held value with the depth fetched afresh from the document.
 */
#include <projectscreen/ProjectSettingsPane.h>

#include <projectscreen/PaneSupport.h>

#include <common/document/OxelDocument.h>
#include <kit/ComboBox.h>
#include <kit/Label.h>
#include <kit/PropertyContainerWidget.h>
#include <kit/UiTheme.h>

#include <project/Project.h>

#include <QBoxLayout>
#include <QFontMetrics>
#include <QGridLayout>

#include <algorithm>

namespace oxel::ui::projectscreen {

using namespace oxel::ui::common;

ProjectSettingsPane::ProjectSettingsPane(const project::ProjectSettings& settings, QWidget* parent)
    : QWidget(parent) {
    m_labelTexts = {{0, tr("Color Bit Depth:")}};
    m_depthNames = {{project::BPC_8BitInteger, tr("8-bit Integer")},
                    {project::BPC_16BitFloat, tr("16-bit Float")}};

    m_box = new ComboBox(ComboBox::IntegerData, ComboBox::NotEditable, this);
    m_box->SetCompact(true);
    const QFontMetrics metrics(HeadingFont(12));
    int widest = 0;
    for (const QString& name : m_depthNames)
        widest = std::max(widest, metrics.size(Qt::TextShowMnemonic, name).width());
    // A widest name of 90 pixels gives a box of 140; one of 380 is held at 400.
    m_box->setFixedWidth(std::min(widest + 50, 400));
    // The order is spelled out because a QHash has no defined iteration order. Each entry carries
    // its depth as item data, which FindData and the slot rely on.
    for (const project::BPC depth : {project::BPC_8BitInteger, project::BPC_16BitFloat})
        m_box->addItem(m_depthNames.value(depth), int(depth));
    auto* label = new Label(m_labelTexts.value(0), HeadingFont(12), this);
    const int labelColumn = metrics.size(Qt::TextShowMnemonic, m_labelTexts.value(0)).width() + 20;

    auto* section = new PropertyContainerWidget(tr("RENDERING"), 15, 7, this);
    auto* grid = new QGridLayout(section->ContentWidget());
    grid->setContentsMargins(10, 10, 30, 10);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    grid->setColumnMinimumWidth(0, labelColumn);
    grid->addWidget(label, 0, 0, Qt::AlignRight);
    grid->addWidget(m_box, 0, 1, Qt::AlignLeft);
    grid->setColumnStretch(2, 1);
    auto* sections = new QVBoxLayout;
    sections->setSpacing(10);
    sections->setContentsMargins(20, 0, 20, 0);
    sections->addWidget(section);
    sections->addStretch();
    auto* pane = new QVBoxLayout(this);
    pane->setSpacing(0);
    pane->setContentsMargins(0, 0, 0, 0);
    pane->addSpacing(14);
    pane->addLayout(sections);
    pane->addSpacing(20);

    connect(m_box, &QComboBox::currentIndexChanged, this, &ProjectSettingsPane::SlotColorBitDepthChanged);
    label->setBuddy(m_box);
    // Has to follow the filling of the box, since the entry is found by its data.
    SetDepth(settings.ColorBitDepth());
}

ProjectSettingsPane::~ProjectSettingsPane() = default;

project::BPC ProjectSettingsPane::ProjectDepth() const {
    const std::shared_ptr<OxelDocument> document = PaneDocument(Model());
    const project::ProjectPtr project = document ? document->GetProject() : nullptr;
    // Without a document or project the reference is 8-bit, so a pane holding 8-bit then counts as
    // unmodified.
    return project ? project->Settings().ColorBitDepth() : project::BPC_8BitInteger;
}

bool ProjectSettingsPane::IsModified() const {
    return ProjectDepth() != m_depth;
}

void ProjectSettingsPane::ResetFromProject() {
    SetDepth(ProjectDepth());
}

void ProjectSettingsPane::SetDepth(project::BPC depth) {
    // Selecting the entry can emit currentIndexChanged and so run the slot, which stores the same
    // depth once more.
    m_depth = depth;
    m_box->setCurrentIndex(m_box->FindData(int(depth)));
}

void ProjectSettingsPane::SlotColorBitDepthChanged(int index) {
    m_depth = static_cast<project::BPC>(m_box->itemData(index).toInt());
}

// Redo and undo of a depth change both arrive here. The project's value wins: a pick not yet
// applied is dropped.
void ProjectSettingsPane::OnDataChanged(const CommonModel::Notification& notification) {
    if (notification.field != DataFieldProjectColorBitDepth)
        return;
    ObserverBlocker blocked(*this);
    ResetFromProject();
}

void ProjectSettingsPane::paintEvent(QPaintEvent*) {
    PaintPaneBackground(*this);
}

} // namespace oxel::ui::projectscreen
