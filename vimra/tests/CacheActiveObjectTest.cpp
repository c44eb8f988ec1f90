/*
 * Tests the worker that prepares the sound of media assets for preview, together with its cache
 * folder, its database rows and the job queue Executor. Each fixture test has its own folder,
 * database and project, and collects what the worker reports. Some tests hand in a converter that
 * counts, fails or throws, and then compare the state of the stream, the files in the folder and
 * the rows. After AddAsset with true the results are read at once; after false the test polls the
 * ready mark.
 */
#include "CacheActiveObject.h"
#include "MediaDBTestAccess.h"
#include "VimraTestSupport.h"

#include <media/KtAudioConverter.h>
#include <project/MediaAudioStream.h>

#include "TestMedia.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QString>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace oxel::vimra {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using project::MediaAssetPtr;

// The order of the files is unspecified, so the tests take an element by index just where they
// expect a single file.
std::vector<fs::path> FolderFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path());
    return files;
}

class ConformTest : public testing::Test {
protected:
    void SetUp() override { fs::create_directories(cache); }

    // Without a converter the worker does a real conversion. The callback captures the fixture, so
    // a worker must be gone before the fixture is; the tests hold it in a local variable.
    std::unique_ptr<CacheActiveObject> Worker(int rate, CacheActiveObject::Converter converter = {}) {
        return std::make_unique<CacheActiveObject>(
            cache.wstring(), rate, database,
            [this](Vimra::CacheStatus status, int value) {
                // Reports may come from the thread of the worker, hence the lock. Status and value
                // are packed into one number: status 1 with value 0 is stored as 10.
                std::lock_guard lock(mutex);
                reports.push_back(status * 10 + value);
            },
            std::move(converter));
    }
    MediaAssetPtr Wav(const std::string& name, int rate, int channels, std::int64_t frames = 4800,
                      int value = 1000) {
        // In a mono file just the positive value is written, as channel 0 is the only one.
        vimratest::WriteWav(dir / name, rate, channels, 16, frames, vimratest::Constant(value, -value));
        return vimratest::AddMedia(project, dir / name);
    }
    // Returns a copy, so the comparison runs without the lock.
    std::vector<int> Reports() {
        std::lock_guard lock(mutex);
        return reports;
    }

    // Must stay first: the cache path and the database below are initialised from it, and members
    // are initialised in the order of declaration.
    mediatest::ScratchDir dir;
    fs::path cache = dir / "cache";
    MediaDBPtr database = MediaDBTestAccess::Open(dir / "cache.db");
    project::ProjectPtr project = vimratest::MakeProject(project::SampleRate_48000);
    std::mutex mutex;
    std::vector<int> reports;
};

// A byte such as 0x0a is written as a single digit, so the length of the text varies: the hash of
// 123 has 30 digits instead of the 32 of a padded 16-byte digest. The cache keys are compared as
// text, so padding would change them.
TEST(CacheKeys, HashTextDropsLeadingZerosOfEachByte) {
    EXPECT_EQ(HashText(L""), L"d41d8cd98f0b24e980998ecf8427e");
    EXPECT_EQ(HashText(L"123"), L"5fa285e1bebea6623e33afc4a1fbd5");
}

TEST(CacheKeys, SourceFileHashIsSizeAndWindowsFileTime) {
    mediatest::ScratchDir dir;
    const fs::path file = dir / "ten.bin";
    mediatest::WriteBytes(file, std::vector<std::uint8_t>(10, 1));
    // 123456700 ns are exactly 1234567 units of 100 ns, so the conversion to Windows file time
    // loses nothing. Access and modification time are set alike.
    const timespec times[2] = {{1700000000, 123456700}, {1700000000, 123456700}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    // "0", "10", then the high and low halves of (1700000000 + 11644473600) * 10^7 + 1234567.
    EXPECT_EQ(HashText(L"010310700233330266759"), L"aac7f8f95e78f036891d685a6aab7e");
    // The time is 133444736001234567 = 31070023 * 2^32 + 3330266759, and both halves stand in the
    // text above as decimal numbers.
    EXPECT_EQ(CacheActiveObject::SourceFileHash(file.wstring()), L"aac7f8f95e78f036891d685a6aab7e");
    EXPECT_EQ(CacheActiveObject::SourceFileHash((dir / "missing").wstring()), L"");
}

// The accepted form is lower-case hex digits in groups of 8-4-4-4-12 with the extension .lvtx.
// Several of the rejected names differ from the good one in a single point: upper case, another
// extension, a slash for a dash, or a slash at the end.
TEST(CacheKeys, OnlyOurOwnNamesAreFileNames) {
    EXPECT_TRUE(IsConformedFileName(L"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0.lvtx"));
    for (const wchar_t* bad :
         {L"", L"n1.lvtx", L"../victim.lvtx", L"/tmp/x.lvtx", L"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.lvtx",
          L"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0.wav", L"0f1e2d3c/4b5a-6978-8796-a5b4c3d2e1f0.lvtx",
          L"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0.lvtx/"})
        EXPECT_FALSE(IsConformedFileName(bad)) << QString::fromStdWString(bad).toStdString();
}

// Stereo 16-bit sound at the rate of the worker changes nothing but the ready mark: no file, no
// row and no report.
TEST_F(ConformTest, SoundAtTheProjectFormatIsUsedDirectly) {
    const MediaAssetPtr asset = Wav("direct.wav", 48000, 2);
    auto worker = Worker(48000);
    EXPECT_FALSE(asset->AudioStream()->ReadyToPreview());
    worker->AddAsset(asset, true);
    EXPECT_TRUE(asset->AudioStream()->ReadyToPreview());
    EXPECT_EQ(asset->AudioStream()->ConformedFile().File, nullptr);
    EXPECT_TRUE(FolderFiles(cache).empty());
    EXPECT_EQ(database->FileCount(), 0);
    EXPECT_TRUE(Reports().empty());
}

// A mono source is conformed once: file of our name, row, attached file; a later worker finds it
// again, touches its row and converts nothing.
TEST_F(ConformTest, ConformsOnceAndFindsTheFileAgain) {
    const MediaAssetPtr asset = Wav("mono.wav", 48000, 1, 4800, 1000);
    // Declared before the workers, since the converter refers to it and may run on their thread.
    std::atomic<int> conversions{0};
    auto counting = [&](const kstw::media::KtAudioStreamPtr& s, const std::wstring& p, std::uint32_t r) {
        ++conversions;
        return kstw::media::KtAudioConverter::Convert(s, p, r);
    };
    {
        auto worker = Worker(48000, counting);
        worker->AddAsset(asset, false);
        // Waits at most 500 * 10 ms, so a job that fails to finish fails the test instead of
        // hanging it.
        for (int i = 0; i < 500 && !asset->AudioStream()->ReadyToPreview(); ++i)
            std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(asset->AudioStream()->ReadyToPreview());
    EXPECT_EQ(conversions.load(), 1);
    EXPECT_EQ(Reports(), (std::vector<int>{0, 10}));
    const auto files = FolderFiles(cache);
    ASSERT_EQ(files.size(), 1u) << "no .part left";
    const std::wstring name = files[0].filename().wstring();
    EXPECT_TRUE(IsConformedFileName(name));
    const std::wstring key = CacheActiveObject::SourceFileHash((dir / "mono.wav").wstring());
    std::wstring stored;
    ASSERT_TRUE(database->GetAudioFilePath((dir / "mono.wav").wstring(), key, 48000, &stored));
    EXPECT_EQ(stored, name);
    // The 4800 mono frames are stored as stereo, 4 bytes each.
    EXPECT_EQ(fs::file_size(files[0]), 4800u * 4);
    std::vector<std::uint8_t> frame(8);
    ASSERT_EQ(asset->AudioStream()->ReadConformedSamples(100, 2, frame.data()), 2);
    const auto* samples = reinterpret_cast<const std::int16_t*>(frame.data());
    // The mono sample appears in both channels.
    EXPECT_EQ(samples[0], 1000);
    EXPECT_EQ(samples[1], 1000);

    // A new session: the row is found and touched, the same file attached unchanged.
    database->SetAudioFileLastUsedTimestamp((dir / "mono.wav").wstring(), key, 48000, 5);
    // Kept to show later that the cached file was not written again.
    const auto written = fs::last_write_time(files[0]);
    // Closing the file and clearing the mark puts the stream back to where it was before any
    // conforming.
    asset->AudioStream()->CloseConformedFile();
    asset->AudioStream()->SetReadyToPreview(false);
    reports.clear();
    auto worker = Worker(48000, counting);
    worker->AddAsset(asset, true);
    EXPECT_EQ(conversions.load(), 1);
    // The same two reports come when the file is merely found.
    EXPECT_EQ(Reports(), (std::vector<int>{0, 10}));
    EXPECT_TRUE(asset->AudioStream()->ReadyToPreview());
    EXPECT_EQ(asset->AudioStream()->ConformedFile().Length, 4800 * 4);
    EXPECT_EQ(fs::last_write_time(files[0]), written);
    // The lookup must have replaced the 5 set above with the current time. The difference of 2
    // allows for the clock moving on in between.
    EXPECT_LE(std::abs(database->LastUsedTimestamp(MediaDB::MediaFileType_Audio, (dir / "mono.wav").wstring(),
                                                   key, 48000) -
                       database->CurrentTimestamp()),
              2);

    // The rate is part of the key: another rate, another file and row.
    auto other = Worker(44100);
    // A tenth of a second at 44100 Hz has 4410 frames, and the file for 48000 Hz stays beside the
    // new one.
    other->AddAsset(asset, true);
    EXPECT_EQ(FolderFiles(cache).size(), 2u);
    EXPECT_EQ(database->FileCount(), 2);
    EXPECT_EQ(asset->AudioStream()->ConformedFile().Length, 4410 * 4);
}

// Rows naming no usable file are dropped by the lookup, without touching any file: a missing file,
// an empty name, and names that are not ours (which must never reach outside the folder).
TEST_F(ConformTest, StaleAndForeignRowsAreDropped) {
    // Lies next to the cache folder, so that the relative name below leads to it from there.
    const fs::path victim = dir / "victim.lvtx";
    mediatest::WriteBytes(victim, {1, 2, 3, 4});
    const std::wstring names[] = {L"", L"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0.lvtx", L"../victim.lvtx",
                                  victim.wstring()};
    auto worker = Worker(48000);
    // The rows share one key, so each round relies on the round before having removed its row.
    for (const std::wstring& name : names) {
        database->AddAudioFile(L"/src.wav", L"key", 48000, name);
        // A marker that shows that a failed lookup does not write to the output.
        std::wstring full = L"untouched";
        EXPECT_FALSE(worker->FindConformedFile(L"/src.wav", L"key", &full));
        EXPECT_EQ(full, L"untouched");
        EXPECT_FALSE(database->GetAudioFilePath(L"/src.wav", L"key", 48000, nullptr)) << "row removed";
        EXPECT_FALSE(worker->FindConformedFile(L"/src.wav", L"key", &full));
    }
    EXPECT_TRUE(fs::exists(victim));

    // A deleted cache file is converted again under a new name.
    const MediaAssetPtr asset = Wav("stereo44.wav", 44100, 2);
    worker->AddAsset(asset, true);
    const auto first = FolderFiles(cache);
    ASSERT_EQ(first.size(), 1u);
    // Removes the file but leaves its row, which the next AddAsset then finds stale.
    fs::remove(first[0]);
    worker->AddAsset(asset, true);
    const auto second = FolderFiles(cache);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0], first[0]);
    // The row for the removed file was replaced, not joined by a second one.
    EXPECT_EQ(database->FileCount(), 1);
}

// A failed conversion: the row with an empty name (retried next time), the partial file still
// heard but gone from the folder, the ready mark set.
TEST_F(ConformTest, FailedConversionKeepsWhatWasWritten) {
    const MediaAssetPtr asset = Wav("mono.wav", 48000, 1);
    // Writes 100 stereo frames and then returns a value other than 0, which counts as a failure.
    auto failing = [](const kstw::media::KtAudioStreamPtr&, const std::wstring& path, std::uint32_t) {
        mediatest::WriteBytes(fs::path(path), std::vector<std::uint8_t>(400, 7));
        return 12;
    };
    auto worker = Worker(48000, failing);
    worker->AddAsset(asset, true);
    EXPECT_TRUE(asset->AudioStream()->ReadyToPreview());
    // The 400 bytes stay readable through the open handle although the folder is empty: on POSIX
    // systems a file that has been unlinked lives until its last handle is closed.
    EXPECT_EQ(asset->AudioStream()->ConformedFile().Length, 400);
    EXPECT_TRUE(FolderFiles(cache).empty());
    std::wstring name = L"x";
    const std::wstring key = CacheActiveObject::SourceFileHash((dir / "mono.wav").wstring());
    EXPECT_TRUE(database->GetAudioFilePath((dir / "mono.wav").wstring(), key, 48000, &name));
    EXPECT_EQ(name, L"");
    EXPECT_EQ(Reports(), (std::vector<int>{0, 10}));

    // The next attempt drops the empty row and converts for real.
    auto good = Worker(48000);
    good->AddAsset(asset, true);
    EXPECT_EQ(database->FileCount(), 1);
    EXPECT_EQ(FolderFiles(cache).size(), 1u);
    EXPECT_EQ(asset->AudioStream()->ConformedFile().Length, 4800 * 4);
}

// A job that throws ends neither the thread nor the program; the next job runs; no partial file or
// row is left behind.
TEST_F(ConformTest, AThrowingJobIsDropped) {
    // The channel count is what makes the converter throw for this asset and work for the other.
    const MediaAssetPtr bad = Wav("bad.wav", 48000, 1);
    const MediaAssetPtr good = Wav("good.wav", 22050, 2);
    auto converter = [](const kstw::media::KtAudioStreamPtr& s, const std::wstring& path, std::uint32_t r) {
        if (s->ChannelCount() == 1) {
            // Written before the throw, so that there is a partial file to clean up.
            mediatest::WriteBytes(fs::path(path), std::vector<std::uint8_t>(40, 1));
            throw std::runtime_error("injected");
        }
        return kstw::media::KtAudioConverter::Convert(s, path, r);
    };
    auto worker = Worker(48000, converter);
    worker->AddAsset(bad, false);
    worker->AddAsset(good, false);
    // Waiting for the second asset is enough, because jobs run in posting order and the first has
    // ended by then.
    for (int i = 0; i < 500 && !good->AudioStream()->ReadyToPreview(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(good->AudioStream()->ReadyToPreview());
    EXPECT_FALSE(bad->AudioStream()->ReadyToPreview());
    // The job that throws makes the same two reports as the one that succeeds.
    EXPECT_EQ(Reports(), (std::vector<int>{0, 10, 0, 10}));
    EXPECT_EQ(FolderFiles(cache).size(), 1u);
    EXPECT_EQ(database->FileCount(), 1);
}

// Skipped silently: an offline asset and one without sound.
TEST_F(ConformTest, AssetsWithoutUsableSoundAreSkipped) {
    // This file is not written, so the asset has no source to read.
    const MediaAssetPtr missing = vimratest::AddMedia(project, dir / "missing.wav");
    mediatest::WriteSmallAvi(dir / "silent.avi", "rawvideo", false);
    const MediaAssetPtr silent = vimratest::AddMedia(project, dir / "silent.avi");
    auto worker = Worker(48000);
    worker->AddAsset(missing, true);
    worker->AddAsset(silent, true);
    // A null asset must be accepted as well.
    worker->AddAsset(nullptr, true);
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(database->FileCount(), 0);
}

// Posting from four threads: every job once, one at a time, each thread's jobs in its order.
TEST(Executor, RunsPostedJobsOnceInPostingOrder) {
    // One list for each posting thread. They need no lock as long as jobs run one at a time, which
    // the overlap counter checks.
    std::vector<std::vector<int>> seen(4);
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> done{0};
    {
        // Declared inside the block, after the counters and lists, so its jobs are finished before
        // those are read or destroyed.
        Executor executor;
        std::vector<std::thread> posters;
        for (int t = 0; t < 4; ++t)
            posters.emplace_back([&, t] {
                for (int i = 0; i < 250; ++i)
                    executor.Post([&, t, i] {
                        // fetch_add returns the value before the addition, so anything but 0 means
                        // that another job was still running.
                        if (running.fetch_add(1) != 0)
                            ++overlaps;
                        seen[static_cast<std::size_t>(t)].push_back(i);
                        running.fetch_sub(1);
                        ++done;
                    });
            });
        // Joined before the executor is destroyed, so that no thread posts to an object that is
        // going away.
        for (std::thread& poster : posters)
            poster.join();
        // Without the stop event every queued job runs before the stop job.
    }
    // 4 threads with 250 jobs each.
    EXPECT_EQ(done.load(), 1000);
    EXPECT_EQ(overlaps.load(), 0);
    for (const auto& jobs : seen) {
        ASSERT_EQ(jobs.size(), 250u);
        for (int i = 0; i < 250; ++i)
            EXPECT_EQ(jobs[static_cast<std::size_t>(i)], i);
    }
}

// A stop request lets the running job finish and drops the rest.
TEST(Executor, StopWaitsForTheRunningJobAndDropsTheQueue) {
    std::atomic<int> ran{0};
    std::atomic<bool> started{false};
    auto executor = std::make_unique<Executor>();
    executor->Post([&] {
        started = true;
        // Leaves time to queue the other jobs and request the stop while this one is still
        // running.
        std::this_thread::sleep_for(100ms);
        ++ran;
    });
    for (int i = 0; i < 10; ++i)
        executor->Post([&] { ++ran; });
    // Without this wait the stop could come before the first job had begun, and the count could be
    // 0.
    while (!started)
        std::this_thread::sleep_for(1ms);
    executor->RequestStop();
    // Destroying the executor waits for its thread, so the count is final afterwards: the running
    // job counted once, and the ten queued ones were dropped.
    executor.reset();
    EXPECT_EQ(ran.load(), 1);
}

} // namespace
} // namespace oxel::vimra
