#pragma once
// A small floating dialog with a "Loading..." text, a progress bar and, unless asked otherwise, a
// Cancel button. Callers drive the bar directly; the project loader shows one while it reads a
// file. Escape never closes it.

#include <kit/FloatingWindow.h>
#include <settings/LorvexAppApi.h>

class QProgressBar;

namespace oxel::ui::common {

class Button;
class Label;

class LORVEX_APP_API ProgressDialog : public FloatingWindow {
    Q_OBJECT

public:
    enum Option : int {
        WindowModal = 1,
        NoCancelButton = 2,
    };

    ProgressDialog(const QString& title, int options, QWidget* parent);
    // The bar is set to its maximum first.
    ~ProgressDialog() override;

    QProgressBar* ProgressBar() const;
    Label* TextLabel() const;
    Button* CancelButton() const;

    void done(int result) override;

signals:
    // The dialog was cancelled (closed with Rejected).
    void SignalFinished();

public slots:
    void SlotSetProgressText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_options;
    Label* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
    Button* m_cancel = nullptr;
};

} // namespace oxel::ui::common
