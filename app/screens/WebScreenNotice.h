#pragma once
// What the home and help screens show over their web page while it has not loaded (no page is
// installed or configured, or its load failed): that it could not be loaded, and what the screen
// is for without it. The notice goes as soon as the page finishes loading, and comes back when a
// later load fails.

#include <QWidget>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTextBrowser;
class QVBoxLayout;

namespace oxel::ui {

namespace common {
class WebViewWidget;
}

class WebScreenNotice : public QWidget {
    Q_OBJECT

public:
    // Covers screen, which holds view, until view's page has loaded.
    WebScreenNotice(common::WebViewWidget* view, const QString& message, QWidget* screen);
    ~WebScreenNotice() override;

    QLabel* Message() const { return m_message; }

protected:
    // Where a screen puts what it offers, under the message.
    QVBoxLayout* Body() const { return m_body; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void SlotFinishedLoading(bool ok);

private:
    QLabel* m_message;
    QVBoxLayout* m_body;
};

// The home screen's offer: a new project, an opened one, and the recent projects (a click opens
// one), all through the requests a home page makes of the program.
class HomeScreenNotice : public WebScreenNotice {
    Q_OBJECT

public:
    HomeScreenNotice(common::WebViewWidget* view, QWidget* screen);

    QPushButton* NewButton() const { return m_new; }
    QPushButton* OpenButton() const { return m_open; }
    QListWidget* RecentList() const { return m_recent; }
    // Reads the recent projects again (also each time the notice is shown).
    void UpdateRecentProjects();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* m_new;
    QPushButton* m_open;
    QLabel* m_recentTitle;
    QListWidget* m_recent;
};

// The help screen's offer: the program's own guide, the README that comes with it.
class HelpScreenNotice : public WebScreenNotice {
    Q_OBJECT

public:
    HelpScreenNotice(common::WebViewWidget* view, QWidget* screen);

    QTextBrowser* Guide() const { return m_guide; }

private:
    QTextBrowser* m_guide;
};

} // namespace oxel::ui
