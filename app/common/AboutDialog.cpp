#include <common/AboutDialog.h>

#include <UiTheme.h>
#include <common/ApplicationSettings.h>
#include <common/Label.h>

#include <identity/ProgramIdentity.h>

#include <QBoxLayout>

namespace oxel::ui::common {

AboutDialog::AboutDialog(const std::shared_ptr<OxelDocument>& document, QWidget* parent, bool)
    : QDialog(parent), m_document(document) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromLatin1(identity::kDisplayName));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new Label(QString::fromLatin1(identity::kDisplayName), HeadingFont(18), this));
    layout->addWidget(new Label(GetApplicationVersion(true), HeadingFont(12), this));
}

AboutDialog::~AboutDialog() = default;

} // namespace oxel::ui::common
