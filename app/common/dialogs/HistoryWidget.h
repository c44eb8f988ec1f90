#pragma once
// The program's undo history: the list of the undo stack's steps (the current one selected;
// clicking a row undoes or redoes to it) with Undo and Redo buttons under it. The whole content of
// the History panel.

#include <settings/LorvexAppApi.h>

#include <QWidget>

#include <memory>

class QUndoStack;
class QUndoView;

namespace oxel::ui::common {

class Button;

class LORVEX_APP_API HistoryWidget : public QWidget {
    Q_OBJECT

public:
    explicit HistoryWidget(QUndoStack* stack, QWidget* parent = nullptr);
    ~HistoryWidget() override;

    Button* UndoButton() const;
    Button* RedoButton() const;
    QUndoView* HistoryList() const;

public slots:
    // The buttons follow what the stack can do.
    void SlotUpdateUI();
    // Empties the history: every command on the stack is deleted.
    void SlotClear();

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
