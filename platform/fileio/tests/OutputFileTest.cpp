// Output files: creation that refuses an existing file or leaves it until the new one is committed,
// what takes the file's name at the commit and with which permissions, gathered writes of more
// pieces than one system call takes (empty ones among them), writes past a file-size limit
// reported as failures, and the temporary files of writers that were killed removed by a later
// run.
#include <fileio/OutputFile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

class OutputFileTest : public ::testing::Test {
protected:
    // The records of unfinished files go to a state folder of the test's own.
    OutputFileTest() : dir_(MadeFolder("fileio-out-XXXXXX")), state_(MadeFolder("fileio-state-XXXXXX")) {
        if (const char* previous = std::getenv("XDG_STATE_HOME"))
            previousState_ = previous;
        ::setenv("XDG_STATE_HOME", state_.c_str(), 1);
    }
    ~OutputFileTest() override {
        if (previousState_)
            ::setenv("XDG_STATE_HOME", previousState_->c_str(), 1);
        else
            ::unsetenv("XDG_STATE_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        std::filesystem::remove_all(state_, ignored);
    }
    static std::filesystem::path MadeFolder(const char* name) {
        std::string pattern = (std::filesystem::temp_directory_path() / name).string();
        return mkdtemp(pattern.data()) != nullptr ? std::filesystem::path(pattern) : std::filesystem::path();
    }
    std::string Contents(const std::filesystem::path& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The names in the test's folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::filesystem::path dir_;
    std::filesystem::path state_;
    std::optional<std::string> previousState_;
};

} // namespace

TEST_F(OutputFileTest, CreationRefusesAnExistingFileOrLeavesItUntilTheCommit) {
    const auto path = dir_ / "exists.bin";
    std::ofstream(path, std::ios::binary) << "keep";
    fileio::OutputFile file;
    EXPECT_EQ(file.Create(path, true), fileio::OutputFile::Created::Exists);
    EXPECT_FALSE(file.IsOpen());
    ASSERT_EQ(file.Create(path, false), fileio::OutputFile::Created::Ok);
    ASSERT_TRUE(file.WriteAt(0, "new", 3));
    EXPECT_EQ(Contents(path), "keep");
    EXPECT_EQ(Contents(file.TemporaryPath()), "new");
    EXPECT_EQ(file.TemporaryPath().parent_path(), dir_);
    ASSERT_TRUE(file.Commit(fileio::OutputFile::Publish::Replace));
    EXPECT_EQ(Contents(path), "new");
    EXPECT_EQ(file.Create(dir_ / "missing" / "x.bin", false), fileio::OutputFile::Created::Failed);
    EXPECT_EQ(file.Create(dir_, false), fileio::OutputFile::Created::Failed);
    EXPECT_EQ(Names(), std::vector<std::string>{"exists.bin"});
}

// What takes the target's name at the commit, for every way of asking, with a file that was there
// from the start or appeared while the new one was written. Nothing is left beside the target.
TEST_F(OutputFileTest, CommitReplacesOrKeepsTheTargetAsAsked) {
    using Publish = fileio::OutputFile::Publish;
    enum class Before { None, Old, Appears };
    const struct Case {
        Before before;
        bool noReplace;
        Publish how;
        bool committed;
        const char* left;
    } cases[] = {
        {Before::None, false, Publish::Replace, true, "new"},
        {Before::None, false, Publish::KeepExisting, true, "new"},
        {Before::Old, false, Publish::Replace, true, "new"},
        {Before::Old, false, Publish::KeepExisting, true, "old"},
        {Before::Appears, false, Publish::Replace, true, "new"},
        {Before::Appears, true, Publish::Replace, false, "old"},
        {Before::Appears, true, Publish::KeepExisting, true, "old"},
        {Before::None, true, Publish::Replace, true, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.before) << c.noReplace << static_cast<int>(c.how));
        const auto path = dir_ / "target.bin";
        std::filesystem::remove(path);
        if (c.before == Before::Old)
            std::ofstream(path, std::ios::binary) << "old";
        fileio::OutputFile file;
        ASSERT_EQ(file.Create(path, c.noReplace), fileio::OutputFile::Created::Ok);
        ASSERT_TRUE(file.WriteAt(0, "new", 3));
        if (c.before == Before::Appears)
            std::ofstream(path, std::ios::binary) << "old";
        EXPECT_EQ(file.Commit(c.how), c.committed);
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(Contents(path), c.left);
        EXPECT_EQ(Names(), std::vector<std::string>{"target.bin"});
    }
}

// Until the commit only the owner may read the file; then it has the permissions of the file it
// replaces, or those a new file gets. A symbolic link stays one: the file it names is replaced.
TEST_F(OutputFileTest, CommittedFileHasTheRightPermissionsAndKeepsLinks) {
    namespace fs = std::filesystem;
    const auto previousMask = ::umask(027);
    fileio::OutputFile file;
    ASSERT_EQ(file.Create(dir_ / "fresh.bin", false), fileio::OutputFile::Created::Ok);
    EXPECT_EQ(fs::status(file.TemporaryPath()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(file.Commit(fileio::OutputFile::Publish::Replace));
    ::umask(previousMask);
    EXPECT_EQ(fs::status(dir_ / "fresh.bin").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    const auto real = dir_ / "real.bin";
    std::ofstream(real, std::ios::binary) << "old";
    const auto shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read;
    fs::permissions(real, shared);
    fs::create_symlink("real.bin", dir_ / "link.bin");
    ASSERT_EQ(file.Create(dir_ / "link.bin", false), fileio::OutputFile::Created::Ok);
    ASSERT_TRUE(file.WriteAt(0, "new", 3));
    ASSERT_TRUE(file.Commit(fileio::OutputFile::Publish::Replace));
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.bin"));
    EXPECT_EQ(Contents(real), "new");
    EXPECT_EQ(fs::status(real).permissions(), shared);
    EXPECT_EQ(file.Create(dir_ / "link.bin", true), fileio::OutputFile::Created::Exists);
}

// A file given up, or never committed, leaves no trace and the target as it was.
TEST_F(OutputFileTest, UncommittedFileIsRemoved) {
    const auto path = dir_ / "kept.bin";
    std::ofstream(path, std::ios::binary) << "old";
    {
        fileio::OutputFile dropped;
        ASSERT_EQ(dropped.Create(path, false), fileio::OutputFile::Created::Ok);
        ASSERT_TRUE(dropped.WriteAt(0, "new!", 4));
        fileio::OutputFile discarded;
        ASSERT_EQ(discarded.Create(path, false), fileio::OutputFile::Created::Ok);
        EXPECT_NE(discarded.TemporaryPath(), dropped.TemporaryPath());
        discarded.Discard();
        EXPECT_FALSE(discarded.IsOpen());
        EXPECT_FALSE(discarded.Commit(fileio::OutputFile::Publish::Replace));
    }
    EXPECT_EQ(Contents(path), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"kept.bin"});
}

TEST_F(OutputFileTest, GatheredWriteKeepsEveryPieceInOrder) {
    // 3000 pieces, more than one pwritev call takes, of 0 to 6 bytes each.
    std::vector<std::string> texts;
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        texts.push_back(std::string(static_cast<std::size_t>(i % 7), static_cast<char>('a' + i % 26)));
        expected += texts.back();
    }
    std::vector<fileio::OutputPiece> pieces;
    for (const std::string& text : texts)
        pieces.push_back({text.data(), text.size()});
    const auto path = dir_ / "gathered.bin";
    fileio::OutputFile file;
    ASSERT_EQ(file.Create(path, false), fileio::OutputFile::Created::Ok);
    ASSERT_TRUE(file.WriteAt(5, pieces));
    ASSERT_TRUE(file.WriteAt(0, "HEAD!", 5));
    // A rewrite in place, then the end cut off.
    ASSERT_TRUE(file.WriteAt(5, "xyz", 3));
    ASSERT_TRUE(file.Truncate(5 + expected.size() - 10));
    ASSERT_TRUE(file.Commit(fileio::OutputFile::Publish::Replace));
    expected.replace(0, 3, "xyz");
    EXPECT_EQ(Contents(path), "HEAD!" + expected.substr(0, expected.size() - 10));
}

TEST_F(OutputFileTest, WritePastTheFileSizeLimitFails) {
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit lowered = previous;
    lowered.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &lowered);

    fileio::OutputFile file;
    const std::string block(600, 'b');
    bool first = false, second = true;
    if (file.Create(dir_ / "limited.bin", false) == fileio::OutputFile::Created::Ok) {
        first = file.WriteAt(0, block.data(), block.size());
        second = file.WriteAt(600, block.data(), block.size());
    }
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousSignal);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
}

namespace {

// A writer in a process of its own: it creates the file, writes part of it, tells its temporary
// file's path through a pipe and waits to be killed.
struct Writer {
    pid_t pid = -1;
    std::filesystem::path temporary;
};

Writer StartWriter(const std::filesystem::path& target) {
    int ends[2];
    if (::pipe(ends) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        fileio::OutputFile file;
        if (file.Create(target, false) != fileio::OutputFile::Created::Ok || !file.WriteAt(0, "partial", 7))
            ::_exit(1);
        const std::string path = file.TemporaryPath().string();
        if (::write(ends[1], path.data(), path.size()) != static_cast<ssize_t>(path.size()))
            ::_exit(1);
        ::close(ends[1]);
        for (;;)
            ::pause();
    }
    ::close(ends[1]);
    std::string path;
    char buffer[512];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        path.append(buffer, static_cast<std::size_t>(n));
    ::close(ends[0]);
    return {pid, path};
}

void Kill(const Writer& writer) {
    ::kill(writer.pid, SIGKILL);
    ::waitpid(writer.pid, nullptr, 0);
}

std::size_t Entries(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

} // namespace

// An export or save killed while it writes leaves its temporary file beside the target; the next
// start removes it. What a writer that still runs (in another process or this one) is writing
// stays, and so does a file that only looks like a temporary file, or that took the place of one.
TEST_F(OutputFileTest, TemporariesOfKilledWritersGoAtTheNextStartAndNoOthers) {
    namespace fs = std::filesystem;
    const fs::path records = fileio::TemporaryRecordFolder();
    EXPECT_EQ(records, state_ / "Kestrow" / "Lorvex" / "unfinished");

    const Writer killed = StartWriter(dir_ / "killed.mp4");
    const Writer replaced = StartWriter(dir_ / "replaced.mp4");
    const Writer live = StartWriter(dir_ / "live.mp4");
    for (const Writer* writer : {&killed, &replaced, &live})
        ASSERT_TRUE(writer->pid > 0 && fs::exists(writer->temporary)) << writer->temporary;
    Kill(killed);
    Kill(replaced);
    // Another program's file now has that name.
    std::ofstream(dir_ / "other", std::ios::binary) << "someone else's";
    fs::rename(dir_ / "other", replaced.temporary);
    std::ofstream(dir_ / ".lookalike.mp4.0123456789ab", std::ios::binary) << "not ours";
    fileio::OutputFile mine;
    ASSERT_EQ(mine.Create(dir_ / "mine.mp4", false), fileio::OutputFile::Created::Ok);
    EXPECT_EQ(fs::status(records).permissions(), fs::perms::owner_all);
    EXPECT_EQ(Entries(records), 4u);

    EXPECT_EQ(fileio::RemoveAbandonedTemporaries(), 1u);
    EXPECT_FALSE(fs::exists(killed.temporary));
    EXPECT_EQ(Contents(replaced.temporary), "someone else's");
    EXPECT_TRUE(fs::exists(live.temporary));
    EXPECT_TRUE(fs::exists(mine.TemporaryPath()));
    EXPECT_TRUE(fs::exists(dir_ / ".lookalike.mp4.0123456789ab"));
    EXPECT_EQ(Entries(records), 2u) << "the records of the two killed writers are gone";

    Kill(live);
    mine.Discard();
    EXPECT_EQ(Entries(records), 1u);
    EXPECT_EQ(fileio::RemoveAbandonedTemporaries(), 1u);
    EXPECT_FALSE(fs::exists(live.temporary));
    EXPECT_EQ(Entries(records), 0u);
    EXPECT_EQ(Names(), (std::vector<std::string>{".lookalike.mp4.0123456789ab",
                                                 fs::path(replaced.temporary).filename().string()}));
}

// A writer killed after it made its temporary file and before its record leaves a file that no
// record names. In the folders the program is given and in those its records name (a running
// writer's here), such a file goes once nobody has written it for longer than a record's grace;
// a running writer's file, a recent one, other names, a link, a folder and what lies below the
// folder stay, and so does such a file in a folder nothing leads to.
TEST_F(OutputFileTest, UnrecordedTemporariesGoFromTheFoldersTheProgramKnows) {
    namespace fs = std::filesystem;
    const fs::path given = dir_ / "projects", recorded = dir_ / "exports", unknown = dir_ / "elsewhere";
    for (const fs::path& folder : {given, recorded, unknown, given / "below"})
        fs::create_directories(folder);
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(3);
    const auto place = [&](const fs::path& path, bool aged) {
        std::ofstream(path, std::ios::binary) << "";
        if (aged)
            fs::last_write_time(path, old);
        return path;
    };
    const fs::path unrecorded = place(given / ".film.lvjp.0123456789ab", true);
    const fs::path inRecordsFolder = place(recorded / ".clip.mp4.00000000beef", true);
    const std::vector<fs::path> kept = {
        place(given / ".film.lvjp.aaaaaaaaaaaa", false),
        place(given / ".film.lvjp.0123456789AB", true),
        place(given / ".film.lvjp.0123456789a", true),
        place(given / "film.lvjp.0123456789ab", true),
        place(given / "below" / ".film.lvjp.cccccccccccc", true),
        place(unknown / ".film.lvjp.dddddddddddd", true),
        place(dir_ / "outside", true),
    };
    fs::create_symlink(dir_ / "outside", given / ".link.lvjp.bbbbbbbbbbbb");
    fs::create_directory(given / ".folder.lvjp.eeeeeeeeeeee");
    const Writer live = StartWriter(recorded / "live.mp4");
    ASSERT_TRUE(live.pid > 0 && fs::exists(live.temporary));
    fs::last_write_time(live.temporary, old);

    EXPECT_EQ(fileio::RemoveAbandonedTemporaries({given, given}), 2u);
    EXPECT_FALSE(fs::exists(unrecorded));
    EXPECT_FALSE(fs::exists(inRecordsFolder));
    EXPECT_TRUE(fs::exists(live.temporary));
    for (const fs::path& path : kept)
        EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::is_symlink(given / ".link.lvjp.bbbbbbbbbbbb"));
    EXPECT_TRUE(fs::is_directory(given / ".folder.lvjp.eeeeeeeeeeee"));
    Kill(live);
}
