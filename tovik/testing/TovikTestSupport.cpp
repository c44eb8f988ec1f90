/*
 * Gives tests folders of copied fixture modules, a manager over such a folder, and ways to watch
 * and steer the calls between modules and host. Two environment variables carry settings to the
 * fixtures: one holds the path of the trace file, the other the address of a hook record. Calls to
 * the host services land in lambdas without captures, which find the test's RecordingServices
 * through one file-level pointer, record the call and then return the answer set for that entry. A
 * RecordingServices object must therefore be alive whenever a service is called.
 */
#include "TovikTestSupport.h"

#include "GlTestContext.h"

#include <core/Renderer.h>
#include <project/Project.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace tovik::testing {

namespace {

RecordingServices* activeServices = nullptr;

RecordingServices& Active() {
    if (!activeServices)
        throw std::logic_error("no recording services installed");
    return *activeServices;
}

void Record(int entry, oxel::project::AbstractPluginInstance* instance, const char* key, int value = 0,
            const oxel::project::ProjectPtr* project = nullptr, const kcore::KtID* layer = nullptr,
            int time = 0) {
    RecordingServices& services = Active();
    RecordingServices::Call call;
    call.entry = entry;
    call.instance = instance;
    call.key = key ? key : "";
    call.value = value;
    // Project and layer are copied out of the caller's pointers, so a test can inspect them after
    // the call; a null pointer leaves the default value.
    call.project = project ? *project : nullptr;
    call.layer = layer ? *layer : kcore::KtID();
    call.time = time;
    services.calls.push_back(std::move(call));
    // The call is stored before the throw, so a test still finds it in calls. The lambdas run
    // Record first, so a throwing entry writes no output and runs no fill function.
    if (services.throwDomainError[entry])
        throw std::domain_error("no instance data set");
}

} // namespace

fs::path FixturePath(FixtureId id) {
    return fs::path(TOVIK_FIXTURE_DIR) / (std::string(Spec(id).file) + ".lvxm");
}

std::wstring WidePath(const fs::path& path) {
    return path.wstring();
}

kcore::KtID FixtureID(FixtureId id) {
    const OxelGUID guid = FixtureGuid(Spec(id));
    kcore::KtID result;
    result.Data1 = guid.data1;
    result.Data2 = guid.data2;
    result.Data3 = guid.data3;
    for (int i = 0; i < 8; ++i)
        result.Data4[i] = guid.data4[i];
    return result;
}

ScratchFolder::ScratchFolder() {
    static std::atomic<int> counter{0};
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id separates test programs running at once and the counter separates folders
    // within one program: process 812 in test Loads might get "tovik-812-Loads-0", then
    // "tovik-812-Loads-1". Outside a running test current_test_info is null and "global" stands
    // in.
    path_ = fs::temp_directory_path() /
            ("tovik-" + std::to_string(::getpid()) + "-" +
             (test ? std::string(test->name()) : std::string("global")) + "-" + std::to_string(counter++));
    // An earlier process with the same id may have left this folder behind; removing it first
    // makes the new one start empty.
    fs::remove_all(path_);
    fs::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
    std::error_code error;
    // The overload with an error code does not throw on a file system failure, which in a
    // destructor would end the program.
    fs::remove_all(path_, error);
}

fs::path ScratchFolder::Add(FixtureId id, const fs::path& relative) const {
    const fs::path target = path_ / (relative.empty() ? FixturePath(id).filename() : relative);
    fs::create_directories(target.parent_path());
    fs::copy_file(FixturePath(id), target, fs::copy_options::overwrite_existing);
    return target;
}

fs::path ScratchFolder::AddText(const fs::path& relative, const std::string& text) const {
    const fs::path target = path_ / relative;
    fs::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary) << text;
    return target;
}

// Relies on folder_ being declared before file_, so that the folder exists when the path is built.
// The file is not created here; until something writes it, Lines returns an empty list.
Trace::Trace() : file_(folder_.Path() / "trace.txt") {
    ::setenv(kFixtureTraceVariable, file_.c_str(), 1);
}

Trace::~Trace() {
    ::unsetenv(kFixtureTraceVariable);
}

std::vector<std::string> Trace::Lines() const {
    std::vector<std::string> lines;
    std::ifstream in(file_);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void Trace::Clear() const {
    std::ofstream(file_, std::ios::trunc);
}

Hooks::Hooks(Hook hook) : hook_(std::move(hook)) {
    // Copied into a string before the variable is overwritten, because the pointer from getenv may
    // not survive setenv. Nested Hooks must end in reverse order of creation for the right address
    // to come back.
    if (const char* previous = std::getenv(kFixtureHooksVariable))
        previous_ = previous;
    record_.onCall = &Hooks::Call;
    record_.context = this;
    char address[32];
    // The record travels as hexadecimal text, so one at 0x7f10 becomes "7f10". The address works
    // only inside this process and while this object lives.
    std::snprintf(address, sizeof address, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&record_)));
    ::setenv(kFixtureHooksVariable, address, 1);
}

Hooks::~Hooks() {
    if (previous_)
        ::setenv(kFixtureHooksVariable, previous_->c_str(), 1);
    else
        ::unsetenv(kFixtureHooksVariable);
}

bool Hooks::Call(void* context, std::int32_t call, OxelHost* host, tagOxelAPI* api, tagOxelPluginInfo* info,
                 std::int32_t* result) {
    // The context is the object's own address stored by the constructor, which lets a plain
    // function pointer reach the std::function.
    return static_cast<Hooks*>(context)->hook_(call, host, api, info, result);
}

std::unique_ptr<oxel::glaro::lib::Renderer> MakeRenderer() {
    auto project = std::make_shared<oxel::project::Project>();
    return std::make_unique<oxel::glaro::lib::Renderer>(50, project, 64, 32,
                                                        project->Settings().ColorBitDepth(), nullptr,
                                                        L"Software\\Lorvex", false, 100, 70, 128, 500);
}

void CountingRenderContext::MakeCurrent() {
    ++calls;
    glaro::testing::MakeTestContextCurrent();
}

RecordingServices::RecordingServices() {
    // One object at a time: a second would take over the pointer, and the first to be destroyed
    // clears it, after which Active throws.
    activeServices = this;
}

RecordingServices::~RecordingServices() {
    activeServices = nullptr;
}

oxel::tovik::PluginManager::Callbacks RecordingServices::Table() {
    // The lambdas look up answers when called, so a test can change results or the fill functions
    // after the manager was created. The entry numbers 0 to 5 index both results and
    // throwDomainError.
    oxel::tovik::PluginManager::Callbacks table;
    table.GetParameterVisible = [](oxel::project::AbstractPluginInstance* instance, const char* key,
                                   bool* visible) {
        Record(0, instance, key);
        if (Active().visibleAnswer)
            *visible = *Active().visibleAnswer;
        return Active().results[0];
    };
    table.SetParameterVisible = [](oxel::project::AbstractPluginInstance* instance, const char* key,
                                   int visible) {
        Record(1, instance, key, visible);
        return Active().results[1];
    };
    table.GetLayerInfo = [](const oxel::project::ProjectPtr* project,
                            oxel::project::AbstractPluginInstance* instance, const kcore::KtID* layer,
                            int time, tagOxelLayerInfo* info) {
        Record(2, instance, nullptr, 0, project, layer, time);
        if (Active().fillLayerInfo)
            Active().fillLayerInfo(info);
        return Active().results[2];
    };
    table.GetTimelineSettings = [](const oxel::project::ProjectPtr* project,
                                   oxel::project::AbstractPluginInstance* instance,
                                   tagOxelTimelineSettings* settings) {
        Record(3, instance, nullptr, 0, project);
        if (Active().fillTimeline)
            Active().fillTimeline(settings);
        return Active().results[3];
    };
    table.UpdateHistogram = [](oxel::project::AbstractPluginInstance* instance, const char* key, float*,
                               float*, float*, float*, float*, int count) {
        // Only the key and count are kept, not the float arrays. The call is recorded whatever is
        // returned: with results[4] at 7, an instance with host data gets 7 and one without gets
        // 0.
        Record(4, instance, key, count);
        // The application ignores the data of an instance that has no panel data.
        return instance->HostInstanceData() ? Active().results[4] : 0;
    };
    table.HostNotify = [](oxel::project::AbstractPluginInstance* instance, const char* key, int value) {
        Record(5, instance, key, value);
        return Active().results[5];
    };
    return table;
}

LoadedManager::LoadedManager(const fs::path& folder, oxel::tovik::PluginManager::LogMode mode, bool logging) {
    // The cast leaves manager null when Create yields nothing or another type.
    manager = std::dynamic_pointer_cast<oxel::tovik::PluginManager>(oxel::tovik::PluginManager::Create(
        context, WidePath(folder), L"Lorvex", RecordingServices::Table(), mode, logging));
}

} // namespace tovik::testing

namespace tovik::testing {

TestInstance::TestInstance() : properties_(oxel::project::PropertyManager::Create()) {}

TestInstance::~TestInstance() = default;

const TestInstance::UIState& TestInstance::PropertyUIState(const char* key) const {
    const auto it = states.find(key ? key : "");
    if (it == states.end())
        throw std::runtime_error("Property not found in UI state hashmap");
    return it->second;
}

void TestInstance::SetPropertyUIState(const char* key, const UIState& state) {
    // Setting does not add a key: a test must first put it in states, or this throws. A null key
    // is looked up as the empty string.
    const auto it = states.find(key ? key : "");
    if (it == states.end())
        throw std::runtime_error("Property not found in UI state hashmap");
    it->second = state;
}

void TestInstance::SerializeInstanceDataBytes(unsigned char* bytes, int length, void* document,
                                              void* parent) {
    // The bytes are copied, while document and parent stay bare pointers. A negative length counts
    // as zero, so -1 stores an empty vector and 3 stores bytes 0 to 2.
    written.push_back(
        {std::vector<unsigned char>(bytes, bytes + (length > 0 ? length : 0)), document, parent});
}

} // namespace tovik::testing
