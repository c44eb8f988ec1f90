/*
 * Checks delivery, refusal and replacement in the message registry with a receiver that records
 * what it is handed. The registry lives on between tests, which share one handle, so a test must
 * not leave a live entry behind. A receiver is its own owner except where the owner has to die
 * first.
 */
#include <appmessages/AppMessages.h>

#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

struct Message {
    unsigned message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
};

class RecordingReceiver : public QObject, public appmessages::Receiver {
public:
    void HandleAppMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
        // A record the message points to is still alive: the send has not returned yet.
        if (lParam != 0)
            seenValue = *reinterpret_cast<const int*>(lParam);
        received.push_back({message, wParam, lParam});
    }
    std::vector<Message> received;
    int seenValue = 0;
};

constexpr appmessages::WindowHandle kHandle = 0x4200001;

} // namespace

TEST(AppMessages, ASendReachesTheReceiverBeforeItReturns) {
    RecordingReceiver receiver;
    appmessages::RegisterReceiver(kHandle, &receiver, &receiver);
    // Its address travels as lParam, and the receiver reads 3 through it during the send, so the
    // variable only has to live until the send returns.
    int screen = 3;
    EXPECT_TRUE(appmessages::SendAppMessage(kHandle, 0x8003, 1003, reinterpret_cast<std::intptr_t>(&screen)));
    ASSERT_EQ(receiver.received.size(), 1u);
    EXPECT_EQ(receiver.received[0].message, 0x8003u);
    EXPECT_EQ(receiver.received[0].wParam, 1003u);
    EXPECT_EQ(receiver.seenValue, 3);
    appmessages::UnregisterReceiver(kHandle, &receiver);
    // The handle is unknown again: the send returns false and the count stays at 1.
    EXPECT_FALSE(appmessages::SendAppMessage(kHandle, appmessages::kUserInputMessage, 1003, 0));
    EXPECT_EQ(receiver.received.size(), 1u);
}

TEST(AppMessages, UnknownNullAndDestroyedTargetsDoNothing) {
    EXPECT_FALSE(appmessages::SendAppMessage(0, appmessages::kUserInputMessage, 1003, 0));
    EXPECT_FALSE(appmessages::SendAppMessage(0x1234, appmessages::kUserInputMessage, 1003, 0));

    // The owner goes without unregistering: the stale entry must not be called.
    RecordingReceiver survivor;
    {
        auto owner = std::make_unique<QObject>();
        // The receiver outlives its owner here, so a wrong delivery would show up as a recorded
        // message rather than as a call on a dead object.
        appmessages::RegisterReceiver(kHandle, owner.get(), &survivor);
    }
    // This send also erases the stale entry, which leaves the handle free for the tests that
    // follow.
    EXPECT_FALSE(appmessages::SendAppMessage(kHandle, appmessages::kUserInputMessage, 1003, 0));
    EXPECT_TRUE(survivor.received.empty());
}

TEST(AppMessages, ALaterRegistrationReplacesAndOnlyTheOwnerUnregisters) {
    RecordingReceiver first, second;
    appmessages::RegisterReceiver(kHandle, &first, &first);
    appmessages::RegisterReceiver(kHandle, &second, &second);
    // The entry holds second by now, so this call finds a different receiver and leaves the entry
    // in place.
    appmessages::UnregisterReceiver(kHandle, &first);
    EXPECT_TRUE(appmessages::SendAppMessage(kHandle, appmessages::kUserInputMessage, 1003, 0));
    EXPECT_TRUE(first.received.empty());
    EXPECT_EQ(second.received.size(), 1u);
    appmessages::UnregisterReceiver(kHandle, &second);
}

TEST(AppMessages, ASendFromAnotherThreadIsRefused) {
    RecordingReceiver receiver;
    appmessages::RegisterReceiver(kHandle, &receiver, &receiver);
    // Starts as true, so the false expected below can only come from the send. The thread is
    // joined before the value is read.
    bool delivered = true;
    std::thread([&] {
        delivered = appmessages::SendAppMessage(kHandle, appmessages::kUserInputMessage, 1003, 0);
    }).join();
    EXPECT_FALSE(delivered);
    EXPECT_TRUE(receiver.received.empty());
    appmessages::UnregisterReceiver(kHandle, &receiver);
}
