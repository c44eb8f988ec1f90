/*
 * Keeps the list of recent projects that the file menu offers, read from the user's INI settings
 * on request.
 */
#include <common/FileMenuWidget.h>

#include <common/OxelDocument.h>

#include <identity/ProgramIdentity.h>

#include <QSettings>

namespace oxel::ui::common {

FileMenuWidget::FileMenuWidget(const std::shared_ptr<OxelDocument>& document, QWidget* parent)
    : QWidget(parent), m_document(document) {}

FileMenuWidget::~FileMenuWidget() = default;

void FileMenuWidget::UpdateRecentProjects() {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromLatin1(identity::kOrganizationName),
                       QString::fromLatin1(identity::kDisplayName));
    settings.beginGroup(QStringLiteral("MRU"));
    // A missing entry gives an empty list. The list is a copy, so later changes to the settings
    // show after the next call.
    m_recentProjects = settings.value(QStringLiteral("Project")).toStringList();
}

QStringList FileMenuWidget::RecentProjects() const {
    return m_recentProjects;
}

} // namespace oxel::ui::common
