/*
 * Builds the widgets and nested layouts of a media bin row and switches them between an icon look
 * and a list look. Build has to run first, because SetViewMode uses the pointers it fills in. The
 * struct deletes nothing itself: the widgets become children of the row widget and go when it
 * does. The current mode stays in viewMode, from which RowHeight derives the height that
 * SetViewMode fixes.
 */
#include <media/AssetRowParts.h>

#include <media/AbstractMediaWidget.h>

#include <kit/Label.h>
#include <kit/Theme.h>
#include <kit/ToolButton.h>
#include <propertytree/InLineEdit.h>

#include <project/XmlHelpers.h>

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace oxel::ui::media {

using namespace oxel::ui::common;

// Call once per row, since it installs the top-level layout and a QWidget takes only one. The
// thumbnail label must not be null and passes into the row's ownership.
void AssetRowParts::Build(QWidget* row, QLabel* thumbnailLabel, bool offline) {
    typeIcon = new QLabel(row);
    nameEditor = new InLineEdit(24, row);
    nameEditor->setMaxLength(oxel::project::xml::kMaxNameLength);
    QIcon gear(QStringLiteral(":/Icons/16/gear.png"));
    gear.addPixmap(QPixmap(QStringLiteral(":/Icons/16/gear_over.png")), QIcon::Active, QIcon::Off);
    propertiesButton = new ToolButton(gear, ToolButton::NoBackground | ToolButton::SizedByIcon, row);
    propertiesButton->setToolTip(
        QCoreApplication::translate("oxel::ui::media::AssetRowParts", "View properties"));
    // A click on the button leaves the keyboard focus where it is, for example in the name editor.
    propertiesButton->setFocusPolicy(Qt::NoFocus);
    infoLabel = new QLabel(row);
    infoLabel->setFont(NormalFont(11));
    infoLabel->setStyleSheet(QStringLiteral("QLabel{ color: rgba(255,255,255,128); }"));
    thumbnail = thumbnailLabel;
    thumbnail->setParent(row);
    thumbnail->setFixedSize(60, 60);

    auto* infoBox = new QHBoxLayout;
    infoBox->setSpacing(0);
    infoBox->setContentsMargins(2, 0, 0, 0);
    infoBox->addWidget(infoLabel);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(typeIcon, 0, 0);
    grid->addWidget(nameEditor, 0, 1);
    // The mark takes column 2 and pushes the button to column 3, so the info text below the name
    // spans three columns instead of two.
    if (offline) {
        QFont font(QStringLiteral("Trebuchet MS"));
        font.setWeight(QFont::DemiBold);
        font.setItalic(true);
        font.setPixelSize(12);
        font.setStyleStrategy(QFont::PreferAntialias);
        offlineLabel =
            new Label(QCoreApplication::translate("oxel::ui::media::AssetRowParts", "Offline"), font, row);
        // Starts hidden, and SetViewMode does not touch it.
        offlineLabel->hide();
        auto* offlineBox = new QHBoxLayout;
        offlineBox->setSpacing(0);
        offlineBox->setContentsMargins(5, 0, 5, 0);
        offlineBox->addWidget(offlineLabel);
        grid->addLayout(offlineBox, 0, 2);
        grid->addWidget(propertiesButton, 0, 3);
        grid->addLayout(infoBox, 1, 1, 1, 3);
    } else {
        grid->addWidget(propertiesButton, 0, 2);
        grid->addLayout(infoBox, 1, 1, 1, 2);
    }

    // Kept as a member because SetViewMode changes its margins; these values match the initial
    // icon mode.
    textBox = new QVBoxLayout;
    textBox->setSpacing(0);
    textBox->setContentsMargins(11, 3, 0, 0);
    textBox->addLayout(grid);
    textBox->addStretch();

    auto* rowBox = new QHBoxLayout(row);
    rowBox->setSpacing(0);
    rowBox->setContentsMargins(25, 0, 4, 1);
    rowBox->addWidget(thumbnail);
    rowBox->addLayout(textBox);
}

// Any mode other than kIconMode gives the list look.
void AssetRowParts::SetViewMode(QWidget* row, int mode) {
    viewMode = mode;
    const bool icons = mode == kIconMode;
    infoLabel->setVisible(icons);
    thumbnail->setVisible(icons);
    if (icons)
        textBox->setContentsMargins(11, 3, 0, 0);
    else
        textBox->setContentsMargins(0, 0, 0, 0);
    // RowHeight reads viewMode, so the assignment above must come first; otherwise a switch to
    // icons would keep the 22 pixels of the list.
    row->setFixedHeight(RowHeight());
}

int AssetRowParts::RowHeight() const {
    return viewMode == kIconMode ? AbstractMediaWidget::kRowHeight : kListRowHeight;
}

} // namespace oxel::ui::media
