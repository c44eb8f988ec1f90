/*
 * Runs a callable and turns a thrown exception into a false result. Failures of both runners end
 * in one reporter, which prints the reason and then shows it, with a fallback text when the thrown
 * object is no std::exception.
 */
#include <composition/GuardedStep.h>

#include <model/ApplicationMessage.h>
#include <model/CommandProcessor.h>

#include <QCoreApplication>

#include <cstdio>
#include <exception>

namespace oxel::ui::composition {

namespace {

void Report(const QString& text, const QString& failure) {
    std::printf("%s abandoned: %s\n", qPrintable(text), qPrintable(failure));
    std::fflush(stdout);
    common::ShowApplicationMessage(
        QMessageBox::Warning, nullptr,
        QCoreApplication::translate("CompositionActions", "%1 could not be done and was not recorded.\n\n%2")
            .arg(text, failure));
}

} // namespace

bool RunGuardedStep(const QString& text, const std::function<void()>& action) {
    // Declared outside the block so that the reason outlives the transaction. The block's end
    // destroys the transaction before Report shows its message; on success the return destroys it
    // without an Abort.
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
    Report(text, failure);
    return false;
}

bool RunGuarded(const QString& what, const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        Report(what, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Report(what, QStringLiteral("unknown error"));
    }
    return false;
}

} // namespace oxel::ui::composition
