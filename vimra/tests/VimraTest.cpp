/*
 * Runs the conformed-audio cache and its playback engine against real files: the fixture supplies
 * a scratch folder, a database path, a cache folder and a project, and the tests create Vimra
 * objects on them. A test hands over assets through SetProject, RefreshProject or AddAsset, then
 * compares the places that have to agree: the asset's audio stream, the files in the cache folder
 * and the rows of the database. Conforming runs on a worker thread unless the last argument of
 * SetProject is true, so a test either passes true or polls. Calling Make again on the same paths
 * stands for the next start of the program.
 */
#include <vimra/PlaybackEngine.h>
#include <vimra/Vimra.h>

#include "CacheActiveObject.h"
#include "MediaDBTestAccess.h"
#include "VimraTestSupport.h"

#include <audioout/AudioOutput.h>
#include <media/KtAudioConverter.h>
#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/MediaAudioStream.h>
#include <project/SolidAsset.h>

#include "TestMedia.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <random>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace oxel::vimra {

// Forwards to three Vimra members, so that a test can put in its own audio system or converter and
// look at the current worker. It stands outside the unnamed namespace below, which gives it a name
// that other headers can refer to.
struct VimraTestAccess {
    static std::int32_t ManualEngine(Vimra& vimra, const std::shared_ptr<audioout::AudioSystem>& system) {
        return vimra.InitializePlaybackEngine(system);
    }
    static void SetConverter(Vimra& vimra, Vimra::Converter converter) {
        vimra.SetConverter(std::move(converter));
    }
    // Null before a project is set and after ShutdownCache; tests below rely on both.
    static std::shared_ptr<CacheActiveObject> Worker(const Vimra& vimra) { return vimra.Worker(); }
};

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace project;

// Lists one level only, with folders and links among the entries. The order of a directory
// iterator is unspecified, so callers compare counts, or a list of one, and never expect a certain
// file at an index. A folder that does not exist throws.
std::vector<fs::path> FolderFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path());
    return files;
}

// The bytes of a file, or nothing when it cannot be read.
std::vector<char> Bytes(const fs::path& path) {
    // The form with an error code keeps a looping link from throwing: it counts as not regular and
    // gives an empty result.
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return {};
    // A file that may not be read fails to open here, and the iterators then meet at once, which
    // again gives an empty vector.
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// The seed is fixed, so the bytes are the same on each run, and a shorter result is the beginning
// of a longer one.
std::vector<std::uint8_t> RandomBytes(std::size_t count) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// Builds a name of the form the cache gives its files, different for each n: 1 gives
// 00000001-4b5a-6978-8796-a5b4c3d2e1f0.lvtx. That is 41 characters and a terminator, which fits
// the 48 of the buffer.
std::wstring ConformedName(int n) {
    wchar_t text[48];
    std::swprintf(text, 48, L"%08x-4b5a-6978-8796-a5b4c3d2e1f0.lvtx", n);
    return text;
}

// A cache database of several pages, as weeks of sessions leave it, and no other connection.
void FillDatabase(const VimraPtr& vimra) {
    const MediaDBPtr db = vimra->OpenMediaDatabaseConnection();
    sqlite3* raw = MediaDBTestAccess::Handle(*db);
    // The transaction is opened on the connection that AddAudioFile uses, so the 300 inserts are
    // committed together instead of one by one. The rows name conformed files that do not exist;
    // only the size of the database matters here.
    sqlite3_exec(raw, "BEGIN;", nullptr, nullptr, nullptr);
    for (int i = 0; i < 300; ++i)
        db->AddAudioFile(L"/media/footage/day two/clip " + std::to_wstring(i) + L".wav", L"0123456789abcdef",
                         48000, ConformedName(i));
    sqlite3_exec(raw, "COMMIT;", nullptr, nullptr, nullptr);
}

class VimraTest : public testing::Test {
protected:
    // A failed creation is recorded but does not end the test, since a fatal assertion needs a
    // function returning void. A caller that goes on to use the pointer gets null in that case.
    VimraPtr Make() {
        std::string error;
        VimraPtr made = Vimra::Create(database.wstring(), cache.wstring(), &error);
        EXPECT_TRUE(made) << error;
        return made;
    }
    // A mono sound, which needs a conformed file at any project rate.
    MediaAssetPtr Mono(const ProjectPtr& owner, const std::string& name, int value = 100) {
        // 4800 frames at 48000 a second are a tenth of a second; the lengths expected further down
        // are worked out from this.
        vimratest::WriteWav(dir / name, 48000, 1, 16, 4800, vimratest::Constant(value, 0));
        return vimratest::AddMedia(owner, dir / name);
    }
    // Polls for at least five seconds, 1000 times 5 ms, and gives up with false instead of
    // hanging. Use it for work done on the worker thread; after a conforming SetProject the answer
    // is there at once.
    bool WaitReady(const MediaAssetPtr& asset) {
        for (int i = 0; i < 1000 && !asset->AudioStream()->ReadyToPreview(); ++i)
            std::this_thread::sleep_for(5ms);
        return asset->AudioStream()->ReadyToPreview();
    }
    // Moves the last use of each row into the past through a connection of its own. ClearCache
    // spares rows used within the current second, so a test that has just conformed something
    // would otherwise find nothing to clear.
    void AgeAllRows() {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(database.c_str(), &raw), SQLITE_OK);
        EXPECT_EQ(
            sqlite3_exec(raw, "UPDATE AudioCache SET LastUsed = LastUsed - 100;", nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(raw);
    }

    // Has to be declared before the two paths, which are initialised from it; members are
    // initialised in the order of declaration.
    mediatest::ScratchDir dir;
    fs::path database = dir / "cache.db";
    // Three folders deep, none of them there yet, so that a successful creation also shows that
    // missing parents are made.
    fs::path cache = dir / "a" / "b" / "conformed";
    ProjectPtr project = vimratest::MakeProject(SampleRate_48000);
};

TEST_F(VimraTest, CreateMakesTheFolderAndTheTableOrSaysWhy) {
    VimraPtr vimra = Make();
    ASSERT_TRUE(vimra);
    EXPECT_TRUE(fs::is_directory(cache));
    EXPECT_EQ(vimra->MediaDatabaseStatus(), DatabaseCreated);
    // The first object is still alive here: a second one on the same paths finds the table and
    // reports it as opened, not created.
    EXPECT_EQ(Make()->MediaDatabaseStatus(), DatabaseOpened);
    EXPECT_TRUE(vimra->OpenMediaDatabaseConnection());

    mediatest::WriteBytes(dir / "file", {1});
    // A plain file stands where a folder is needed, once for the cache and once for the database.
    // The third case shows the difference between the two paths: missing parents of the cache
    // folder are created, those of the database are not.
    struct Case {
        fs::path database, folder;
        const char* error;
    } const cases[] = {{database, dir / "file", "Cannot create cache folder path"},
                       {dir / "file" / "x.db", cache, "Cannot open Sqlite database"},
                       {dir / "missing" / "x.db", cache, "Cannot open Sqlite database"}};
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(Vimra::Create(c.database.wstring(), c.folder.wstring(), &error), nullptr);
        EXPECT_EQ(error, c.error);
    }
    // The same failure with no string to write to: the error argument is optional.
    EXPECT_EQ(Vimra::Create(database.wstring(), (dir / "file").wstring(), nullptr), nullptr);
}

// Without a project there is no worker, so AddAsset refuses and RefreshProject does nothing, yet
// the playback engine can be made and initialised by itself.
TEST_F(VimraTest, BeforeAProject) {
    VimraPtr vimra = Make();
    const MediaAssetPtr asset = Mono(project, "mono.wav");
    EXPECT_FALSE(vimra->AddAsset(asset));
    vimra->RefreshProject();
    EXPECT_EQ(VimraTestAccess::Worker(*vimra), nullptr);
    EXPECT_EQ(vimra->Playback(), nullptr);
    EXPECT_EQ(VimraTestAccess::ManualEngine(*vimra, audioout::ManualAudioSystem::Create({}, nullptr)),
              PlaybackEngine::Ok);
    EXPECT_TRUE(vimra->Playback());
    // Called a second time, over the engine made from the manual system. A null system means that
    // the real audio driver is looked up.
    EXPECT_EQ(vimra->InitializePlaybackEngine(nullptr), PlaybackEngine::Ok) << "the SDL dummy driver";
    ASSERT_TRUE(vimra->Playback());
    EXPECT_EQ(vimra->Playback()->Initialize(project, project->Sequence()), PlaybackEngine::Ok);
    // No row exists, and the asset refused above was not kept for later, so it stays unconformed.
    EXPECT_EQ(vimra->ClearCache(), 0u);
    EXPECT_FALSE(asset->AudioStream()->ReadyToPreview());
}

// No output device, or an audio driver that will not load: the engine comes up all the same, says
// that it has no sound output, and plays the sequence's frames at the steady clock's pace.
TEST_F(VimraTest, WithoutSoundTheFramesPlayOnTheClock) {
    struct Case {
        const char* driver;
        const char* device; // AUDIODEV, or null
    } cases[] = {{"alsa", "lorvex-no-such-device"}, {"lorvex-no-such-driver", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        VimraPtr vimra = Make();
        // The two variables have to be set before the engine is created, because the driver is
        // chosen at that moment.
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        if (c.device)
            setenv("AUDIODEV", c.device, 1);
        const std::int32_t created = vimra->InitializePlaybackEngine(nullptr);
        // Put back before the assertion below, which may leave the test: later tests would
        // otherwise inherit a driver that does not load.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("AUDIODEV");
        ASSERT_EQ(created, PlaybackEngine::Ok);
        const PlaybackEnginePtr engine = vimra->Playback();
        ASSERT_TRUE(engine);
        EXPECT_FALSE(engine->HasSoundOutput()) << "known before anything plays";
        ASSERT_EQ(engine->Initialize(project, project->Sequence()), PlaybackEngine::Ok);
        EXPECT_FALSE(engine->HasSoundOutput());
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(engine->Play(nullptr, nullptr, 0), PlaybackEngine::Ok);
        std::this_thread::sleep_for(600ms);
        // Read before the clock, so the measured time is never shorter than the time the engine
        // had, and the upper bound holds on a slow machine too.
        const int frame = engine->CurrentPlaybackVideoFrame();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_TRUE(engine->IsPlaying());
        // 600 ms at 30 frames a second come to 18 frames. The lower bound of 8 leaves room for a
        // slow start; the upper one allows two frames over, 20 for exactly 0.6 seconds.
        EXPECT_GE(frame, 8) << "the clock moves the frames on";
        EXPECT_LE(frame, int(seconds * 30) + 2) << "no faster than the clock";
        EXPECT_EQ(engine->Stop(), PlaybackEngine::Ok);
        // The local engine pointer still lives at this point, so the Vimra is let go before that
        // reference.
        vimra.reset();
    }
    VimraPtr vimra = Make();
    ASSERT_EQ(vimra->InitializePlaybackEngine(nullptr), PlaybackEngine::Ok);
    EXPECT_TRUE(vimra->Playback()->HasSoundOutput()) << "the dummy driver is a device";
}

// Every media asset is queued in list order; other assets are skipped. A second project lets the
// running conversion end and drops the rest of the first project's queue.
TEST_F(VimraTest, SetProjectQueuesMediaAssetsAndReplacesTheWorker) {
    VimraPtr vimra = Make();
    std::mutex mutex;
    std::vector<std::wstring> converted;
    // Tells the test that a conversion is under way. The mutex guards the list of names, which the
    // converter fills from whichever thread it runs on.
    std::atomic<bool> converting{false};
    // Wraps the real converter with a delay of 150 ms, long enough for the test to change the
    // project while the first file is still being converted and the other two wait in the queue.
    VimraTestAccess::SetConverter(*vimra, [&](const kstw::media::KtAudioStreamPtr& stream,
                                              const std::wstring& path, std::uint32_t rate) {
        converting = true;
        std::this_thread::sleep_for(150ms);
        {
            std::lock_guard lock(mutex);
            converted.push_back(fs::path(path).filename().wstring());
        }
        return kstw::media::KtAudioConverter::Convert(stream, path, rate);
    });
    const MediaAssetPtr first = Mono(project, "1.wav");
    // A composition and a solid between the media assets: they have to be passed over without
    // breaking the order or ending the queue.
    project->Assets().AddAsset(CompositionAsset::Create(L"comp", AudioVideoSettings::Preset_None, 10));
    project->Assets().AddAsset(SolidAsset::Create(L"plane", {1, 1, 1, 1}, 4, 4, PAR_Square));
    const MediaAssetPtr second = Mono(project, "2.wav");
    const MediaAssetPtr third = Mono(project, "3.wav");
    std::vector<std::thread::id> callers;
    vimra->SetProject(
        project, [&](Vimra::CacheStatus, int) { callers.push_back(std::this_thread::get_id()); }, false);
    // Waits until the worker is inside the first conversion. Changing the project earlier could
    // drop the first asset as well.
    while (!converting)
        std::this_thread::sleep_for(1ms);

    const ProjectPtr next = vimratest::MakeProject(SampleRate_44100);
    const MediaAssetPtr other = Mono(next, "other.wav");
    vimra->SetProject(
        next, [](Vimra::CacheStatus, int) {}, false);
    // Checked without waiting: SetProject returns only after the old worker has finished what it
    // was doing.
    EXPECT_TRUE(first->AudioStream()->ReadyToPreview()) << "the running conversion ended";
    EXPECT_FALSE(second->AudioStream()->ReadyToPreview()) << "the queue was dropped";
    EXPECT_FALSE(third->AudioStream()->ReadyToPreview());
    // The start and the finish of the first asset. The second and third were dropped before they
    // could report anything.
    EXPECT_EQ(callers.size(), 2u);
    EXPECT_NE(callers.front(), std::this_thread::get_id());
    EXPECT_TRUE(WaitReady(other));
    // A tenth of a second at 44100 is 4410 frames, at four bytes a frame 17640.
    EXPECT_EQ(other->AudioStream()->ConformedFile().Length, 4410 * 4) << "at the new project's rate";

    // conformNow: on the calling thread, in list order, before SetProject returns.
    converted.clear();
    callers.clear();
    vimra->SetProject(
        project, [&](Vimra::CacheStatus, int) { callers.push_back(std::this_thread::get_id()); }, true);
    EXPECT_TRUE(second->AudioStream()->ReadyToPreview());
    EXPECT_TRUE(third->AudioStream()->ReadyToPreview());
    // The second and third, which the dropped queue had left out. The file of the first was kept
    // from the earlier run, although its project had been replaced in between.
    EXPECT_EQ(converted.size(), 2u) << "the first was found in the cache";
    // Three assets with two reports each. An asset found in the cache reports its start and finish
    // like a converted one.
    EXPECT_EQ(callers, std::vector<std::thread::id>(6, std::this_thread::get_id()));
}

// Clearing: rows unused since before this second go with their files (a file already gone is no
// matter), then the project's assets are conformed again. Recent rows stay; names not of our form
// lose their row but never reach a file; partial files of a crash go after a day.
TEST_F(VimraTest, ClearingTheCache) {
    VimraPtr vimra = Make();
    const MediaAssetPtr a = Mono(project, "a.wav");
    const MediaAssetPtr b = Mono(project, "b.wav");
    vimra->SetProject(project, nullptr, true);
    ASSERT_EQ(FolderFiles(cache).size(), 2u);
    // Both rows were used moments ago, so nothing is removed, but the call still closes the files
    // and starts the worker again.
    EXPECT_EQ(vimra->ClearCacheOlderThan(30), 0u);
    EXPECT_EQ(FolderFiles(cache).size(), 2u);
    // The worker started again finds both files and attaches them anew.
    for (int i = 0;
         i < 1000 && !(a->AudioStream()->ConformedFile().File && b->AudioStream()->ConformedFile().File); ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(a->AudioStream()->ConformedFile().File && b->AudioStream()->ConformedFile().File);
    vimra->ShutdownCache(); // nothing touches the rows from here on

    const fs::path victim = dir / "victim.lvtx";
    mediatest::WriteBytes(victim, {1});
    {
        // Two rows whose names are not plain names of the cache: one climbs with dots, the other
        // is an absolute path to an existing file. The inner scope ends this connection before the
        // clearing starts.
        const MediaDBPtr db = vimra->OpenMediaDatabaseConnection();
        db->AddAudioFile(L"/x.wav", L"h", 48000, L"../victim.lvtx");
        db->AddAudioFile(L"/y.wav", L"h", 48000, victim.wstring());
    }
    // Taken before the partial files are added, so it holds just the two conformed files. Which of
    // them comes first does not matter: one is deleted by hand, the other is left for the clearing
    // to delete.
    const auto before = FolderFiles(cache);
    fs::remove(before[0]);
    const fs::path oldPart = cache / "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0.lvtx.part";
    const fs::path newPart = cache / "1f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0.lvtx.part";
    mediatest::WriteBytes(oldPart, {1});
    mediatest::WriteBytes(newPart, {1});
    // One hour past the limit of a day. The other partial file is new, as if a conversion were
    // still writing it.
    fs::last_write_time(oldPart, fs::file_time_type::clock::now() - std::chrono::hours(25));
    AgeAllRows();

    // Rows are counted, not files: the two conformed ones, of which one has lost its file, and the
    // two with foreign names. The partial files are not in the number.
    EXPECT_EQ(vimra->ClearCache(), 4u);
    EXPECT_TRUE(fs::exists(victim));
    EXPECT_FALSE(fs::exists(oldPart));
    EXPECT_TRUE(fs::exists(newPart));
    EXPECT_FALSE(fs::exists(before[1]));
    EXPECT_EQ(vimra->OpenMediaDatabaseConnection()->FileCount(), 0);
    // The worker was shut down above, so nothing attaches a file again after the clearing and the
    // null is lasting.
    EXPECT_EQ(a->AudioStream()->ConformedFile().File, nullptr) << "the project's files were closed";
}

// A full cache disk while assets are conformed on the calling thread fails those assets, not the
// project: each is left not ready to preview with no file or row of it, the project is taken, and
// once there is room again a refresh conforms them.
TEST_F(VimraTest, AFullCacheDiskFailsTheConformNotTheProject) {
    VimraPtr vimra = Make();
    // Stands in for the real converter and writes 100 bytes, which stay under the limit set below.
    // The conversion thus succeeds and the failure comes from the database, when the row is to be
    // written.
    VimraTestAccess::SetConverter(
        *vimra, [](const kstw::media::KtAudioStreamPtr&, const std::wstring& path, std::uint32_t) {
            mediatest::WriteBytes(fs::path(path), std::vector<std::uint8_t>(100, 1));
            return 0;
        });
    const MediaAssetPtr a = Mono(project, "a.wav");
    const MediaAssetPtr b = Mono(project, "b.wav");
    std::vector<Vimra::CacheStatus> reports;
    {
        // Files of this process cannot grow past 1000 bytes: the database's writes fail.
        const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
        // The limit holds for the whole process, so the old one is kept and put back. The signal
        // has to be ignored as well: by default it ends the process, while ignored it lets the
        // write return an error.
        rlimit previous{};
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit lowered = previous;
        // Lowers the soft limit only. The hard limit stays, so the old value can be restored
        // without special rights.
        lowered.rlim_cur = 1000;
        setrlimit(RLIMIT_FSIZE, &lowered);
        // An exception is noted instead of passed on, so that the limit and the signal are
        // restored before any assertion reports, which may itself write to a file.
        bool threw = false;
        try {
            vimra->SetProject(
                project, [&](Vimra::CacheStatus status, int) { reports.push_back(status); }, true);
        } catch (...) {
            threw = true;
        }
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousSignal);
        EXPECT_FALSE(threw);
    }
    // Each asset reports its start and its finish even though it fails, and the failure of the
    // first does not keep the second from being tried.
    EXPECT_EQ(reports, (std::vector<Vimra::CacheStatus>{Vimra::ConformStarted, Vimra::ConformFinished,
                                                        Vimra::ConformStarted, Vimra::ConformFinished}));
    for (const MediaAssetPtr& asset : {a, b}) {
        EXPECT_FALSE(asset->AudioStream()->ReadyToPreview());
        EXPECT_EQ(asset->AudioStream()->ConformedFile().File, nullptr);
    }
    // The converter did write its files. An empty folder shows that a file whose row cannot be
    // stored is taken away again.
    EXPECT_TRUE(FolderFiles(cache).empty());
    EXPECT_EQ(vimra->OpenMediaDatabaseConnection()->FileCount(), 0);

    // The failed assets are still part of the project, so a refresh queues them for the worker;
    // hence the waiting below.
    vimra->RefreshProject();
    EXPECT_TRUE(WaitReady(a));
    EXPECT_TRUE(WaitReady(b));
    EXPECT_EQ(FolderFiles(cache).size(), 2u);
}

// Without a shut-down, a clear starts the worker again, which conforms the assets anew.
TEST_F(VimraTest, ClearingRequeuesTheProject) {
    VimraPtr vimra = Make();
    const MediaAssetPtr a = Mono(project, "a.wav");
    vimra->SetProject(project, nullptr, true);
    AgeAllRows();
    // The row was aged, so it goes with its file. The number covers what was removed, not what the
    // restarted worker adds afterwards.
    EXPECT_EQ(vimra->ClearCache(), 1u);
    for (int i = 0; i < 1000 && !a->AudioStream()->ConformedFile().File; ++i)
        std::this_thread::sleep_for(5ms);
    // The rate stays 48000, so the 4800 frames remain, at four bytes each 19200.
    EXPECT_EQ(a->AudioStream()->ConformedFile().Length, 4800 * 4);
    EXPECT_EQ(vimra->OpenMediaDatabaseConnection()->FileCount(), 1);
    EXPECT_EQ(FolderFiles(cache).size(), 1u);
}

// A shutdown is final for the worker but not for the cache: rows and files can still be cleared,
// while neither SetProject nor RefreshProject conforms anything afterwards, not even with
// conforming on the calling thread asked for.
TEST_F(VimraTest, AfterShutdownNoWorkerRunsAgain) {
    VimraPtr vimra = Make();
    const MediaAssetPtr asset = Mono(project, "a.wav");
    vimra->SetProject(project, nullptr, true);
    vimra->ShutdownCache();
    EXPECT_FALSE(vimra->AddAsset(asset));
    AgeAllRows();
    EXPECT_EQ(vimra->ClearCache(), 1u);
    EXPECT_EQ(VimraTestAccess::Worker(*vimra), nullptr);
    vimra->SetProject(project, nullptr, true);
    vimra->RefreshProject();
    EXPECT_EQ(vimra->OpenMediaDatabaseConnection()->FileCount(), 0);
    EXPECT_TRUE(FolderFiles(cache).empty());
}

// A database SQLite cannot read is a cache to rebuild: it is renamed aside (a folder or a link
// too, never what a link names), its journal with it, and the cache starts empty, once; the next
// creation finds a sound database. A sound one (empty, or locked by another copy of the program)
// is never moved.
TEST_F(VimraTest, ADamagedDatabaseIsMovedAsideAndTheCacheStartsEmpty) {
    // One way to spoil the database file, and whether it counts as damage. The cases marked false
    // have to be opened in place.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
        // Not a constant for the file without permissions: root can read it all the same, so for
        // root it is a sound database.
        bool damaged;
    } const cases[] = {
        {"cut short", [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); }, true},
        {"random bytes", [](const fs::path& file) { mediatest::WriteBytes(file, RandomBytes(8192)); }, true},
        {"random bytes past its schema",
         [](const fs::path& file) {
             // Opened for reading and writing, since writing alone would cut the file to nothing.
             // The first 4096 bytes, with SQLite's header, stay as they are and the rest is
             // overwritten to the same length, so the damage shows only when later pages are read.
             std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
             out.seekp(4096);
             const std::vector<std::uint8_t> bytes = RandomBytes(fs::file_size(file) - 4096);
             out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
         },
         true},
        {"a folder, with a journal beside",
         [](const fs::path& file) {
             // The file inside proves later that the folder was renamed whole, not emptied or
             // replaced.
             fs::remove(file);
             fs::create_directory(file);
             mediatest::WriteBytes(file / "inside", {1, 2, 3});
             mediatest::WriteBytes(fs::path(file) += "-journal", RandomBytes(512));
         },
         true},
        {"a link that loops, which no one can read",
         [](const fs::path& file) {
             // The target is the link's own name, relative to its folder, so following it leads
             // back to itself without end.
             fs::remove(file);
             fs::create_symlink(file.filename(), file);
         },
         true},
        {"a file its owner may not read",
         [](const fs::path& file) { fs::permissions(file, fs::perms::none); }, ::geteuid() != 0},
        {"zero bytes long, as a first start leaves it",
         [](const fs::path& file) { fs::resize_file(file, 0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away the database, journal and kept copy of the case before. The fixture's own
        // path is then set anew, because Make reads it.
        fs::remove_all(dir / "case");
        database = dir / "case" / "cache.db";
        fs::create_directories(database.parent_path());
        // The temporary object is gone at the end of this line, so no connection is open while the
        // file is being damaged.
        FillDatabase(Make());
        c.damage(database);
        // Looks at the entry itself, not at what a link names; the type has to be the same after
        // the rename.
        const fs::file_type type = fs::symlink_status(database).type();
        // Empty for a folder, a link or a file that may not be read. In the last case the kept
        // copy is just as unreadable, so the comparison below still holds.
        const std::vector<char> before = Bytes(database);
        // Appends to a copy of the path without a separator: cache.db becomes cache.db-journal,
        // and the member itself is unchanged.
        const bool journal = fs::exists(fs::path(database) += "-journal");

        std::string error;
        const VimraPtr vimra = Vimra::Create(database.wstring(), cache.wstring(), &error);
        ASSERT_TRUE(vimra) << error;
        const fs::path kept = vimra->DamagedDatabaseKeptAs();
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(database)));
        if (!c.damaged) {
            EXPECT_TRUE(kept.empty()) << kept;
            EXPECT_EQ(FolderFiles(database.parent_path()), std::vector<fs::path>{database})
                << "nothing moved aside";
            // When run as root, the file without permissions ends up in this branch and gets its
            // rights back here.
            fs::permissions(database, fs::perms::owner_all);
            continue;
        }
        EXPECT_EQ(kept.parent_path(), database.parent_path());
        // A search that may match at position 0 only, which tests for a prefix. The part after it
        // is left open.
        EXPECT_EQ(kept.filename().string().rfind("cache.db.damaged-", 0), 0u) << kept;
        EXPECT_EQ(fs::symlink_status(kept).type(), type);
        if (type == fs::file_type::regular) {
            EXPECT_EQ(Bytes(kept), before) << "kept as it was";
        } else if (type == fs::file_type::directory) {
            EXPECT_TRUE(fs::exists(kept / "inside"));
        }
        // The journal has to keep the full name of its database plus the suffix, or SQLite would
        // no longer connect the two.
        EXPECT_EQ(fs::exists(fs::path(kept) += "-journal"), journal);
        EXPECT_FALSE(fs::exists(fs::path(database) += "-journal")) << "no old journal meets the new database";
        // Created, not opened: the old rows are gone from the cache, and the count below is 0
        // instead of 300.
        EXPECT_EQ(vimra->MediaDatabaseStatus(), DatabaseCreated);
        EXPECT_EQ(vimra->OpenMediaDatabaseConnection()->FileCount(), 0);

        const VimraPtr again = Make();
        ASSERT_TRUE(again);
        EXPECT_TRUE(again->DamagedDatabaseKeptAs().empty()) << "said once";
        EXPECT_EQ(again->MediaDatabaseStatus(), DatabaseOpened);
        // For regular files only: setting permissions follows links, and the looping one would
        // make it throw.
        if (type == fs::file_type::regular)
            fs::permissions(kept, fs::perms::owner_all);
    }
}

TEST_F(VimraTest, ALockedDatabaseIsSoundAndStaysWhereItIs) {
    FillDatabase(Make());
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &raw), SQLITE_OK);
    // An exclusive transaction takes its lock at once, without waiting for a first write, so
    // another connection cannot even read.
    ASSERT_EQ(sqlite3_exec(raw, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    std::string error;
    EXPECT_EQ(Vimra::Create(database.wstring(), cache.wstring(), &error), nullptr);
    // The creation has to fail here. Treating the lock as damage would move the database away from
    // under the program that is using it.
    EXPECT_EQ(error, "database is locked");
    sqlite3_exec(raw, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    EXPECT_EQ(FolderFiles(dir.Path()).size(), 2u) << "the database and the cache folder, nothing aside";
    // All rows of FillDatabase are still there once the lock is released.
    EXPECT_EQ(Make()->OpenMediaDatabaseConnection()->FileCount(), 300);
}

// Opening the cache removes the conformed files no row names once they are an hour old, and only
// regular files of its own naming in its own folder: a named file, a recent one, another name, a
// folder and a link of its naming (and what the link names, outside) all stay.
TEST_F(VimraTest, ConformedFilesNoRowNamesAreSweptWhenTheCacheOpens) {
    Make()->OpenMediaDatabaseConnection()->AddAudioFile(L"/a.wav", L"h", 48000, ConformedName(1));
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
    // Writes a small file and, if asked, dates it two hours back, past the limit of one hour.
    // Returning the path lets each file be named where it is made.
    const auto place = [&](const fs::path& path, bool aged) {
        mediatest::WriteBytes(path, {1, 2});
        if (aged)
            fs::last_write_time(path, old);
        return path;
    };
    const fs::path named = place(cache / ConformedName(1), true);
    const fs::path orphan = place(cache / ConformedName(2), true);
    const fs::path recent = place(cache / ConformedName(3), false);
    const fs::path other = place(cache / "notes.lvtx", true);
    // Old and of the right naming, but outside the cache folder; the link made next points to it
    // from inside.
    const fs::path outside = place(dir.Path() / ConformedName(4), true);
    fs::create_symlink(outside, cache / ConformedName(4));
    fs::create_directory(cache / ConformedName(5));

    const VimraPtr vimra = Make();
    EXPECT_TRUE(fs::exists(named));
    EXPECT_FALSE(fs::exists(orphan));
    // Asks about the entries themselves, so for the link it is the link that has to exist, not
    // merely its target.
    for (const fs::path& kept : {recent, other, outside, cache / ConformedName(4), cache / ConformedName(5)})
        EXPECT_TRUE(fs::exists(fs::symlink_status(kept))) << kept;

    // A moved-aside database names nothing any more: its files go with it.
    mediatest::WriteBytes(database, RandomBytes(4096));
    // The named file is two hours old and goes in the same opening that moves the database aside;
    // the recent one is still protected by its age.
    ASSERT_TRUE(Make());
    EXPECT_FALSE(fs::exists(named));
    EXPECT_TRUE(fs::exists(recent));
}

// A project change stops the engine before it lets go of what the engine reads.
TEST_F(VimraTest, ProjectChangesStopPlayback) {
    VimraPtr vimra = Make();
    // A manual audio system, so the test needs no sound device.
    auto system = audioout::ManualAudioSystem::Create({}, nullptr);
    ASSERT_EQ(VimraTestAccess::ManualEngine(*vimra, system), PlaybackEngine::Ok);
    const PlaybackEnginePtr engine = vimra->Playback();
    ASSERT_EQ(engine->Initialize(project, project->Sequence()), PlaybackEngine::Ok);
    ASSERT_EQ(engine->Play(nullptr, nullptr, 0), PlaybackEngine::Ok);
    // Setting the same project again counts as a change: the engine ends up stopped and has to be
    // initialised once more before it can play.
    vimra->SetProject(project, nullptr, false);
    EXPECT_FALSE(engine->IsPlaying());
    EXPECT_EQ(engine->InitializedType(), PlaybackEngine::None);

    ASSERT_EQ(engine->Initialize(project, project->Sequence()), PlaybackEngine::Ok);
    ASSERT_EQ(engine->PlayFrame(3), PlaybackEngine::Ok);
    ASSERT_EQ(engine->Play(nullptr, nullptr, 0), PlaybackEngine::Ok);
    // Clearing closes the conformed files that the engine reads from, so it has to stop playback
    // too.
    vimra->ClearCache();
    EXPECT_FALSE(engine->IsPlaying());
    vimra->RefreshProject();
    EXPECT_EQ(engine->InitializedType(), PlaybackEngine::None);
}

// AddAsset from another thread while the GUI thread replaces and clears the worker.
TEST_F(VimraTest, ConcurrentAddAsset) {
    VimraPtr vimra = Make();
    // Stereo at the project's rate, unlike the mono sounds of the other tests.
    vimratest::WriteWav(dir / "direct.wav", 48000, 2, 16, 480, vimratest::Constant(1, 1));
    const MediaAssetPtr asset = vimratest::AddMedia(project, dir / "direct.wav");
    vimra->SetProject(project, nullptr, false);
    std::atomic<int> accepted{0};
    // Set after the first AddAsset, so the loop below starts only once the other thread is running
    // and the calls really overlap.
    std::atomic<bool> begun{false};
    std::thread poster([&] {
        for (int i = 0; i < 10000; ++i) {
            accepted += vimra->AddAsset(asset) ? 1 : 0;
            begun = true;
        }
    });
    while (!begun)
        std::this_thread::yield();
    // 34 rounds set the project, 33 refresh it and 33 clear the cache. The last round, 99, sets
    // it, so the asset is queued once more at the end.
    for (int i = 0; i < 100; ++i) {
        switch (i % 3) {
        case 0:
            vimra->SetProject(project, nullptr, false);
            break;
        case 1:
            vimra->RefreshProject();
            break;
        default:
            vimra->ClearCacheOlderThan(0);
            break;
        }
    }
    poster.join();
    // Asks for some accepted calls, not for all 10000, because AddAsset returns false when it
    // finds no worker.
    EXPECT_GT(accepted.load(), 0);
    EXPECT_TRUE(WaitReady(asset));
}

} // namespace
} // namespace oxel::vimra
