// One module file: the load protocol with its refusals, the information record, the records every
// message receives, the per-instance messages, unloading, and the GL error drains.

#include "TovikTestSupport.h"

#include "GlTest.h"
#include "PluginFile.h"

#include <glaro/gl/GlApi.h>
#include <glaro/gl/GlStateRecord.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace tovik::testing;
using oxel::project::AbstractPlugin;
using oxel::tovik::LoadLibraryError;
using oxel::tovik::PluginFile;
using Lines = std::vector<std::string>;

namespace {

bool IsLoaded(const fs::path& path) {
    // RTLD_NOLOAD gives a handle only when the file is already loaded and never loads it. The
    // handle counts as a reference, so it is closed again; otherwise this question would itself
    // keep the module in memory.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    ::dlclose(handle);
    return true;
}

// What loading the file threw; empty when it loaded.
std::string LoadFailure(const fs::path& path, std::string* reason = nullptr) {
    try {
        // The file lives only inside the try block, so a module that did load is unloaded again
        // before the function returns.
        PluginFile file(WidePath(path), nullptr);
    } catch (const LoadLibraryError& e) {
        // Only this kind of error carries a reason; for the other refusals `reason` is left as the
        // caller passed it.
        if (reason)
            *reason = e.Reason();
        return e.what();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// A copy of good.lvxm with one byte of its ELF header changed.
fs::path PatchedCopy(const ScratchFolder& folder, const std::string& name, std::size_t offset, char value) {
    const fs::path copy = folder.Add(FixtureId::good, name);
    // Opened for reading and writing together, because opening for output alone would empty the
    // file. The stream is closed on return, so the changed byte is on disk before the caller loads
    // the copy.
    std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file.put(value);
    return copy;
}

// A copy of good.lvxm that needs a library no system has: the name of one it needs, changed in
// place.
fs::path CopyNeedingAMissingLibrary(const ScratchFolder& folder) {
    const fs::path copy = folder.Add(FixtureId::good, "orphan.lvxm");
    std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
    // Reading through stream buffer iterators does not set the stream's end-of-file state, so the
    // seek and write below still work on the same stream.
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string needed = "libstdc++.so.6";
    // The NUL is part of the search, so only a string that ends there matches and not the start of
    // a longer name.
    const std::size_t at = bytes.find(needed + '\0');
    if (at == std::string::npos)
        return {};
    file.seekp(static_cast<std::streamoff>(at));
    // Both names have 14 characters. The length must stay the same: a longer name would overwrite
    // the string behind it, and a shorter one would leave old characters at its end.
    file.write("libmissing.so6", static_cast<std::streamsize>(needed.size()));
    return copy;
}

class LoadProtocol : public glaro::testing::GlTest {
protected:
    // Lists what the module was called with: "PluginInfo" for the request for its information, and
    // the message's number for each later call.
    Trace trace;
    ScratchFolder folder;
};

// The last message, "1", goes only to modules that answered message 0 with success: one refused by
// its information or at message 0 is unloaded without it. Answer 0 is not success, as loaded_0
// shows.
TEST_F(LoadProtocol, ARefusedModuleGivesItsTextGetsTheMessagesItEarnedAndIsUnloaded) {
    const struct {
        FixtureId id;
        std::string text;
        Lines calls;
    } cases[] = {
        {FixtureId::no_notify, "Missing API", {}},
        {FixtureId::no_info, "Missing API", {}},
        {FixtureId::type7, "Invalid plugin type", {"PluginInfo"}},
        {FixtureId::loaded_0, "PluginLoaded returned error 0", {"PluginInfo", "0"}},
        {FixtureId::loaded_m3, "PluginLoaded returned error -3", {"PluginInfo", "0"}},
        {FixtureId::query_2, "QueryProperties returned error 2", {"PluginInfo", "0", "2", "1"}},
        {FixtureId::setup_2, "RenderSetup returned error 2", {"PluginInfo", "0", "2", "8", "1"}},
        {FixtureId::throws, "QueryProperties raised an exception", {"PluginInfo", "0", "2", "1"}},
    };
    for (const auto& c : cases) {
        // The trace runs on from one case to the next, so it is emptied before each load.
        trace.Clear();
        const fs::path path = folder.Add(c.id);
        EXPECT_EQ(LoadFailure(path), c.text) << Spec(c.id).file;
        EXPECT_EQ(trace.Lines(), c.calls) << Spec(c.id).file;
        EXPECT_FALSE(IsLoaded(path)) << Spec(c.id).file;
    }
}

TEST_F(LoadProtocol, AnExceptionLeavingTheModuleRefusesItWithTheStepsName) {
    const struct {
        std::int32_t call;
        std::string text;
        Lines calls;
    } cases[] = {
        {kPluginInfoCall, "PluginInfo raised an exception", {"PluginInfo"}},
        {OxelPluginLoaded, "PluginLoaded raised an exception", {"PluginInfo", "0"}},
        {OxelRenderSetup, "RenderSetup raised an exception", {"PluginInfo", "0", "2", "8", "1"}},
    };
    // One file serves all the cases. That works only because each refusal really unloads it, which
    // the loop checks at its end.
    const fs::path path = folder.Add(FixtureId::good);
    for (const auto& c : cases) {
        trace.Clear();
        Hooks hooks(
            [&](std::int32_t call, OxelHost*, tagOxelAPI*, tagOxelPluginInfo*, std::int32_t*) -> bool {
                // An int is not caught by a handler for std::exception, so the host needs a
                // handler for anything at the module's border.
                if (call == c.call)
                    throw 42; // not even a standard exception
                return false;
            });
        EXPECT_EQ(LoadFailure(path), c.text);
        EXPECT_EQ(trace.Lines(), c.calls) << c.text;
        EXPECT_FALSE(IsLoaded(path));
    }
}

// The C maths library of the system: a real shared object that is no module.
fs::path SystemLibrary() {
    Dl_info info{};
    // <cmath> overloads cos, so the typed pointer is what picks the version for double.
    double (*cosine)(double) = &::cos;
    // dladdr answers 0 when no loaded object holds the address. The empty path then stops the test
    // at its assertion.
    if (::dladdr(reinterpret_cast<void*>(cosine), &info) == 0 || !info.dli_fname)
        return {};
    // Follows the symbolic links a system library is usually reached by, so that the real file is
    // copied.
    return fs::canonical(info.dli_fname);
}

TEST_F(LoadProtocol, SharedObjectsThatAreNoModulesAreRefusedAsMissingTheirEntryPoints) {
    const fs::path system = SystemLibrary();
    ASSERT_FALSE(system.empty());
    const fs::path copy = folder.Path() / "maths.lvxm";
    fs::copy_file(system, copy);
    // The system's loader accepts this file, so the refusal comes later, from the search for the
    // entry points, and its text differs from that of a file that cannot be loaded.
    EXPECT_EQ(LoadFailure(copy), "Missing API");
    EXPECT_FALSE(IsLoaded(copy));
}

TEST_F(LoadProtocol, FilesTheLoaderRefusesAndPathsItWouldSearchOrFollowFailAsLoadLibrary) {
    const fs::path good = folder.Add(FixtureId::good);
    const fs::path link = folder.Path() / "link.lvxm";
    fs::create_symlink(good, link);
    const fs::path truncated = folder.Add(FixtureId::good, "truncated.lvxm");
    fs::resize_file(truncated, 3000); // inside the code: the loader would die of a bus error
    const fs::path orphan = CopyNeedingAMissingLibrary(folder);
    ASSERT_FALSE(orphan.empty());
    // The patched copies change the ELF header: byte 4 is the file class, and byte 18 is the low
    // byte of the machine number on a little-endian file.
    const struct {
        fs::path path;
        std::string named; // what the reason names, when the loader's own text is kept
    } cases[] = {
        {folder.AddText("bad.lvxm", "this is not a module\n"), "bad.lvxm"},
        {PatchedCopy(folder, "class32.lvxm", 4, 1), "class32.lvxm"},               // ELFCLASS32
        {PatchedCopy(folder, "arm.lvxm", 18, static_cast<char>(183)), "arm.lvxm"}, // AArch64
        {orphan, "libmissing.so6"},
        {folder.Path() / "missing.lvxm", "missing.lvxm"},
        {truncated, "truncated.lvxm"},
        {link, ""},
        {fs::path("good.lvxm"), ""}, // relative: the loader would search for it
    };
    for (const auto& c : cases) {
        trace.Clear();
        std::string reason;
        EXPECT_EQ(LoadFailure(c.path, &reason), "LoadLibrary failed") << c.path;
        // A reason is required in every case, including the two that name nothing in particular.
        EXPECT_FALSE(reason.empty()) << c.path;
        // An empty `named` is found at position 0 of any text, so the link and the relative path
        // pass this line whatever their reason says.
        EXPECT_NE(reason.find(c.named), std::string::npos) << reason;
        // None of these files got as far as being asked for its information.
        EXPECT_TRUE(trace.Lines().empty()) << c.path;
    }
}

TEST_F(LoadProtocol, AGoodModuleIsReadyAndReallyUnloadsWithItsLastReference) {
    const fs::path path = folder.Add(FixtureId::good);
    auto file = std::make_shared<PluginFile>(WidePath(path), nullptr);
    // A video kind is asked for its pixel stage once it is set up, then whether it keeps one data per
    // render; this one offers no stage and keeps one data.
    EXPECT_EQ(trace.Lines(), (Lines{"PluginInfo", "0", "2", "8", "12", "14"}));
    EXPECT_FALSE(file->KeepsStatePerRender());
    // An empty answer to message 12 is no failure: the module loads and simply has no stage.
    EXPECT_EQ(file->Stage(), nullptr);
    EXPECT_TRUE(file->IsReady());
    EXPECT_EQ(file->Path(), WidePath(path));
    EXPECT_EQ(file->ID(), FixtureID(FixtureId::good));
    EXPECT_EQ(file->Type(), AbstractPlugin::TypeVideoEffect);
    EXPECT_EQ(file->Name(), L"Good");
    EXPECT_EQ(file->Author(), L"Lorvex tests");
    EXPECT_EQ(file->Copyright(), L"No rights reserved");
    EXPECT_EQ(file->CategoryPath(), L"Test");
    EXPECT_EQ(file->Version().major, 1u);
    EXPECT_EQ(file->Version().revision, 2u);
    EXPECT_EQ(file->RequiredFeatures(), 0);
    // Loading has ended with no group left open, so the next definition's place is the root again.
    EXPECT_EQ(file->CurrentUINode(), file->UI());
    EXPECT_TRUE(IsLoaded(path));

    // The module's lifetime is that of the last shared pointer, so dropping the first one must not
    // unload it.
    auto second = file;
    file.reset();
    EXPECT_TRUE(IsLoaded(path)) << "a holder is left";
    second.reset();
    // Message 1 is sent while the module is still loaded, and the library is closed after it.
    EXPECT_EQ(trace.Lines().back(), "1");
    EXPECT_FALSE(IsLoaded(path));
}

TEST_F(LoadProtocol, TheModuleTypeMapsToThePluginType) {
    const struct {
        FixtureId id;
        AbstractPlugin::PluginType type;
    } cases[] = {
        {FixtureId::good, AbstractPlugin::TypeVideoEffect},
        {FixtureId::type1, AbstractPlugin::TypeVideoTransition},
        {FixtureId::type2, AbstractPlugin::TypeAudioTransition},
        {FixtureId::type3, AbstractPlugin::TypeAudioEffect},
    };
    // Each file is a temporary that loads and unloads its module within one round.
    for (const auto& c : cases)
        EXPECT_EQ(PluginFile(WidePath(FixturePath(c.id)), nullptr).Type(), c.type) << Spec(c.id).file;
}

TEST_F(LoadProtocol, TextsAreReadUpToTheirNulOrOneUnitShortOfTheBuffer) {
    // Two characters outside ASCII come first, to show that the units are read as UTF-16. The loop
    // adds 97 letters, from 'c' on, which makes 99 characters.
    std::wstring expected = L"\u00E9\u20AC";
    for (std::size_t i = 2; i < 99; ++i)
        expected.push_back(static_cast<wchar_t>(L'a' + i % 26));
    // 99 units and the NUL fill the buffer of 100 exactly, so the text is complete.
    EXPECT_EQ(PluginFile(WidePath(FixturePath(FixtureId::name99)), nullptr).Name(), expected);
    // 100 units and no NUL: the host stops one short of the buffer's end.
    EXPECT_EQ(PluginFile(WidePath(FixturePath(FixtureId::name100)), nullptr).Name(), expected);

    // Every buffer takes its full capacity, NUL included.
    Hooks hooks([](std::int32_t call, OxelHost*, tagOxelAPI*, tagOxelPluginInfo* info, std::int32_t*) {
        if (call == kPluginInfoCall) {
            const std::pair<char16_t*, std::size_t> buffers[] = {
                {info->name, 100}, {info->categoryPath, 300}, {info->author, 100}, {info->copyright, 400}};
            for (const auto& [buffer, units] : buffers) {
                // Fills all units but the last and puts the NUL there: a buffer of 300 carries 299
                // characters, the most each of these texts can have.
                std::fill(buffer, buffer + units - 1, u'x');
                buffer[units - 1] = 0;
            }
        }
        return false;
    });
    PluginFile file(WidePath(FixturePath(FixtureId::good)), nullptr);
    EXPECT_EQ(file.Name(), std::wstring(99, L'x'));
    EXPECT_EQ(file.CategoryPath(), std::wstring(299, L'x'));
    EXPECT_EQ(file.Author(), std::wstring(99, L'x'));
    EXPECT_EQ(file.Copyright(), std::wstring(399, L'x'));
}

// --- GL errors around loading -----------------------------------------------------------------------

TEST_F(LoadProtocol, AGlErrorLeftByRenderSetupRefusesTheModuleButEarlierErrorsDoNot) {
    const fs::path path = folder.Add(FixtureId::setup_glerror);
    // 1282 is the decimal form of 0x0502, GL_INVALID_OPERATION. The module had accepted message 0,
    // so it still gets message 1 before it goes.
    EXPECT_EQ(LoadFailure(path), "RenderSetup caused an OpenGL error: 1282");
    EXPECT_EQ(trace.Lines(), (Lines{"PluginInfo", "0", "2", "8", "1"}));

    // Errors pending before message 8 belong to whoever left them.
    const auto& gl = glaro::testing::RealGl();
    // 0x1234 is no texture target, so the driver records GL_INVALID_ENUM. It is still pending when
    // the load starts, and the module must not be blamed for it.
    gl.BindTexture(0x1234, 0);
    gl.BindTexture(0x1234, 0);
    EXPECT_EQ(LoadFailure(FixturePath(FixtureId::good)), "");
    // The load has also read away the errors that were pending, so none is left afterwards.
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// --- the records of every call ----------------------------------------------------------------------

struct RecordedCall {
    std::int32_t call = 0;
    // Copied as raw bytes during the call: the test looks at padding too, and assigning the
    // structure would not be bound to copy that.
    std::array<unsigned char, sizeof(tagOxelAPI)> api{};
    std::array<unsigned char, sizeof(OxelHost)> host{};
};

template <typename T> T Field(const RecordedCall& c, std::size_t offset) {
    T value;
    // The byte array need not be aligned for T, so the value is copied out instead of being read
    // through a cast pointer. T must be a type that can be copied byte by byte.
    std::memcpy(&value, c.api.data() + offset, sizeof value);
    return value;
}

template <typename T> T HostField(const RecordedCall& c, std::size_t offset) {
    T value;
    std::memcpy(&value, c.host.data() + offset, sizeof value);
    return value;
}

// Clears the bytes of a field in the image, so that the rest can be checked for zero.
void Forget(RecordedCall& c, std::size_t offset, std::size_t size) {
    // Changes the image it is given, so the caller passes a copy and the recorded call stays
    // whole.
    std::memset(c.api.data() + offset, 0, size);
}

class MessageRecords : public ::testing::Test {
protected:
    Hooks hooks{
        [this](std::int32_t call, OxelHost* host, tagOxelAPI* api, tagOxelPluginInfo*, std::int32_t*) {
            RecordedCall recorded;
            recorded.call = call;
            // The image is taken before the hook changes the record, so the set-up's image still
            // shows the instance data as the host sent it: null.
            std::memcpy(recorded.api.data(), api, sizeof *api);
            std::memcpy(recorded.host.data(), host, sizeof *host);
            calls.push_back(recorded);
            // Leaves a pointer for the host to store, so that later messages about the instance
            // have something to carry.
            if (call == OxelSetupInstance)
                api->instanceData = &moduleInstanceData;
            return false;
        }};
    std::vector<RecordedCall> calls;
    int moduleInstanceData = 0;
};

TEST_F(MessageRecords, EveryByteAMessageDoesNotUseIsZero) {
    // Held by pointer so that the test can end the file's life itself and record the unloading
    // message with the others.
    auto file = std::make_unique<PluginFile>(WidePath(FixturePath(FixtureId::good)), nullptr);
    TestInstance instance;
    int document = 0, element = 0;
    unsigned char bytes[3] = {1, 2, 3};
    tagOxelRenderContext record{};
    file->SetupInstance(&instance);
    file->SerializeInstanceData(&instance, &document, &element);
    file->DeserializeInstanceData(&instance, bytes, 3);
    file->NotifyPropertyChanged(&instance, "radius");
    file->GetRenderGrowth(&instance, &record);
    file->Render(&instance, &record);
    file->NotifyInstanceRestored(&instance, {1, 0, 2, 0});
    file->ShutdownInstance(&instance);
    file.reset();

    std::vector<std::int32_t> order;
    for (const auto& c : calls)
        order.push_back(c.call);
    // The first six come from loading. Then the eight calls above follow in order: set-up is 3,
    // serialise 5, deserialise 6, property changed 7, growth 9, render 10, restored 11 and
    // shutdown 4. Unloading sends 1.
    ASSERT_EQ(order, (std::vector<std::int32_t>{-1, 0, 2, 8, 12, 14, 3, 5, 6, 7, 9, 10, 11, 4, 1}));

    const void* extensions = Field<void*>(calls[0], offsetof(tagOxelAPI, extensions));
    // Taken from message 2, the first one after the module was loaded; messages up to 0 have no
    // module data yet.
    const void* moduleData = Field<void*>(calls[2], offsetof(tagOxelAPI, pluginData));
    EXPECT_NE(extensions, nullptr);
    EXPECT_NE(moduleData, nullptr);
    // Each call is copied because the forgetting below writes zeros into the image.
    for (RecordedCall c : calls) {
        SCOPED_TRACE(c.call);
        // Numbers from 3 up concern one instance, except 8, 12 and 14, which the host sends while
        // loading, before there is any instance.
        const bool withInstance = c.call >= OxelSetupInstance && c.call != OxelRenderSetup &&
                                  c.call != OxelQueryPixelStage && c.call != OxelQueryRenderState;
        EXPECT_EQ(Field<void*>(c, offsetof(tagOxelAPI, extensions)), extensions);
        // The module makes its data in message 0, so the information request (-1) and message 0
        // itself carry null.
        EXPECT_EQ(Field<void*>(c, offsetof(tagOxelAPI, pluginData)), c.call <= 0 ? nullptr : moduleData);
        EXPECT_EQ(Field<void*>(c, offsetof(tagOxelAPI, instanceData)),
                  withInstance && c.call != OxelSetupInstance ? &moduleInstanceData : nullptr);
        // Only the serialise message can take instance bytes; in all the others this slot is null,
        // so the module must not keep the pointer for later.
        EXPECT_EQ(Field<void*>(c, offsetof(tagOxelAPI, writeInstanceData)) != nullptr,
                  c.call == OxelSerializeInstanceData);
        // From getHostName to the end the record consists of 8-byte pointers, so a step of 8
        // visits each slot once.
        for (std::size_t slot = offsetof(tagOxelAPI, getHostName); slot < sizeof(tagOxelAPI); slot += 8) {
            if (slot != offsetof(tagOxelAPI, writeInstanceData)) {
                EXPECT_NE(Field<void*>(c, slot), nullptr) << "slot " << slot;
            }
        }
        EXPECT_NE(HostField<void*>(c, offsetof(OxelHost, pluginFile)), nullptr);
        // The file was loaded without a manager.
        EXPECT_EQ(HostField<void*>(c, offsetof(OxelHost, manager)), nullptr);
        EXPECT_EQ(HostField<void*>(c, offsetof(OxelHost, instance)), withInstance ? &instance : nullptr);
        EXPECT_EQ(HostField<void*>(c, offsetof(OxelHost, document)),
                  c.call == OxelSerializeInstanceData ? static_cast<void*>(&document) : nullptr);
        EXPECT_EQ(HostField<void*>(c, offsetof(OxelHost, element)),
                  c.call == OxelSerializeInstanceData ? static_cast<void*>(&element) : nullptr);
        EXPECT_EQ(Field<void*>(c, offsetof(tagOxelAPI, notifyInfo)) != nullptr,
                  c.call == OxelPropertyChanged || c.call == OxelInstanceRestored);
        // For message 12 the host passes a record of its own, whose address the test cannot know.
        // Growth and render carry the very record the caller passed in.
        if (c.call == OxelQueryPixelStage)
            EXPECT_NE(Field<void*>(c, offsetof(tagOxelAPI, messageData)), nullptr);
        else
            EXPECT_EQ(Field<void*>(c, offsetof(tagOxelAPI, messageData)),
                      c.call == OxelGetRenderGrowth || c.call == OxelRender ? &record : nullptr);
        if (c.call == OxelDeserializeInstanceData) {
            EXPECT_EQ(Field<const void*>(c, offsetof(tagOxelAPI, serialData)), bytes);
            EXPECT_EQ(Field<std::int32_t>(c, offsetof(tagOxelAPI, serialSize)), 3);
        }

        // What is left once the fields a call may set are forgotten must be zero: the padding at
        // 41-47 and 60-63, the logging flag (off without a manager) and every field the call
        // does not use.
        Forget(c, 0, 24);  // extensions, pluginData, instanceData
        Forget(c, 24, 16); // notifyInfo, messageData: checked above
        Forget(c, 48, 12); // serialData, serialSize: checked above
        Forget(c, 0x40, sizeof(tagOxelAPI) - 0x40);
        // Twelve bytes are left to check: 40 to 47, which are the logging flag and its padding,
        // and 60 to 63.
        for (std::size_t i = 0; i < c.api.size(); ++i)
            EXPECT_EQ(c.api[i], 0) << "byte " << i;
    }
}

// --- per-instance messages ---------------------------------------------------------------------------

class InstanceMessages : public ::testing::Test {
protected:
    // Optional because the tests install a hook anew for each module and take it out before the
    // variables it refers to are gone.
    std::optional<Hooks> hooks;
    Trace trace;
};

// `lanes` threads at once, each rendering an instance of its own `frames` times, then shutting it down.
void RenderOnLanes(PluginFile& file, int lanes, int frames) {
    // Each lane has its own instance, so a lock for each instance alone would let the lanes
    // overlap. Only something held for the module as a whole can keep them apart.
    std::vector<std::thread> threads;
    for (int lane = 0; lane < lanes; ++lane)
        threads.emplace_back([&file, frames] {
            TestInstance instance;
            tagOxelRenderContext record{};
            for (int frame = 0; frame < frames; ++frame)
                file.Render(&instance, &record);
            file.ShutdownInstance(&instance);
        });
    // The lanes refer to the caller's file, so they must all have ended before this returns.
    for (std::thread& thread : threads)
        thread.join();
}

// A module's data and programs are shared by every thread that renders with it: render lanes send
// one module its renders one at a time, whatever its type, and a shutdown waits for a render.
TEST_F(InstanceMessages, NoTwoThreadsEverRunOneModuleAtOnce) {
    // One module each of the video effect, video transition and audio effect types, because the
    // rule must not depend on the type.
    const FixtureId modules[] = {FixtureId::good, FixtureId::type1, FixtureId::type3};
    for (const FixtureId id : modules) {
        SCOPED_TRACE(Spec(id).file);
        std::atomic<int> inside{0};
        std::atomic<int> most{0};
        hooks.emplace([&](std::int32_t call, OxelHost*, tagOxelAPI*, tagOxelPluginInfo*, std::int32_t*) {
            if (call == OxelRender || call == OxelShutdownInstance) {
                const int now = ++inside;
                int seen = most.load();
                // Raises the peak without a lock. If another thread got in first, the failed
                // exchange reloads `seen`: with now = 2 and a peak already at 3 the loop ends and
                // 3 stays.
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                // Stays inside for a while, so that a second thread let in by mistake would almost
                // surely be counted.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                --inside;
            }
            return false;
        });
        PluginFile file(WidePath(FixturePath(id)), nullptr);
        // Four lanes with five renders and one shutdown each make 24 calls, and the shutdowns
        // count towards the peak like the renders.
        RenderOnLanes(file, 4, 5);
        EXPECT_EQ(most.load(), 1);
        // Taken out while the counters still exist. The file goes after this, and its unloading
        // message then runs without the hook.
        hooks.reset();
    }
}

// The program's thread tells its own instances of a change while a render lane, holding the module,
// renders an instance of the lane's project copy: the messages about an instance alone go through
// at once, and only those.
TEST_F(InstanceMessages, MessagesAboutOneInstanceAloneDoNotWaitForAnotherInstancesRender) {
    const FixtureId modules[] = {FixtureId::good, FixtureId::type1, FixtureId::type3};
    for (const FixtureId id : modules) {
        SCOPED_TRACE(Spec(id).file);
        TestInstance laneInstance, programInstance;
        std::promise<void> rendering;
        // The lane's render stays inside the module until the test sets this, which makes the
        // overlap certain instead of a matter of timing.
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::mutex seenLock;
        std::vector<std::int32_t> seen;
        hooks.emplace([&](std::int32_t call, OxelHost* host, tagOxelAPI*, tagOxelPluginInfo*, std::int32_t*) {
            if (call == OxelRender && host->instance == &laneInstance) {
                // A promise can be set only once, so the lane may render its instance just once in
                // each round.
                rendering.set_value();
                released.wait();
            } else if (call >= OxelSetupInstance && host->instance == &programInstance) {
                const std::lock_guard<std::mutex> guard(seenLock);
                seen.push_back(call);
            }
            return false;
        });
        PluginFile file(WidePath(FixturePath(id)), nullptr);
        tagOxelRenderContext laneRecord{};
        std::thread lane([&] { file.Render(&laneInstance, &laneRecord); });
        // Nothing is sent before the render is known to be inside the module; otherwise the
        // messages could pass simply by being early.
        rendering.get_future().wait();

        unsigned char bytes[3] = {1, 2, 3};
        tagOxelRenderContext growth{};
        // Launched on a thread of its own, so that the wait below can time out. Calling from this
        // thread would hang the test if a message did wait.
        auto alone = std::async(std::launch::async, [&] {
            file.NotifyPropertyChanged(&programInstance, "radius");
            file.GetRenderGrowth(&programInstance, &growth);
            file.SerializeInstanceData(&programInstance, nullptr, nullptr);
            file.DeserializeInstanceData(&programInstance, bytes, 3);
            file.NotifyInstanceRestored(&programInstance, {1, 0, 0, 0});
        });
        // Only a guard against hanging the suite: the render is held until the messages are in.
        const bool through = alone.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        // An expectation, not an assertion: the test has to go on and release the render, or the
        // lane could never be joined.
        EXPECT_TRUE(through) << "a message about the program's instance waited for the lane's render";
        {
            const std::lock_guard<std::mutex> guard(seenLock);
            // Without this check the list would be compared while the messages were still
            // arriving.
            if (through) {
                EXPECT_EQ(seen, (std::vector<std::int32_t>{
                                    OxelPropertyChanged, OxelGetRenderGrowth, OxelSerializeInstanceData,
                                    OxelDeserializeInstanceData, OxelInstanceRestored}));
            }
        }

        // A set-up reaches what the module shares: it waits for the render.
        std::atomic<bool> setUp{false};
        std::thread setup([&] {
            file.SetupInstance(&programInstance);
            setUp = true;
        });
        // Gives the set-up time to get through if nothing holds it. The flag must still be false
        // afterwards.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(setUp.load()) << "a set-up ran beside another instance's render";
        // Ends the lane's render, which lets the waiting set-up into the module.
        release.set_value();
        lane.join();
        setup.join();
        alone.wait();
        EXPECT_TRUE(setUp.load());
        // The lane's render found the module free and the five messages did not need its lock, so
        // the set-up's wait is the only one counted.
        EXPECT_EQ(file.ModuleLockWaits(), 1u) << "the set-up's wait is counted, and only that one";
        hooks.reset();
    }
}

// Lanes render a module that keeps one data per render side by side: four renders are inside it at
// once, no two with one data, and every data made for them is freed with the file.
TEST_F(InstanceMessages, RendersOfAModuleKeepingDataPerRenderOverlapEachWithItsOwnData) {
    constexpr int kLanes = 4;
    std::mutex mutex;
    std::condition_variable changed;
    // Plain numbers, because the hook changes them under `mutex`; the wait inside the hook gives
    // the lock up so that the other lanes can come in.
    int inside = 0, most = 0, shared = 0;
    std::vector<void*> inUse;
    std::set<void*> used;
    hooks.emplace([&](std::int32_t call, OxelHost*, tagOxelAPI* api, tagOxelPluginInfo*, std::int32_t*) {
        if (call != OxelRender)
            return false;
        std::unique_lock<std::mutex> lock(mutex);
        // Looks whether a render now inside already has the same data, before adding this one.
        shared += std::count(inUse.begin(), inUse.end(), api->pluginData) > 0 ? 1 : 0;
        inUse.push_back(api->pluginData);
        used.insert(api->pluginData);
        most = std::max(most, ++inside);
        changed.notify_all();
        // Every render waits (a while at most, so that renders taken in turn still end) until all
        // lanes were inside at once.
        changed.wait_for(lock, std::chrono::seconds(2), [&] { return most == kLanes; });
        // Takes out one entry only, that of this render. Once the peak has reached four, later
        // renders no longer wait here, as the peak never goes down.
        inUse.erase(std::find(inUse.begin(), inUse.end(), api->pluginData));
        --inside;
        return false;
    });
    {
        PluginFile file(WidePath(FixturePath(FixtureId::per_render)), nullptr);
        EXPECT_TRUE(file.KeepsStatePerRender());
        // Four lanes with three frames each make twelve renders, which have to get by with four
        // data in turn.
        RenderOnLanes(file, kLanes, 3);
        EXPECT_EQ(most, kLanes);
        EXPECT_EQ(shared, 0) << "two renders at once had one data";
        EXPECT_EQ(used.size(), std::size_t(kLanes)) << "a data made for each render at once, and no more";
        EXPECT_EQ(file.ModuleLockWaits(), 0u);
    }
    hooks.reset();
    // Read after the file's scope has closed, so that the messages freeing the data are in the
    // trace.
    const Lines lines = trace.Lines();
    // Lines are compared whole, so "10", a render, does not count as a "0" or a "1". Each data is
    // made by message 0, built by 8 and freed by 1; the one made while loading is among the four.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "0"), kLanes);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "8"), kLanes);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "1"), kLanes)
        << "a data made for a render was not freed";
}

// While a lane renders such a module, the program's thread sets an instance up, renders it inline
// (inside the lane's render too: a layer render may lead back into the module) and shuts it down,
// never waiting; only the messages that make, build, free and render a data carry one.
TEST_F(InstanceMessages, NothingAboutAnotherInstanceWaitsForARenderOfAModuleKeepingDataPerRender) {
    TestInstance laneInstance, programInstance, innerInstance;
    std::promise<void> rendering;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::mutex seenLock;
    std::map<const void*, void*> renderData;
    std::vector<std::pair<std::int32_t, void*>> programCalls;
    // Set after loading. The hook follows it only for a render, and no render is sent before then.
    PluginFile* file = nullptr;
    hooks.emplace([&](std::int32_t call, OxelHost* host, tagOxelAPI* api, tagOxelPluginInfo*, std::int32_t*) {
        {
            // Held in a block of its own: the nested render below runs this hook again on the same
            // thread, and a std::mutex cannot be locked twice by one thread.
            const std::lock_guard<std::mutex> guard(seenLock);
            if (call == OxelRender)
                renderData[host->instance] = api->pluginData;
            if (host->instance == &programInstance)
                programCalls.emplace_back(call, api->pluginData);
        }
        if (call == OxelRender && host->instance == &laneInstance) {
            tagOxelRenderContext inner{};
            // Sent from inside the lane's render on the same thread, so the outer data is in use
            // and the host has to find another one.
            file->Render(&innerInstance, &inner);
            // Set only after the inner render has returned, so its data is free again by the time
            // the program's render starts.
            rendering.set_value();
            released.wait();
        }
        return false;
    });
    PluginFile loaded(WidePath(FixturePath(FixtureId::per_render)), nullptr);
    file = &loaded;
    tagOxelRenderContext laneRecord{};
    std::thread lane([&] { loaded.Render(&laneInstance, &laneRecord); });
    rendering.get_future().wait();

    // Runs on its own thread so that a call that waits shows up as a timeout instead of blocking
    // the test.
    auto program = std::async(std::launch::async, [&] {
        tagOxelRenderContext record{};
        loaded.SetupInstance(&programInstance);
        loaded.Render(&programInstance, &record);
        loaded.ShutdownInstance(&programInstance);
    });
    // Only a guard against hanging the suite: the lane's render is held until the program is through.
    const bool through = program.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    EXPECT_TRUE(through) << "the program's thread waited for the lane's render";
    // Read while the lane's render is still held: neither the nested render nor the program's
    // three messages had to wait for the module.
    EXPECT_EQ(loaded.ModuleLockWaits(), 0u);
    release.set_value();
    lane.join();
    program.wait();
    hooks.reset();

    const std::lock_guard<std::mutex> guard(seenLock);
    ASSERT_EQ(renderData.size(), 3u);
    // The inner render was over when the program's began: those two may share a data.
    void* const laneData = renderData[&laneInstance];
    // A render must carry data; the comparisons below would mean little against a null.
    EXPECT_NE(laneData, nullptr);
    EXPECT_NE(renderData[&innerInstance], laneData) << "the render inside took the outer one's data";
    EXPECT_NE(renderData[&programInstance], laneData) << "the program's render took the lane's data";
    // The set-up and the shutdown carry no module data at all, since no one data of such a module
    // belongs to an instance.
    EXPECT_EQ(programCalls,
              (std::vector<std::pair<std::int32_t, void*>>{{OxelSetupInstance, nullptr},
                                                           {OxelRender, renderData[&programInstance]},
                                                           {OxelShutdownInstance, nullptr}}));
}

// Every kind of message about one instance from four threads at once, among them shut-downs, after
// which the instance's lock is made anew: never two inside the module about that instance.
TEST_F(InstanceMessages, NoTwoMessagesAboutOneInstanceEverOverlap) {
    // One instance for all the threads, the opposite of the lanes above: here the messages compete
    // for the instance as well as for the module.
    TestInstance instance;
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::atomic<int> calls{0};
    hooks.emplace([&](std::int32_t call, OxelHost* host, tagOxelAPI*, tagOxelPluginInfo*, std::int32_t*) {
        // Leaves out loading and unloading, which come below the set-up's number or belong to no
        // instance.
        if (call < OxelSetupInstance || host->instance != &instance)
            return false;
        const int now = ++inside;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        ++calls;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        --inside;
        return false;
    });
    PluginFile file(WidePath(FixturePath(FixtureId::good)), nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            tagOxelRenderContext record{};
            for (int round = 0; round < 25; ++round) {
                // Shifted by the thread's number: in round 0 the four threads send kinds 0, 1, 2
                // and 3, so different messages meet each other.
                switch ((round + t) % 6) {
                case 0:
                    file.NotifyPropertyChanged(&instance, "radius");
                    break;
                case 1:
                    file.GetRenderGrowth(&instance, &record);
                    break;
                case 2:
                    file.SerializeInstanceData(&instance, nullptr, nullptr);
                    break;
                case 3:
                    file.Render(&instance, &record);
                    break;
                case 4:
                    file.ShutdownInstance(&instance);
                    break;
                default:
                    file.SetupInstance(&instance);
                    break;
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Four threads with 25 rounds each, one message a round: none was dropped or sent twice.
    EXPECT_EQ(calls.load(), 100);
    EXPECT_EQ(most.load(), 1);
    hooks.reset();
}

TEST_F(InstanceMessages, SetupStoresWhatTheModuleLeftAndShutdownClearsIt) {
    int data = 0;
    // The hook reads this variable at the time of the call, so the test can change what the next
    // set-up leaves behind.
    void* leave = &data;
    hooks.emplace([&](std::int32_t call, OxelHost*, tagOxelAPI* api, tagOxelPluginInfo*, std::int32_t*) {
        if (call == OxelSetupInstance)
            api->instanceData = leave;
        return false;
    });
    PluginFile file(WidePath(FixturePath(FixtureId::good)), nullptr);
    TestInstance instance;
    file.SetupInstance(&instance);
    EXPECT_EQ(instance.InstanceData(), &data);
    leave = nullptr;
    file.SetupInstance(&instance);
    // A second set-up replaces the stored pointer even when the module leaves null.
    EXPECT_EQ(instance.InstanceData(), nullptr);
    // Puts a pointer back, so that the null after the shutdown is the shutdown's doing.
    instance.SetInstanceData(&data);
    file.ShutdownInstance(&instance);
    EXPECT_EQ(instance.InstanceData(), nullptr);
}

TEST_F(InstanceMessages, NoticesCarryTheKeyOrTheStoredVersionAndItsNumber) {
    std::vector<tagOxelNotifyInfo> notices;
    std::vector<std::array<std::uint32_t, 4>> versions;
    hooks.emplace([&](std::int32_t call, OxelHost*, tagOxelAPI* api, tagOxelPluginInfo*, std::int32_t*) {
        if (call == OxelPropertyChanged || call == OxelInstanceRestored) {
            notices.push_back(*api->notifyInfo);
            // An empty entry is added for each notice, so that both lists share one index even
            // where a notice has no version.
            versions.push_back({});
            // The version is copied during the call, because the record holds only a pointer to
            // it. Sixteen bytes are its four 32-bit parts.
            if (api->notifyInfo->version)
                std::memcpy(versions.back().data(), api->notifyInfo->version, 16);
        }
        return false;
    });
    PluginFile file(WidePath(FixturePath(FixtureId::good)), nullptr);
    TestInstance instance;
    file.NotifyPropertyChanged(&instance, "radius");
    file.NotifyInstanceRestored(&instance, {1, 0, 2, 0});
    file.NotifyInstanceRestored(&instance, {4000000000u, 1, 2, 3});
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_STREQ(notices[0].key, "radius");
    EXPECT_EQ(notices[0].version, nullptr);
    EXPECT_EQ(notices[0].versionNumber, 0);
    EXPECT_EQ(notices[1].key, nullptr);
    EXPECT_EQ(versions[1], (std::array<std::uint32_t, 4>{1, 0, 2, 0}));
    // The parts 1, 0, 2 and 0 are written one after another as "1020", so the zeros count as
    // digits.
    EXPECT_EQ(notices[1].versionNumber, 1020);
    // The four parts still reach the module whole; only the single number falls back to zero.
    EXPECT_EQ(notices[2].versionNumber, 0) << "the digits do not fit in 32 bits";
    // Message 7 reaches modules that do not declare change notices too; they answer 2.
    EXPECT_EQ(trace.Lines()[6], "7");
}

TEST_F(InstanceMessages, TheVersionNumberIsTheDigitsReadAsOneNumberOrZero) {
    // The parts are joined without padding, so 12, 34, 5, 6 gives 123456. 2147483647 is the
    // largest signed 32-bit number; one more gives 0, the same answer as version 0.0.0.0.
    const struct {
        AbstractPlugin::VersionInfo version;
        std::int32_t number;
    } cases[] = {
        {{1, 0, 2, 0}, 1020},     {{0, 0, 0, 0}, 0},
        {{12, 34, 5, 6}, 123456}, {{2, 147, 483, 647}, 2147483647},
        {{2, 147, 483, 648}, 0},  {{99999, 99999, 0, 0}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PluginFile::VersionNumber(c.version), c.number);
}

TEST_F(InstanceMessages, ExceptionsAndFailuresOfLaterMessagesCountAsDone) {
    hooks.emplace(
        [](std::int32_t call, OxelHost*, tagOxelAPI*, tagOxelPluginInfo*, std::int32_t* result) -> bool {
            if (call == OxelRender)
                throw std::runtime_error("render failed inside the module");
            // Not a standard exception either, so the handling of later messages must also catch
            // anything.
            if (call == OxelSetupInstance)
                throw 5;
            // This module answers with a failure instead of throwing, and the caller is to see the
            // same 0 in both cases.
            if (call == OxelGetRenderGrowth) {
                *result = OxelNotifyFailed;
                return true;
            }
            return false;
        });
    PluginFile file(WidePath(FixturePath(FixtureId::good)), nullptr);
    TestInstance instance;
    int data = 0;
    // Set before the set-up that throws, to show that the old pointer is still there afterwards.
    instance.SetInstanceData(&data);
    tagOxelRenderContext record{};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(file.Render(&instance, &record), 0);
    EXPECT_EQ(file.GetRenderGrowth(&instance, &record), 0);
    file.SetupInstance(&instance);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "logging is off without a manager";
    EXPECT_EQ(instance.InstanceData(), &data) << "the call counts as done";
}

// --- GL error drains -------------------------------------------------------------------------------

class GlAroundModuleCalls : public glaro::testing::GlTest {
protected:
    // Static, because the GL table takes a plain function pointer, which cannot carry an object.
    // Each test must therefore set both values before it uses them.
    static inline int reads = 0;
    static inline GLenum reported = GL_NO_ERROR;
    static GLenum CountingGetError() {
        ++reads;
        return reported;
    }
};

TEST_F(GlAroundModuleCalls, AfterARenderTheDrainStopsAtNoErrorALostContextOrSixtyFourReads) {
    // Loaded before the table is patched, so the error reads of loading are not counted.
    PluginFile file(WidePath(FixturePath(FixtureId::good)), nullptr);
    TestInstance instance;
    tagOxelRenderContext record{};
    const struct {
        GLenum reported;
        int reads;
    } cases[] = {{GL_NO_ERROR, 1}, {0x0507 /* GL_CONTEXT_LOST */, 1}, {GL_INVALID_OPERATION, 64}};
    for (const auto& c : cases) {
        // Patched anew in each round; the patch ends with the round, before the next one sets its
        // own.
        glaro::testing::GlApiPatch patch;
        patch.Table().GetError = &CountingGetError;
        reads = 0;
        reported = c.reported;
        // An error that never goes away would make a drain without a limit run for ever, hence the
        // 64 reads. A lost context ends it at once, since its error can repeat too.
        file.Render(&instance, &record);
        EXPECT_EQ(reads, c.reads) << c.reported;
        reads = 0;
        file.GetRenderGrowth(&instance, &record);
        EXPECT_EQ(reads, c.reads) << c.reported;
    }
}

TEST_F(GlAroundModuleCalls, AVideoModuleDrawsFromClientMemoryWithNoArrayBufferBound) {
    // Neither zero nor a buffer's name, so the test cannot pass if the hook never ran.
    GLint bound = -1;
    Hooks hooks([&](std::int32_t call, OxelHost*, tagOxelAPI*, tagOxelPluginInfo*, std::int32_t*) {
        if (call == OxelRender)
            glaro::testing::RealGl().GetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
        return false;
    });
    PluginFile file(WidePath(FixturePath(FixtureId::good)), nullptr);
    TestInstance instance;
    tagOxelRenderContext record{};
    const auto& gl = glaro::testing::RealGl();
    GLuint buffer = 0;
    gl.GenBuffers(1, &buffer);
    // With a buffer bound here, GL takes the vertex pointers a module passes as offsets into that
    // buffer, not as addresses in memory. The host must unbind it before the render.
    gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
    file.Render(&instance, &record);
    EXPECT_EQ(bound, 0);
    gl.DeleteBuffers(1, &buffer);
}

// The module's own GL calls go round the engine's state record: after the render the record reads
// back what the module left.
TEST_F(GlAroundModuleCalls, AfterARenderTheEngineReadsBackTheStateTheModuleLeft) {
    Hooks hooks([](std::int32_t call, OxelHost*, tagOxelAPI*, tagOxelPluginInfo*, std::int32_t*) {
        if (call == OxelRender)
            glEnable(GL_BLEND);
        return false;
    });
    PluginFile file(WidePath(FixturePath(FixtureId::good)), nullptr);
    TestInstance instance;
    tagOxelRenderContext record{};
    // Goes through the engine's table, so the record knows the state as off before the module
    // changes it.
    kcore::gl::Gl().Disable(GL_BLEND);
    ASSERT_FALSE(kcore::gl::GlStateRecord::IsEnabled(GL_BLEND));
    file.Render(&instance, &record);
    // The record can say so only if it was read back from GL after the render, as the module's
    // glEnable did not pass through the engine.
    EXPECT_TRUE(kcore::gl::GlStateRecord::IsEnabled(GL_BLEND));
    // Puts the state back, so that blending does not stay on for the tests that follow.
    kcore::gl::Gl().Disable(GL_BLEND);
}

TEST_F(GlAroundModuleCalls, WithoutACurrentContextNoGlIsTouched) {
    PluginFile file(WidePath(FixturePath(FixtureId::good)), nullptr);
    TestInstance instance;
    tagOxelRenderContext record{};
    glaro::testing::GlApiPatch patch;
    patch.Table().GetError = &CountingGetError;
    // An error that stays pending: if the drain ran at all, it would read 64 times and not just
    // once.
    reported = GL_INVALID_OPERATION;
    reads = 0;
    // A GL context is current for one thread only, so the new thread has none.
    std::thread([&] { file.Render(&instance, &record); }).join();
    EXPECT_EQ(reads, 0);
}

// --- pixel stages -------------------------------------------------------------------------------

const char* const kColourStage =
    "uniform float STAGE_gain;\nvec4 STAGE_Apply(vec4 c) { return c * STAGE_gain; }\n";

// What a module offers in message 12, as a test's hook fills the record.
struct StageOffer {
    const char* name;
    std::int32_t answer;
    std::int32_t kind;
    std::vector<const char*> texts;
    std::int32_t count; // variantCount as written, -1 for the texts' number
    // Whether file.Stage() is expected to be there after loading.
    bool offered;
};

TEST(PixelStages, OnlyAStageOfferedWholeIsTaken) {
    // Has the function the host looks for, so it is the sampler alone that makes it unfit.
    const char* const sampler = "uniform sampler2D STAGE_map;\nvec4 STAGE_Apply(vec4 c) { return c; }\n";
    const char* const unnamed = "vec4 Apply(vec4 c) { return c; }\n";
    // Each of the nine texts is good in itself; it is their number that is refused.
    const std::vector<const char*> nine(9, kColourStage);
    const StageOffer offers[] = {
        {"two variants", OxelNotifySuccess, OxelStageColour, {kColourStage, kColourStage}, -1, true},
        {"a mix", OxelNotifySuccess, OxelStageMix, {kColourStage}, -1, true},
        {"success, record left empty", OxelNotifySuccess, 0, {}, 0, false},
        {"not handled", OxelNotifyNotHandled, OxelStageColour, {kColourStage}, -1, false},
        {"failed", OxelNotifyFailed, OxelStageColour, {kColourStage}, -1, false},
        {"a sampler", OxelNotifySuccess, OxelStageColour, {kColourStage, sampler}, -1, false},
        {"no STAGE_Apply", OxelNotifySuccess, OxelStageColour, {unnamed}, -1, false},
        {"a null text", OxelNotifySuccess, OxelStageColour, {nullptr}, -1, false},
        {"nine variants", OxelNotifySuccess, OxelStageColour, nine, -1, false},
        {"an unknown kind", OxelNotifySuccess, 3, {kColourStage}, -1, false},
        {"more texts counted than given", OxelNotifySuccess, OxelStageColour, {kColourStage}, 2, false},
    };
    for (const StageOffer& offer : offers) {
        SCOPED_TRACE(offer.name);
        // A null entry after the given texts, so that a count past them reads no further.
        std::vector<const char*> texts = offer.texts;
        texts.push_back(nullptr);
        Hooks hooks(
            [&](std::int32_t call, OxelHost*, tagOxelAPI* api, tagOxelPluginInfo*, std::int32_t* result) {
                if (call != OxelQueryPixelStage)
                    return false;
                auto* record = static_cast<tagOxelPixelStage*>(api->messageData);
                // The case of the empty record leaves the host's record exactly as it came, while
                // the answer is still a success.
                if (!offer.texts.empty() || offer.count > 0) {
                    record->kind = offer.kind;
                    // For a count of -1 the original list is measured, not `texts`, which has the
                    // extra null at its end. The case that counts 2 makes the host meet that null
                    // as its second variant.
                    record->variantCount = offer.count < 0 ? std::int32_t(offer.texts.size()) : offer.count;
                    record->variants = texts.data();
                }
                *result = offer.answer;
                return true;
            });
        // Loads in every case: a stage that is refused costs the module only the stage, not its
        // place.
        PluginFile file(WidePath(FixturePath(FixtureId::good)), nullptr);
        const oxel::project::PixelStage* stage = file.Stage();
        ASSERT_EQ(stage != nullptr, offer.offered);
        if (!stage)
            continue;
        EXPECT_EQ(stage->kind, offer.kind);
        // The variants are taken all or none; one bad text among two, as in the sampler's case,
        // leaves no stage at all.
        ASSERT_EQ(stage->variants.size(), offer.texts.size());
        EXPECT_EQ(stage->variants[0], kColourStage);
    }
}

TEST(PixelStages, ATransitionIsAskedAndAnAudioModuleIsNot) {
    const struct {
        FixtureId id;
        bool asked;
    } cases[] = {{FixtureId::good, true}, {FixtureId::type1, true}, {FixtureId::type3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Spec(c.id).file);
        // Made anew for each module, so that the trace holds this module's calls only.
        Trace trace;
        PluginFile file(WidePath(FixturePath(c.id)), nullptr);
        const Lines lines = trace.Lines();
        EXPECT_EQ(std::find(lines.begin(), lines.end(), "12") != lines.end(), c.asked);
    }
}

// The values a module sets for one render, and what the host makes of its answers.
TEST(PixelStages, AModulesValuesReachTheHostAndOnlySuccessLetsTheStageStandIn) {
    struct Values {
        const char* name;
        std::int32_t answer;
        // Two variants are offered below, so 0 and 1 can be chosen, while 2 and -1 lie just
        // outside.
        std::int32_t variant;
        bool given;
        // What the module writes into the record's flags; a module built before them writes none.
        std::int32_t flags = 0;
    };
    const Values cases[] = {
        {"success", OxelNotifySuccess, 1, true},
        {"success, the cube kept", OxelNotifySuccess, 0, true, OxelStageKeepsCube},
        {"success, a flag the host does not know", OxelNotifySuccess, 0, true, 2},
        {"a full pass asked for", OxelNotifyFullPass, 0, false},
        {"failed", OxelNotifyFailed, 0, false},
        {"a variant not offered", OxelNotifySuccess, 2, false},
        {"a negative variant", OxelNotifySuccess, -1, false},
    };
    // Kept outside the loop, so that the texts are there for each round's load.
    const char* texts[] = {kColourStage, kColourStage};
    for (const Values& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int32_t> refusals;
        void* seenRender = nullptr;
        std::int32_t flagsFound = -1;
        Hooks hooks(
            [&](std::int32_t call, OxelHost*, tagOxelAPI* api, tagOxelPluginInfo*, std::int32_t* result) {
                if (call == OxelQueryPixelStage) {
                    auto* record = static_cast<tagOxelPixelStage*>(api->messageData);
                    record->kind = OxelStageColour;
                    record->variantCount = 2;
                    record->variants = texts;
                } else if (call == OxelStageValues) {
                    auto* values = static_cast<tagOxelStageValues*>(api->messageData);
                    // The values record points to the render's own record, so the module can read
                    // the frame it is choosing values for.
                    seenRender = values->render;
                    flagsFound = values->flags;
                    // Added to what was there, after the found flags were noted, so that flags the
                    // host had left behind would show in the check below.
                    values->flags |= c.flags;
                    const float gain[3] = {0.5f, 0.25f, 2.0f};
                    const std::int32_t mode = 3;
                    values->setUniform(values, "STAGE_gain", OxelUniformVec3, gain);
                    values->setUniform(values, "STAGE_mode", OxelUniformInt, &mode);
                    // Four calls to be refused: a name without the prefix, the prefix with nothing
                    // after it, a type the host does not know, and a null value.
                    refusals.push_back(values->setUniform(values, "gain", OxelUniformFloat, gain));
                    refusals.push_back(values->setUniform(values, "STAGE_", OxelUniformFloat, gain));
                    refusals.push_back(values->setUniform(values, "STAGE_gain", 6, gain));
                    refusals.push_back(values->setUniform(values, "STAGE_gain", OxelUniformFloat, nullptr));
                    values->variant = c.variant;
                } else {
                    return false;
                }
                *result = call == OxelStageValues ? c.answer : OxelNotifySuccess;
                return true;
            });
        PluginFile file(WidePath(FixturePath(FixtureId::good)), nullptr);
        ASSERT_NE(file.Stage(), nullptr);
        TestInstance instance;
        tagOxelRenderContext record{};
        oxel::project::StageValues values;
        // A number no case expects, so a variant of 0 or 1 found later must have been written by
        // the call.
        values.variant = 7;
        EXPECT_EQ(file.StageValues(&instance, &record, values), c.given);
        EXPECT_EQ(seenRender, &record);
        EXPECT_EQ(flagsFound, 0) << "the host clears the flags";
        EXPECT_EQ(refusals, std::vector<std::int32_t>(4, OxelErrorKeyRefused));
        if (!c.given) {
            // The module set its two uniforms before it answered, so the host has to hold them
            // back until the answer and the variant have been judged.
            EXPECT_TRUE(values.uniforms.empty());
            continue;
        }
        EXPECT_EQ(values.variant, c.variant);
        // A flag the host does not know is ignored: the stage is still used and the cube is not
        // reported as kept.
        EXPECT_EQ(values.keepsCube, (c.flags & OxelStageKeepsCube) != 0);
        // Only the two accepted values are in the list. The refused calls that named STAGE_gain
        // again neither added an entry nor changed the first one.
        ASSERT_EQ(values.uniforms.size(), 2u);
        EXPECT_EQ(values.uniforms[0].name, "STAGE_gain");
        EXPECT_EQ(values.uniforms[0].type, OxelUniformVec3);
        EXPECT_EQ(values.uniforms[0].floats[2], 2.0f);
        EXPECT_EQ(values.uniforms[1].type, OxelUniformInt);
        EXPECT_EQ(values.uniforms[1].integer, 3);
    }
}

TEST(PixelStages, AModuleWithoutAStageIsNeverAskedForValues) {
    Trace trace;
    PluginFile file(WidePath(FixturePath(FixtureId::good)), nullptr);
    TestInstance instance;
    tagOxelRenderContext record{};
    oxel::project::StageValues values;
    // The host answers by itself: message 13, which asks for the values, must not appear in the
    // trace.
    EXPECT_FALSE(file.StageValues(&instance, &record, values));
    const Lines lines = trace.Lines();
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "13"), lines.end());
}

} // namespace

// C linkage, so that the name matches the function compiled as C; C++ would otherwise look for a
// name that includes the parameter types.
extern "C" void OxelLayoutSeenFromC(std::size_t out[6]);

namespace {

TEST(ModuleInterface, CSeesTheRecordsAsTheHostDoes) {
    std::size_t fromC[6] = {};
    OxelLayoutSeenFromC(fromC);
    // The order must be the one in which the C function fills its array, because the two are
    // compared by index alone.
    const std::size_t fromHost[6] = {
        sizeof(tagOxelAPI),           offsetof(tagOxelAPI, releaseTexture),
        sizeof(tagOxelRenderContext), offsetof(tagOxelRenderContext, instanceID),
        sizeof(tagOxelAudioContext),  offsetof(tagOxelAudioContext, samplePosition)};
    // A size or offset that differs means a field before it takes another width or alignment in C,
    // and modules written in C would then read the host's records at the wrong places.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(fromC[i], fromHost[i]) << i;
}

} // namespace
