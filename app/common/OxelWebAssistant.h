#pragma once
// The program's side of the in-application web pages: what the pages ask of the program (a new or
// an opened project, the about box) and what the program tells them (which pages exist, which
// screen the user views, the export destination). The web control owns the one assistant.

#include <QObject>
#include <QString>

namespace oxel::ui::common {

class OxelWebAssistant : public QObject {
    Q_OBJECT

public:
    explicit OxelWebAssistant(QObject* parent = nullptr);
    ~OxelWebAssistant() override;

signals:
    void SignalNewProject();
    void SignalOpenProject(QString fileName);
    void SignalShowAboutDialog();
    void SignalUserNowViewingScreen(QString screenName);
    void SignalWebViewConstructed(QString pageName, QObject* pageWrapper);
    void SignalWebViewDestroyed(QString pageName);
    void SignalExportDestinationChanged(QString destination);
};

} // namespace oxel::ui::common
