/*
 * Applying options replaces the stored codes and then refreshes, while the job flag stays as set
 * until it is set again or CanLeave succeeds.
 */
#include <exportscreen/ExportPanes.h>

#include <common/OxelApplication.h>
#include <common/OxelDocument.h>

namespace oxel::ui::exportscreen {

ExportPane::ExportPane(const QString& optionsElement, QWidget* parent)
    : QWidget(parent), m_optionsElement(optionsElement) {}

ExportPane::~ExportPane() = default;

void ExportPane::SaveXml(QXmlStreamWriter& writer) const {
    writer.writeEmptyElement(m_optionsElement);
}

// Consumes nothing: the reader stays where it stood, so the caller must move past the element.
void ExportPane::LoadXml(QXmlStreamReader&) {}

void ExportPane::Refresh() {
    ++m_refreshes;
}

bool ExportPane::CanLeave() {
    common::OxelApplication* app = common::OxelApplication::Instance();
    // With no application object the pane may be left; a refusal leaves m_holdsJob as it was.
    if (app != nullptr && app->GetDocument()->IsExporting())
        return false;
    m_holdsJob = false;
    return true;
}

QList<int> ExportPane::AppliedOptions() const {
    return m_applied;
}

int ExportPane::RefreshCount() const {
    return m_refreshes;
}

bool ExportPane::HoldsExportJob() const {
    return m_holdsJob;
}

void ExportPane::SetHoldsExportJob(bool holds) {
    m_holdsJob = holds;
}

void ExportPane::SetAppliedOptions(const QList<int>& codes) {
    m_applied = codes;
    Refresh();
}

YouTubePane::YouTubePane(QWidget* parent) : ExportPane(QStringLiteral("YouTubeOptions"), parent) {}

void YouTubePane::ApplyOptions(int selection) {
    // The braces make a list holding the value: 1002 is stored as {1002}, not as 1002 entries.
    SetAppliedOptions({selection});
}

} // namespace oxel::ui::exportscreen
