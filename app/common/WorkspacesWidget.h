#pragma once
// The drop-down of the ribbon's workspace button: the effects screen's panels and the stored
// workspaces. The application makes one, as a hidden child of the main window.

#include <QWidget>

#include <memory>

namespace oxel::ui::common {

class OxelDocument;

class WorkspacesWidget : public QWidget {
    Q_OBJECT

public:
    WorkspacesWidget(const std::shared_ptr<OxelDocument>& document, QWidget* parent);
    ~WorkspacesWidget() override;

private:
    std::shared_ptr<OxelDocument> m_document;
};

} // namespace oxel::ui::common
