/*
 * Maps each window handle to a receiver and delivers a message by looking the handle up and
 * calling the receiver directly. An entry pairs the receiver with a weak pointer to its owner,
 * which a send checks before it touches the receiver. Entries leave the map when unregistered, or
 * at the first send after the owner has died.
 */
#include <appmessages/AppMessages.h>

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <unordered_map>

namespace appmessages {
namespace {

struct Registration {
    // Turns null when the object is destroyed; the plain receiver pointer below tells nothing
    // about lifetime.
    QPointer<QObject> owner;
    Receiver* receiver = nullptr;
};

// Touched on the GUI thread only, so it needs no lock.
std::unordered_map<WindowHandle, Registration>& Registry() {
    static std::unordered_map<WindowHandle, Registration> registry;
    return registry;
}

bool OnGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    // Also false while no application object exists.
    return app != nullptr && QThread::currentThread() == app->thread();
}

} // namespace

void RegisterReceiver(WindowHandle handle, QObject* owner, Receiver* receiver) {
    if (handle == 0 || owner == nullptr || receiver == nullptr)
        return;
    Q_ASSERT(OnGuiThread());
    Registry()[handle] = Registration{owner, receiver};
}

void UnregisterReceiver(WindowHandle handle, Receiver* receiver) {
    auto& registry = Registry();
    const auto it = registry.find(handle);
    // A window replaced under the same handle must not remove its successor's entry.
    if (it != registry.end() && it->second.receiver == receiver)
        registry.erase(it);
}

bool SendAppMessage(WindowHandle handle, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (!OnGuiThread()) {
        qWarning("appmessages: message 0x%x refused: sent from a thread other than the GUI thread", message);
        return false;
    }
    auto& registry = Registry();
    const auto it = registry.find(handle);
    if (it == registry.end())
        return false;
    if (it->second.owner.isNull()) {
        registry.erase(it);
        return false;
    }
    // The receiver may unregister or register windows while it handles the message.
    Receiver* receiver = it->second.receiver;
    // Called through a copied pointer: the handler may change the map, so the iterator is not used
    // again.
    receiver->HandleAppMessage(message, wParam, lParam);
    return true;
}

} // namespace appmessages
