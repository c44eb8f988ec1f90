#pragma once
// The about box: the program's name and version. Opened window-modal over the main window; it
// deletes itself when closed.

#include <QDialog>

#include <memory>

namespace oxel::ui::common {

class OxelDocument;

class AboutDialog : public QDialog {
    Q_OBJECT

public:
    AboutDialog(const std::shared_ptr<OxelDocument>& document, QWidget* parent, bool flag);
    ~AboutDialog() override;

private:
    std::shared_ptr<OxelDocument> m_document;
};

} // namespace oxel::ui::common
