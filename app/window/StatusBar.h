#pragma once
// The 25-pixel strip at the bottom of the main window: the project file's name with a file icon,
// "[Unsaved]" while the undo stack holds unsaved changes, a status text, and at the right a notice
// while the playback library converts audio for its preview cache.

#include <docking/WindowSystemModel.h>
#include <settings/LorvexAppApi.h>

#include <QPixmap>
#include <QWidget>

#include <memory>

namespace oxel::ui {

namespace common {
class Icon;
class Label;
} // namespace common

class StatusBar : public QWidget, public WindowSystemModelObserver {
    Q_OBJECT

public:
    // Status codes of ShowStatus.
    enum StatusCode : int { StatusInfo = 1000, StatusProgress = 1001, StatusClear = 1002 };

    LORVEX_APP_API explicit StatusBar(QWidget* parent);
    LORVEX_APP_API ~StatusBar() override;

    // 1000 and 1001 show the text, 1002 clears it; other codes change nothing.
    LORVEX_APP_API void ShowStatus(int code, const QString& text);

    // The main window shows these two and sets the name once a project exists.
    LORVEX_APP_API common::Icon* FileIcon() const;
    LORVEX_APP_API common::Label* ProjectNameLabel() const;
    LORVEX_APP_API common::Label* UnsavedLabel() const;
    LORVEX_APP_API common::Label* StatusLabel() const;
    LORVEX_APP_API common::Label* CacheLabel() const;

signals:
    // Emitted on the playback library's cache worker; reaches the slot on the GUI thread.
    LORVEX_APP_API void SignalVimraCacheStatusChanged(int status, int progress);

public slots:
    void SlotUndoStackCleanChanged(bool clean);
    void SlotVimraCacheStatusChanged(int status, int progress);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui
