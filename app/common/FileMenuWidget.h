#pragma once
// The file menu that the ribbon's file button opens over the main window: the project commands,
// the recent projects, options and exit. It only emits requests; the main window acts on them.
// The application makes one, as a hidden child of the main window.

#include <QWidget>

#include <memory>

namespace oxel::ui::common {

class OxelDocument;

class FileMenuWidget : public QWidget {
    Q_OBJECT

public:
    FileMenuWidget(const std::shared_ptr<OxelDocument>& document, QWidget* parent);
    ~FileMenuWidget() override;

signals:
    void SignalNewProject();
    void SignalLoadProject();
    void SignalSaveProject();
    void SignalSaveAsProject();
    void SignalShowOptionsDialog();
    void SignalCloseApplication();

private:
    std::shared_ptr<OxelDocument> m_document;
};

} // namespace oxel::ui::common
