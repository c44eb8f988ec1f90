// The FIFO between an MP4 encoder and the multiplexer: the wrap rules of its writing and reading
// sides, a long run against a plain byte queue, and the notices it forwards to its consumer.
#include "streams/FifoStream.h"

#include <gtest/gtest.h>

#include <deque>
#include <numeric>
#include <random>
#include <vector>

using namespace kstw::media;
using namespace encode;

namespace {

std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t first) {
    std::vector<std::uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// Moves both positions to start + offset through ordinary writes and reads.
void Advance(FifoStream& fifo, std::size_t offset) {
    std::vector<std::uint8_t> scratch(offset);
    ASSERT_EQ(fifo.WritingSide().Write(scratch.data(), offset), offset);
    ASSERT_EQ(fifo.ReadingSide().Read(scratch.data(), offset), offset);
}

TEST(FifoStreamTest, StartsEmptyWithTheRingBehindTheStagingArea) {
    auto fifo = FifoStream::Create();
    ASSERT_TRUE(fifo);
    EXPECT_EQ(fifo->Start(), 4096u);
    EXPECT_EQ(fifo->End(), 2101248u);
    EXPECT_EQ(fifo->ReadPosition(), 4096u);
    EXPECT_EQ(fifo->WritePosition(), 4096u);
    EXPECT_EQ(fifo->ReadingSide().Usable(), 0u);
    // One byte always stays free, so that a full ring is never taken for an empty one.
    EXPECT_EQ(fifo->WritingSide().Usable(), 2101248u - 4096u);
    EXPECT_EQ(fifo->ReadingSide().Request(1), nullptr);
}

TEST(FifoStreamTest, WritingRequestAcrossTheWrapIsStagedThenMovedToTheTail) {
    auto fifo = FifoStream::Create();
    const std::size_t start = fifo->Start(), end = fifo->End();
    // The reader 5 bytes past start, the writer 6 bytes before the end.
    Advance(*fifo, 5);
    std::vector<std::uint8_t> fill(end - start - 11);
    ASSERT_EQ(fifo->WritingSide().Write(fill.data(), fill.size()), fill.size());
    ASSERT_EQ(fifo->WritePosition(), end - 6);

    std::uint8_t* room = fifo->WritingSide().Request(10);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room, fifo->Buffer() + start - 6);
    const auto unit = Bytes(10, 200);
    std::copy(unit.begin(), unit.end(), room);
    fifo->WritingSide().Confirm(10);
    EXPECT_EQ(fifo->WritePosition(), start + 4);
    EXPECT_TRUE(std::equal(unit.begin(), unit.begin() + 6, fifo->Buffer() + end - 6));
    EXPECT_TRUE(std::equal(unit.begin() + 6, unit.end(), fifo->Buffer() + start));
    // The ring is full now: the byte before the reader stays free.
    EXPECT_EQ(fifo->WritingSide().Usable(), 0u);
    EXPECT_EQ(fifo->WritingSide().Request(1), nullptr);

    ASSERT_EQ(fifo->ReadingSide().Read(fill.data(), fill.size()), fill.size());
    std::vector<std::uint8_t> back(10);
    ASSERT_EQ(fifo->ReadingSide().Read(back.data(), back.size()), back.size());
    EXPECT_EQ(back, unit);
}

TEST(FifoStreamTest, WriteIsClampedToOneByteBeforeTheReader) {
    auto fifo = FifoStream::Create(4096 + 1000);
    Advance(*fifo, 100);
    // 900 bytes take the writer to the end of the ring and round to its start: the reader is then
    // 100 bytes ahead of it.
    std::vector<std::uint8_t> block(900);
    ASSERT_EQ(fifo->WritingSide().Write(block.data(), block.size()), block.size());
    ASSERT_EQ(fifo->WritePosition(), fifo->Start());
    ASSERT_EQ(fifo->ReadPosition(), fifo->Start() + 100);
    EXPECT_EQ(fifo->WritingSide().Write(block.data(), 200), 99u);
    EXPECT_EQ(fifo->ReadingSide().Usable(), 999u);
}

TEST(FifoStreamTest, ReadingRequestAcrossTheWrapMovesAShortTailIntoTheStagingArea) {
    struct Case {
        std::size_t tail;
        std::size_t request;
        bool granted;
    };
    for (const Case c : {Case{5000, 6000, false}, Case{4000, 6000, true}, Case{4000, 4000, true}}) {
        SCOPED_TRACE(c.tail);
        auto fifo = FifoStream::Create(4096 + 20000);
        const std::size_t start = fifo->Start(), end = fifo->End();
        Advance(*fifo, end - start - c.tail);
        // The unit wraps: its first c.tail bytes at the end of the ring, the rest after start.
        const auto unit = Bytes(8000, 7);
        ASSERT_EQ(fifo->WritingSide().Write(unit.data(), unit.size()), unit.size());
        const std::uint8_t* data = fifo->ReadingSide().Request(c.request);
        if (!c.granted) {
            EXPECT_EQ(data, nullptr);
            continue;
        }
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(std::equal(unit.begin(), unit.begin() + static_cast<std::ptrdiff_t>(c.request), data));
        fifo->ReadingSide().Confirm(c.request);
        std::vector<std::uint8_t> rest(unit.size() - c.request);
        ASSERT_EQ(fifo->ReadingSide().Read(rest.data(), rest.size()), rest.size());
        EXPECT_TRUE(
            std::equal(rest.begin(), rest.end(), unit.begin() + static_cast<std::ptrdiff_t>(c.request)));
        EXPECT_EQ(fifo->ReadingSide().Usable(), 0u);
    }
}

// Random units written through requests and plain writes, read back through requests and plain
// reads, on a small ring so that every wrap rule is met many times: the bytes come out in order.
TEST(FifoStreamTest, RandomTrafficComesOutInOrder) {
    auto fifo = FifoStream::Create(4096 + 9000);
    std::mt19937 random(12345);
    std::deque<std::uint8_t> model;
    std::uint8_t next = 0;
    for (int step = 0; step < 20000; ++step) {
        const std::size_t n = std::uniform_int_distribution<std::size_t>(1, 5000)(random);
        if (random() % 2 == 0) {
            std::vector<std::uint8_t> unit(n);
            for (auto& b : unit)
                b = next++;
            std::size_t taken = 0;
            if (random() % 2 == 0) {
                std::uint8_t* room = fifo->WritingSide().Request(n);
                if (room != nullptr) {
                    std::copy(unit.begin(), unit.end(), room);
                    fifo->WritingSide().Confirm(n);
                    taken = n;
                }
            } else {
                taken = fifo->WritingSide().Write(unit.data(), n);
            }
            next = static_cast<std::uint8_t>(next - (n - taken));
            model.insert(model.end(), unit.begin(), unit.begin() + static_cast<std::ptrdiff_t>(taken));
        } else {
            std::vector<std::uint8_t> out(n);
            std::size_t got = 0;
            if (random() % 2 == 0) {
                if (const std::uint8_t* data = fifo->ReadingSide().Request(n)) {
                    std::copy(data, data + n, out.begin());
                    fifo->ReadingSide().Confirm(n);
                    got = n;
                }
            } else {
                got = fifo->ReadingSide().Read(out.data(), n);
            }
            ASSERT_LE(got, model.size());
            for (std::size_t i = 0; i < got; ++i) {
                ASSERT_EQ(out[i], model.front()) << "step " << step;
                model.pop_front();
            }
        }
        ASSERT_EQ(fifo->ReadingSide().Usable(), model.size());
        // Bytes moved into the staging area by a reading request hold no room of the ring.
        const std::size_t staged = fifo->Start() - std::min(fifo->ReadPosition(), fifo->Start());
        ASSERT_LE(fifo->WritingSide().Usable() + model.size(), 9000u + staged);
    }
}

TEST(FifoStreamTest, ForwardsNoticesToTheConsumerAndTellsItWhenItGoes) {
    auto fifo = FifoStream::Create();
    // Nobody listens yet: an encoder learns that its units go nowhere.
    UnitInfo unit{3, 0, 0, 1, true};
    EXPECT_EQ(fifo->WritingSide().AuxiliaryInfo(kInfoUnitComplete, &unit, sizeof unit), kStreamNoConsumer);

    std::vector<std::uint32_t> heard;
    fifo->ReadingSide().SetAuxiliaryHandler([&](std::uint32_t id, void* info, std::size_t) {
        heard.push_back(id);
        if (id == kInfoUnitComplete) {
            EXPECT_EQ(static_cast<UnitInfo*>(info)->size, 3);
        }
        return id == kInfoDataPending ? -77 : 0;
    });
    const auto bytes = Bytes(3, 1);
    EXPECT_EQ(WriteUnit(fifo->WritingSide(), bytes.data(), bytes.size(), unit), 0);
    EXPECT_EQ(fifo->WritingSide().AuxiliaryInfo(kInfoDataPending, nullptr, 0), -77);
    fifo.reset();
    EXPECT_EQ(heard, (std::vector<std::uint32_t>{kInfoUnitComplete, kInfoDataPending, kInfoStreamClosed}));
}

TEST(FifoStreamTest, UnitLargerThanTheRingReachesAConsumerThatDrainsIt) {
    auto fifo = FifoStream::Create(4096 + 1000);
    std::vector<std::uint8_t> received;
    std::int64_t announced = -1;
    ByteSource& source = fifo->ReadingSide();
    source.SetAuxiliaryHandler([&](std::uint32_t id, void* info, std::size_t) {
        const std::size_t held = received.size();
        received.resize(held + source.Usable());
        source.Read(received.data() + held, received.size() - held);
        if (id == kInfoUnitComplete)
            announced = static_cast<UnitInfo*>(info)->size;
        return 0;
    });
    const auto unit = Bytes(5555, 3);
    EXPECT_EQ(WriteUnit(fifo->WritingSide(), unit.data(), unit.size(), UnitInfo{}), 0);
    EXPECT_EQ(announced, 5555);
    EXPECT_EQ(received, unit);

    // A consumer that takes nothing leaves the encoder a failure, not a hang.
    source.SetAuxiliaryHandler([](std::uint32_t, void*, std::size_t) { return 0; });
    EXPECT_EQ(WriteUnit(fifo->WritingSide(), unit.data(), unit.size(), UnitInfo{}), kStreamFull);
}

} // namespace
