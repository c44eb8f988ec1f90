#include <composition/GuardedStep.h>

#include <common/ApplicationMessage.h>
#include <common/CommandProcessor.h>

#include <QCoreApplication>

#include <cstdio>
#include <exception>

namespace oxel::ui::composition {

bool RunGuardedStep(const QString& text, const std::function<void()>& action) {
    QString failure;
    {
        common::ScopedTransaction transaction(text);
        try {
            action();
            return true;
        } catch (const std::exception& e) {
            transaction.Abort();
            failure = QString::fromLocal8Bit(e.what());
        } catch (...) {
            transaction.Abort();
            failure = QStringLiteral("unknown error");
        }
    }
    std::printf("%s abandoned: %s\n", qPrintable(text), qPrintable(failure));
    std::fflush(stdout);
    common::ShowApplicationMessage(
        QMessageBox::Warning, nullptr,
        QCoreApplication::translate("CompositionActions", "%1 could not be done and was not recorded.\n\n%2")
            .arg(text, failure));
    return false;
}

} // namespace oxel::ui::composition
