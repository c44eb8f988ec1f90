// Property expressions on the real script engine, over compositions built with the document model:
// what a script sees and gives back for every value kind, layer() and property() with their
// errors, the syntax check, the time limit and the texts it stopped, evaluation from the GUI thread
// and a worker at once, and an export's sequence over threads that render frames at once.

#include <common/expressions/ExpressionEngine.h>
#include <common/expressions/ExpressionSequence.h>

#include <project/AssetLayer.h>
#include <project/AssetList.h>
#include <project/CompositionAsset.h>
#include <project/Project.h>
#include <project/ProjectSettings.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/SolidAsset.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

using namespace oxel;
using oxel::project::PropertyValue;
using oxel::ui::common::ExpressionEngine;
using oxel::ui::common::ExpressionSequence;

namespace {

const kcore::KtID kSomeID(std::string("0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9"));

class ExpressionEngineTest : public ::testing::Test {
protected:
    ExpressionEngineTest() {
        project->Settings().SetColorBitDepth(project::BPC_16BitFloat);
        project->Assets().AddAsset(composition);
        project->Assets().AddAsset(plane);
        composition->Settings().SetFrameRate(25);
        composition->SetCurrentTimeIndicator(10);
        for (int i = 0; i < 5; ++i)
            AddLayer(0);
        engine = std::make_shared<ExpressionEngine>(project);
        project->SetExpressionEngine(engine);
    }

    project::AssetLayerPtr AddLayer(int start) {
        const project::AssetLayerPtr layer = project::AssetLayer::Create(plane);
        layer->SetParentComposition(composition);
        layer->SetStartFrame(start);
        layer->SetEndFrame(start + 100);
        composition->AddLayer(layer);
        return layer;
    }
    project::LayerPtr Layer(int index) const { return composition->Layers().At(index); }

    // Prepares with the composition and evaluates; the value is updated only on success.
    bool Run(const std::string& expression, PropertyValue& value, std::wstring* error = nullptr) {
        engine->PrepareContext(composition, value);
        return engine->Evaluate(expression, value, error);
    }
    // The int the script leaves in thisValue.
    int IntOf(const std::string& expression) {
        PropertyValue value = 0;
        std::wstring error;
        EXPECT_TRUE(Run(expression, value, &error))
            << expression << ": " << std::string(error.begin(), error.end());
        return boost::get<int>(value);
    }

    project::ProjectPtr project = project::Project::Create(nullptr);
    project::CompositionAssetPtr composition =
        project::CompositionAsset::Create(L"Shot", project::AudioVideoSettings::Preset_None, 100);
    project::SolidAssetPtr plane =
        project::SolidAsset::Create(L"Plane", {1, 1, 1, 1}, 64, 64, project::PAR_Square);
    std::shared_ptr<ExpressionEngine> engine;
};

std::string Narrow(const std::wstring& text) {
    return QString::fromStdWString(text).toStdString();
}

} // namespace

TEST_F(ExpressionEngineTest, EveryValueKindReachesTheScriptAndComesBackInItsOwnKind) {
    struct Case {
        PropertyValue before;
        const char* expression;
        PropertyValue after;
    };
    const Case cases[] = {
        {5, "thisValue = thisValue + 1", 6},
        {7u, "thisValue = thisValue * 2", 14u},
        {(unsigned char)200, "thisValue = thisValue - 50", (unsigned char)150},
        {1.5f, "thisValue = thisValue * 2", 3.0f},
        {0.25, "thisValue = thisValue + 1", 1.25},
        {false, "thisValue = !thisValue", true},
        // A script that leaves thisValue alone keeps the property's own value.
        {5, "var unrelated = 1", 5},
        // Only the member the script sets changes; one it leaves out of a new object reads as 0.
        {project::Scale3D{100, 50, 25}, "thisValue.x = 10", project::Scale3D{10, 50, 25}},
        {project::Orientation3D{1, 2, 3}, "thisValue = {x: thisValue.z, y: 7}",
         project::Orientation3D{3, 7, 0}},
        {kcore::KtColorRGBA_32f{1, 0.5f, 0.25f, 1}, "thisValue.a = thisValue.g",
         kcore::KtColorRGBA_32f{1, 0.5f, 0.25f, 0.5f}},
        {kcore::matl::KtPoint2_32f(1, 2), "thisValue.y = thisValue.x + 10", kcore::matl::KtPoint2_32f(1, 11)},
        {kcore::matl::KtPoint3_32f(1, 2, 3), "thisValue.x = 10", kcore::matl::KtPoint3_32f(10, 2, 3)},
        {kcore::matl::KtVector2_32f(1, 2), "thisValue = {x: -1, y: -2}", kcore::matl::KtVector2_32f(-1, -2)},
        {kcore::matl::KtVector3_32f(1, 2, 3), "thisValue.z = thisValue.x + thisValue.y",
         kcore::matl::KtVector3_32f(1, 2, 3)},
        // The identifier is its 36-character lower-case text; another valid text replaces it.
        {kSomeID,
         "if (thisValue === '0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9') thisValue = "
         "'00000000-0000-0000-0000-0000000000ab'",
         kcore::KtID(std::string("00000000-0000-0000-0000-0000000000ab"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        PropertyValue value = c.before;
        ASSERT_TRUE(Run(c.expression, value));
        EXPECT_EQ(value.which(), c.after.which());
        EXPECT_TRUE(value == c.after);
    }
}

TEST_F(ExpressionEngineTest, AThisValueTextThatIsNoIdentifierFailsWithoutAnErrorText) {
    PropertyValue value = kSomeID;
    std::wstring error = L"untouched";
    EXPECT_FALSE(Run("thisValue = 'not an identifier'", value, &error));
    EXPECT_EQ(error, L"untouched");
    EXPECT_TRUE(value == PropertyValue(kSomeID));
}

TEST_F(ExpressionEngineTest, AnExpressionChangesWhatValueAtTimeReturnsFromAnotherLayersProperty) {
    project::PropertyManager& first = Layer(0)->Animation();
    first.SetStaticValue(project::keys::kOpacity, 40.0f);
    // The other layer's own expression is not evaluated when property() reads it.
    first.SetExpression(project::keys::kOpacity, "thisValue = 1000");
    project::PropertyManager& second = Layer(1)->Animation();
    second.SetExpression(project::keys::kOpacity,
                         "thisValue = thisComp.layer(0).property('opacity').value * 2");

    EXPECT_EQ(boost::get<float>(
                  second.ValueAtTime(project::keys::kOpacity, 0, project->ExpressionEngine(), composition)),
              80.0f);
    EXPECT_EQ(boost::get<float>(
                  first.ValueAtTime(project::keys::kOpacity, 0, project->ExpressionEngine(), composition)),
              1000.0f);
    // Without an engine the expression does not apply.
    std::shared_ptr<project::AbstractExpressionEngine> none;
    EXPECT_EQ(boost::get<float>(second.ValueAtTime(project::keys::kOpacity, 0, none, composition)), 100.0f);
}

TEST_F(ExpressionEngineTest, LayerChoosesALayerAndGivesItsVisibilityAndTime) {
    Layer(2)->SetVisible(false);
    EXPECT_EQ(IntOf("thisValue = thisComp.layer(2).visible ? 1 : 0"), 0);
    EXPECT_EQ(IntOf("thisValue = thisComp.layer(1).visible ? 1 : 0"), 1);
    EXPECT_EQ(IntOf("thisComp.layer(3); thisValue = currentLayerIndex"), 3);
    EXPECT_EQ(IntOf("thisValue = thisComp.layerCount"), 5);

    struct Case {
        double rate;
        int start;
        int time; // at frame 10
    };
    // A frame counts 1000 / the whole frame rate, in whole milliseconds.
    for (const Case& c : {Case{25, 0, 400}, Case{30, 0, 330}, Case{29.97, 4, 198}, Case{25, 12, -80}}) {
        SCOPED_TRACE(c.rate);
        composition->Settings().SetFrameRate(c.rate);
        Layer(4)->SetStartFrame(c.start);
        EXPECT_EQ(IntOf("thisComp.layer(4); thisValue = currentLayerTime"), c.time);
    }
    // property() reads the layer at that time.
    project::PropertyManager& animation = Layer(4)->Animation();
    composition->Settings().SetFrameRate(25);
    Layer(4)->SetStartFrame(0);
    animation.SetKeyFrame(project::keys::kOpacity, 0, 0.0f);
    animation.SetKeyFrame(project::keys::kOpacity, 800, 80.0f);
    EXPECT_EQ(IntOf("thisValue = thisComp.layer(4).property('opacity').value"), 40);
}

TEST_F(ExpressionEngineTest, ScriptErrorsFailWithTheLineAndTheErrorAndLeaveTheValue) {
    Layer(0)->Animation().SetStaticValue(project::keys::kOpacity, 40.0f);
    struct Case {
        const char* expression;
        const char* error;
    };
    const Case cases[] = {
        {"thisValue = thisComp.layer(5)", "Line 1\nTypeError: layer() index is out of bounds"},
        {"thisValue = thisComp.layer(-1)", "Line 1\nTypeError: layer() index is out of bounds"},
        {"thisValue = thisComp.layer()", "Line 1\nSyntaxError: layer(index)"},
        {"thisValue = thisComp.layer(0, 1)", "Line 1\nSyntaxError: layer(index)"},
        {"thisValue = thisComp.layer('0')", "Line 1\nTypeError: Invalid index for layer()"},
        {"var a = 1;\n\nthisValue = thisComp.layer(0).property()", "Line 3\nSyntaxError: property(name)"},
        {"thisValue = thisComp.layer(0).property(7)",
         "Line 1\nTypeError: Invalid property name for property()"},
        {"thisValue = thisComp.layer(0).property('nothing')", "Line 1\nTypeError: property() name not found"},
        {"thisValue = thisComp.layer(0).property('position')",
         "Line 1\nTypeError: property() value is not a number"},
        {"thisValue = 1;\nthrow 5", "Line 2\n5"},
        {"thisValue = 1;\nnoSuchFunction()", "Line 2\nReferenceError: noSuchFunction is not defined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        PropertyValue value = 5;
        std::wstring error;
        EXPECT_FALSE(Run(c.expression, value, &error));
        EXPECT_EQ(Narrow(error), c.error);
        EXPECT_EQ(boost::get<int>(value), 5);
        // A null error pointer is allowed.
        EXPECT_FALSE(Run(c.expression, value, nullptr));
    }
    // A text that does not parse fails the same way.
    PropertyValue value = 5;
    std::wstring error;
    EXPECT_FALSE(Run("thisValue = (1 +", value, &error));
    EXPECT_EQ(Narrow(error).rfind("Line 1\nSyntaxError: ", 0), 0u) << Narrow(error);
}

TEST_F(ExpressionEngineTest, ACompositionWithoutFrameRateOrThatIsGoneRaisesAScriptError) {
    composition->Settings().SetFrameRate(0.2); // a whole frame rate of 0
    PropertyValue value = 5;
    std::wstring error;
    EXPECT_FALSE(Run("thisValue = thisComp.layer(0)", value, &error));
    EXPECT_EQ(Narrow(error), "Line 1\nTypeError: layer() composition has no frame rate");

    // Published, then deleted: later scripts still see thisComp, whose functions must not reach it.
    composition->Settings().SetFrameRate(25);
    EXPECT_TRUE(Run("var kept = thisComp.layer(0)", value, &error));
    project->Assets().SetAssets({});
    composition.reset();
    engine->PrepareContext(nullptr, value);
    EXPECT_FALSE(engine->Evaluate("thisValue = thisComp.layer(0)", value, &error));
    EXPECT_EQ(Narrow(error), "Line 1\nTypeError: layer() composition no longer exists");
    engine->PrepareContext(nullptr, value);
    EXPECT_FALSE(engine->Evaluate("thisValue = kept.property('opacity')", value, &error));
    EXPECT_EQ(Narrow(error), "Line 1\nTypeError: layer() composition no longer exists");
    EXPECT_EQ(boost::get<int>(value), 5);
}

TEST_F(ExpressionEngineTest, GlobalsPersistAndTheHostsNamesAreReadOnly) {
    EXPECT_EQ(IntOf("thisValue = project.colorBitDepth"), 1001);
    project->Settings().SetColorBitDepth(project::BPC_8BitInteger);
    EXPECT_EQ(IntOf("thisValue = project.colorBitDepth"), 1001);

    EXPECT_EQ(IntOf("counter = 41; thisValue = 0"), 0);
    EXPECT_EQ(IntOf("var second = counter + 1; thisValue = second"), 42);
    EXPECT_EQ(IntOf("thisValue = second"), 42);

    const char* assignments[] = {
        "project = 5",           "project.colorBitDepth = 5",
        "thisComp = 5",          "thisComp.layerCount = 9",
        "currentLayerIndex = 9", "currentLayerTime = 9",
        "thisComp.visible = 9",
    };
    for (const char* assignment : assignments) {
        SCOPED_TRACE(assignment);
        EXPECT_EQ(IntOf("thisComp.layer(2); " + std::string(assignment) +
                        "; thisValue = project.colorBitDepth + thisComp.layerCount + currentLayerIndex + "
                        "(thisComp.visible ? 1 : 0)"),
                  1001 + 5 + 2 + 1);
    }
}

TEST_F(ExpressionEngineTest, TheSyntaxCheckRunsNothingInTheEngine) {
    struct Case {
        const char* expression;
        bool valid;
        const char* error; // the start of the error text
    };
    const Case cases[] = {
        {"thisValue = thisValue * 2", true, ""},
        {"thisValue = thisValue * 2 // doubled", true, ""},
        {"thisValue = (1 +", false, "Line 1\n"},
        {"var a = 1;\nthisValue = a b", false, "Line 2\n"},
        {"counter = counter + 1", true, ""},
        // Text that closes the function body early runs in a scratch engine only.
        {"}); counter = 100; (function(){", true, ""},
        {"}); throw 1; (function(){", false, "Line 1\n"},
    };
    EXPECT_EQ(IntOf("counter = 5; thisValue = counter"), 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        std::wstring error;
        EXPECT_EQ(engine->CheckSyntax(c.expression, &error), c.valid);
        EXPECT_EQ(Narrow(error).rfind(c.error, 0), 0u) << Narrow(error);
        EXPECT_EQ(engine->CheckSyntax(c.expression, nullptr), c.valid);
    }
    EXPECT_EQ(IntOf("thisValue = counter"), 5);
}

// Each text evaluated twice, the second time from what the first compiled: the values and the
// errors are those the text gives when it runs as a whole script, whether it runs compiled or
// (for a text that would mean something else in a function body) as a whole script each time.
TEST_F(ExpressionEngineTest, ATextGivesTheSameValuesAndErrorsCompiledAsAsAWholeScript) {
    struct Case {
        const char* expression;
        bool compiled;
        int first;         // the value after the first evaluation, or 5 when it fails
        int second;        // and after the second, started from 5 again
        const char* error; // the start of the error text of both; empty when they succeed
    };
    const Case cases[] = {
        {"thisValue = 42", true, 42, 42, ""},
        {"var a = 2;\nvar b = a * 3, c\nthisValue = a + b + (c === undefined ? 10 : 0)", true, 18, 18, ""},
        // Top-level names stay globals for the next text, as a whole script leaves them.
        {"thisValue = a * 10 + b", true, 26, 26, ""},
        {"thisValue = typeof hoisted === 'undefined' ? 1 : hoisted;\nvar hoisted = 3", true, 1, 3, ""},
        {"for (var i = 0, sum = 0; i < 4; i++) sum += i;\nthisValue = sum + i", true, 10, 10, ""},
        {"var s = `a${1 + 1}b`; // a comment with var and return\nthisValue = s.length + "
         "/x{2}/.source.length",
         true, 7, 7, ""},
        // A nested function's own names stay its own.
        {"var twice = x => { var inner = 2; return inner * x; };\nthisValue = twice(4) + (typeof inner === "
         "'undefined' ? 1 : 0)",
         true, 9, 9, ""},
        {"var o = { m(x) { var y = x * 2; return y } };\nthisValue = o.m(3) + (typeof y === 'undefined' ? 1 "
         ": 0)",
         true, 7, 7, ""},
        {"if (thisValue > 0) { var fromBlock = 3 }\nthisValue = fromBlock", true, 3, 3, ""},
        {"if (true) /b/.test('abc') && (thisValue = 8)", true, 8, 8, ""},
        {"\"use strict\";\nthisValue = this === undefined ? 1 : 2", true, 2, 2, ""},
        {"var of = 4; thisValue = of / 2", false, 2, 2, ""},
        {"thisValue = 1;\nthisValue = (2 +", false, 5, 5, "Line 2\nSyntaxError: "},
        {"var o = null;\nthisValue = o.x", true, 5, 5, "Line 2\nTypeError: "},
        {"thisValue = 1;\n\nthrow 'stop'", true, 5, 5, "Line 3\nstop"},
        {"var e = new Error('made');\nthrow e", true, 5, 5, "Line 1\nError: made"},
        {"var f = x => { if (x > 1)\n throw x; };\nf(1);\nf(2)", true, 5, 5, "Line 2\n2"},
        {"try { throw 1 } catch (e) {}\nthrow NaN", true, 5, 5, "Line 2\nNaN"},
        {"thisValue = 1;\nthrow\n3", false, 5, 5, "Line 3\nSyntaxError: "},
        // Texts that mean something else in a function body run as whole scripts.
        {"function three() { return 3 }\nthisValue = three()", false, 3, 3, ""},
        {"thisValue = three() + 1", true, 4, 4, ""},
        {"var {p, q} = {p: 1, q: 2}; thisValue = p + q", false, 3, 3, ""},
        {"thisValue = 1;\nreturn", false, 5, 5, "Line 2\nSyntaxError: "},
        {"thisValue = arguments.length", false, 5, 5, "Line 1\nReferenceError: arguments is not defined"},
        {"}); thisValue = 9; (function(){", false, 5, 5, "Line 1\nSyntaxError: "},
        // Stopped, it never runs again, and the engine that stopped it started afresh, compiling nothing.
        {"thisValue = 6;\nwhile (true) {}", false, 5, 5, "Line 1\nError: Interrupted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        for (const int expected : {c.first, c.second}) {
            PropertyValue value = 5;
            std::wstring error;
            EXPECT_EQ(Run(c.expression, value, &error), *c.error == '\0');
            EXPECT_EQ(boost::get<int>(value), expected);
            EXPECT_EQ(Narrow(error).rfind(c.error, 0), 0u) << Narrow(error);
        }
        EXPECT_EQ(engine->IsCompiled(c.expression), c.compiled);
    }
}

// The text a property holds is what runs: an edit is compiled afresh, and however many texts an
// editing session makes, only the latest few stay compiled.
TEST_F(ExpressionEngineTest, AnEditedTextRunsAsEditedAndTheCompiledTextsAreBounded) {
    project::PropertyManager& animation = Layer(0)->Animation();
    animation.SetStaticValue(project::keys::kOpacity, 40.0f);
    const auto opacity = [&] {
        return boost::get<float>(
            animation.ValueAtTime(project::keys::kOpacity, 0, project->ExpressionEngine(), composition));
    };
    animation.SetExpression(project::keys::kOpacity, "thisValue = thisValue + 1");
    EXPECT_EQ(opacity(), 41.0f);
    animation.SetExpression(project::keys::kOpacity, "thisValue = thisValue + 2");
    EXPECT_EQ(opacity(), 42.0f);
    EXPECT_TRUE(engine->IsCompiled("thisValue = thisValue + 2"));

    for (std::size_t i = 0; i < ExpressionEngine::CompiledTextLimit + 10; ++i) {
        animation.SetExpression(project::keys::kOpacity, "thisValue = " + std::to_string(i));
        EXPECT_EQ(opacity(), float(i));
    }
    EXPECT_EQ(engine->CompiledTextCount(), ExpressionEngine::CompiledTextLimit);
    // The longest unused went first, and comes back compiled afresh.
    EXPECT_FALSE(engine->IsCompiled("thisValue = thisValue + 2"));
    EXPECT_TRUE(engine->IsCompiled("thisValue = " + std::to_string(ExpressionEngine::CompiledTextLimit + 9)));
    animation.SetExpression(project::keys::kOpacity, "thisValue = thisValue + 2");
    EXPECT_EQ(opacity(), 42.0f);
    EXPECT_TRUE(engine->IsCompiled("thisValue = thisValue + 2"));
}

TEST_F(ExpressionEngineTest, AnEndlessScriptIsStoppedAndTheEngineGoesOn) {
    PropertyValue value = 5;
    std::wstring error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Run("thisValue = 6;\nwhile (true) {} // alone", value, &error));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, ExpressionEngine::TimeLimit);
    EXPECT_LT(took, ExpressionEngine::TimeLimit * 3);
    EXPECT_EQ(Narrow(error).rfind("Line ", 0), 0u);
    EXPECT_NE(Narrow(error).find("Interrupted"), std::string::npos) << Narrow(error);
    EXPECT_EQ(boost::get<int>(value), 5);
    EXPECT_EQ(IntOf("thisValue = 7"), 7);
    // Nor does a check hang on text that loops outside the function body.
    EXPECT_FALSE(engine->CheckSyntax("}); while (true) {}; (function(){", nullptr));
    EXPECT_TRUE(engine->CheckSyntax("thisValue = 1", nullptr));
}

// The process's resident memory, as the system counts it.
std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// A runaway that takes memory (a string doubled without end, as a project file may hold it) is
// stopped at the memory limit, long before the time limit would stop it, and a script stopped at
// the time limit while it holds a large array in a global gives it back as well: the engine that
// ran them starts afresh, with the globals of earlier expressions gone, and the process holds
// about what it held before. Expressions evaluate afterwards; the error and the notice are as ever.
TEST_F(ExpressionEngineTest, AStoppedScriptGivesItsMemoryBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory grows with every byte the script takes: the resident "
                    "size measures the sanitizer";
#endif
    using Reason = ExpressionEngine::StopReason;
    std::vector<std::pair<std::string, Reason>> notices;
    ExpressionEngine::SetStopNotice(
        [&](const std::string& text, Reason reason) { notices.emplace_back(text, reason); });
    struct Case {
        std::string text;
        Reason reason;
    } const cases[] = {
        {"var s='x'; for(;;) s+=s; 1", Reason::MemoryLimit},
        {"var kept = new Array(5000000).fill(0.5);\nwhile (true) {}", Reason::TimeLimit},
    };
    EXPECT_EQ(IntOf("var before = 3; thisValue = before"), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::size_t start = ResidentBytes();
        std::atomic<bool> done{false};
        std::size_t peak = start;
        std::thread sampler([&] {
            while (!done) {
                peak = std::max(peak, ResidentBytes());
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        PropertyValue value = 5;
        std::wstring error;
        EXPECT_FALSE(Run(c.text, value, &error));
        done = true;
        sampler.join();
        EXPECT_EQ(Narrow(error), "Line 1\nError: Interrupted");
        EXPECT_EQ(boost::get<int>(value), 5);
        // The limit is looked at between the script's steps, and one step of a doubled string takes
        // as much as all the steps before it.
        EXPECT_LT(peak, start + 2 * ExpressionEngine::MemoryLimit) << "peak MB " << (peak >> 20);
        constexpr std::size_t kSlack = std::size_t{64} << 20;
        EXPECT_LT(ResidentBytes(), start + kSlack)
            << "MB before " << (start >> 20) << ", after " << (ResidentBytes() >> 20);
        EXPECT_EQ(IntOf("thisValue = 7"), 7);
    }
    ExpressionEngine::SetStopNotice(nullptr);
    EXPECT_EQ(notices, (std::vector<std::pair<std::string, Reason>>{{cases[0].text, cases[0].reason},
                                                                    {cases[1].text, cases[1].reason}}));
    EXPECT_EQ(IntOf("thisValue = typeof before === 'undefined' ? 1 : 2"), 1) << "a fresh engine";
    EXPECT_EQ(IntOf("thisValue = project.colorBitDepth"), int(project::BPC_16BitFloat));
    EXPECT_EQ(IntOf("thisValue = thisComp.layer(1).visible ? 4 : 0"), 4);
}

// The GUI thread and an export worker evaluate through ValueAtTime at once, each with its own
// composition and value: every result must come from its own thread's pair.
// A text the time limit stopped holds no thread past the limit a second time: it fails at once in
// every engine, without running (the watchdog is not entered again), and the property shows its
// keyed value; an edited text runs afresh.
TEST_F(ExpressionEngineTest, AStoppedTextFailsAtOnceUntilItIsEdited) {
    const std::string endless = "thisValue = 6;\nwhile (true) { thisValue = 7 }";
    project::PropertyManager& animation = Layer(0)->Animation();
    animation.SetStaticValue(project::keys::kOpacity, 40.0f);
    animation.SetExpression(project::keys::kOpacity, endless);
    const auto opacity = [&] {
        return boost::get<float>(
            animation.ValueAtTime(project::keys::kOpacity, 0, project->ExpressionEngine(), composition));
    };
    EXPECT_EQ(opacity(), 40.0f);
    EXPECT_EQ(engine->StopCount(), 1u);
    EXPECT_TRUE(engine->IsStopped(endless));
    for (int again = 0; again < 3; ++again) {
        EXPECT_EQ(opacity(), 40.0f);
        PropertyValue value = 5;
        std::wstring error;
        EXPECT_FALSE(Run(endless, value, &error));
        EXPECT_EQ(boost::get<int>(value), 5);
        EXPECT_EQ(Narrow(error), "Line 1\nError: Interrupted");
    }
    EXPECT_EQ(engine->StopCount(), 1u) << "a stopped text is not run again";
    // Nor in another engine, such as a render lane's copy makes.
    const auto other = std::make_shared<ExpressionEngine>(project);
    PropertyValue elsewhere = 5;
    other->PrepareContext(composition, elsewhere);
    EXPECT_FALSE(other->Evaluate(endless, elsewhere, nullptr));
    EXPECT_EQ(other->StopCount(), 0u);
    // Nothing else is held back, and an edit is another text.
    EXPECT_EQ(IntOf("thisValue = 7"), 7);
    animation.SetExpression(project::keys::kOpacity, "thisValue = 55");
    EXPECT_EQ(opacity(), 55.0f);
    animation.SetExpression(project::keys::kOpacity, endless + " // edited");
    EXPECT_EQ(opacity(), 40.0f);
    EXPECT_EQ(engine->StopCount(), 2u);
}

// Frames rendered by several threads at once, each asking its own project's engine, evaluate on
// the sequence's one engine in the order the frames were begun: a counter counts the frames in
// order however the threads meet, and neither project's own engine sees any of it.
TEST_F(ExpressionEngineTest, ASequenceEvaluatesTheFramesOfManyThreadsInFrameOrder) {
    constexpr int kFrames = 40;
    constexpr int kThreads = 4;
    const std::string counter = "var n = typeof n === 'undefined' ? 0 : n + 1; thisValue = n";
    const auto other = project::Project::Create(nullptr);
    other->SetExpressionEngine(std::make_shared<ExpressionEngine>(other));
    ExpressionSequence sequence(project);
    std::mutex queue;
    int next = 0;
    std::vector<int> values(kFrames, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const auto& own = t % 2 == 0 ? project->ExpressionEngine() : other->ExpressionEngine();
            std::mt19937 random(t);
            for (;;) {
                int frame = 0;
                {
                    const std::lock_guard lock(queue);
                    if (next == kFrames)
                        return;
                    frame = next++;
                    sequence.Begin(frame);
                }
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 400));
                const ExpressionSequence::Frame turn(&sequence, frame);
                PropertyValue value = -1;
                own->PrepareContext(composition, value);
                if (own->Evaluate(counter, value, nullptr))
                    values[frame] = boost::get<int>(value);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int f = 0; f < kFrames; ++f)
        EXPECT_EQ(values[f], f) << "frame " << f;
    // Outside a frame the project's engine is its own, untouched by the sequence's counter.
    EXPECT_EQ(IntOf(counter), 0);
}

TEST_F(ExpressionEngineTest, TheGuiThreadAndAWorkerEvaluateWithoutMixingTheirContexts) {
    const project::CompositionAssetPtr other =
        project::CompositionAsset::Create(L"Other", project::AudioVideoSettings::Preset_None, 100);
    other->Settings().SetFrameRate(25);
    project->Assets().AddAsset(other);
    const project::AssetLayerPtr otherLayer = project::AssetLayer::Create(plane);
    otherLayer->SetParentComposition(other);
    other->AddLayer(otherLayer);

    // The natives run on the worker too: layer() of a visible layer adds nothing.
    const char* expression =
        "thisValue = thisValue * 10 + thisComp.layerCount + (thisComp.layer(0).visible ? 0 : 100)";
    Layer(0)->Animation().SetExpression(project::keys::kOpacity, expression);
    otherLayer->Animation().SetExpression(project::keys::kOpacity, expression);
    Layer(0)->Animation().SetKeyFrame(project::keys::kOpacity, 0, 0.0f);
    Layer(0)->Animation().SetKeyFrame(project::keys::kOpacity, 1000, 1000.0f);
    otherLayer->Animation().SetKeyFrame(project::keys::kOpacity, 0, 0.0f);
    otherLayer->Animation().SetKeyFrame(project::keys::kOpacity, 1000, 1000.0f);

    constexpr int kRounds = 400;
    std::atomic<int> workerWrong{0};
    std::thread worker([&] {
        for (int i = 0; i < kRounds; ++i) {
            const float got = boost::get<float>(otherLayer->Animation().ValueAtTime(
                project::keys::kOpacity, i % 1000, project->ExpressionEngine(), other));
            if (got != float(i % 1000) * 10 + 1)
                ++workerWrong;
        }
    });
    int guiWrong = 0;
    for (int i = 0; i < kRounds; ++i) {
        const float got = boost::get<float>(Layer(0)->Animation().ValueAtTime(
            project::keys::kOpacity, i % 1000, project->ExpressionEngine(), composition));
        if (got != float(i % 1000) * 10 + 5)
            ++guiWrong;
    }
    worker.join();
    EXPECT_EQ(guiWrong, 0);
    EXPECT_EQ(workerWrong.load(), 0);
}

// Random texts of many statements, in the same order through two engines: compiled in one, and
// in the other as whole scripts (a comment in the old HTML form keeps a text from being
// compiled). Every value and every error text must be the same.
TEST_F(ExpressionEngineTest, RandomTextsGiveTheSameCompiledAsAsWholeScripts) {
    const char* pieces[] = {
        "var a = 1",
        "var b = a + 1, c",
        "thisValue = a",
        "thisValue = thisValue * 2",
        "if (thisValue > 3) { var d = 2 }",
        "thisValue = typeof d === 'number' ? 1 : 0",
        "for (var i = 0; i < 3; i++) thisValue += i",
        "throw 7",
        "throw new Error('e')",
        "noSuch()",
        "x = 5",
        "thisValue = x",
        "let z = 1",
        "thisValue = z",
        "var f = x => x * 2",
        "thisValue = f(3)",
        "function g() { return 1 }",
        "thisValue = g()",
        "thisValue = `t${1}`.length",
        "thisValue = /a/.test('a') ? 1 : 0",
        "(function(){ var q = 1 })()",
        "thisValue = typeof q === 'undefined' ? 3 : 4",
        "try { throw 1 } catch (e) { thisValue = e }",
        "thisValue = (1 + ]",
        "thisValue = this.a",
        "var w\nthisValue = 2",
        "thisValue = thisComp.layerCount",
        "thisValue = thisComp.layer(1).visible ? 1 : 0",
        "thisComp.layer(9)",
        "var h = { m() { var r = 1; return r } }",
        "thisValue = h.m()",
        "thisValue = typeof r",
        "return 1",
        "const k = 2; thisValue = k",
        "var s = 'var t = 1'",
        "thisValue = s.length",
        "var arr = [1, 2]\n[0]",
        "thisValue = arr",
        "var e2 = 4\n/ 2",
        "thisValue = e2",
        "switch (thisValue) { case 1: var sw = 1; break; default: sw = 2 }",
        "thisValue = sw",
        "do var dd = 3; while (false)",
        "thisValue = dd",
        "label: for (;;) { break label }",
        "thisValue = [1,2].map(function(v) { return v * 2 })[1]",
        "var o2 = {a: function() { return 5 }}",
        "thisValue = o2.a()",
        "with ({wv: 3}) { var wv = 4 }",
        "thisValue = wv",
        "thisValue = delete a ? 1 : 0",
        "throw 'x' + 1",
        "throw null",
        "throw undefined",
        "while (false) {}",
        "thisValue = 'abc'.replace(/b/g, '')",
    };
    std::mt19937 random(7);
    int compiled = 0;
    int total = 0;
    for (int round = 0; round < 20; ++round) {
        const auto compiling = std::make_shared<ExpressionEngine>(project);
        const auto whole = std::make_shared<ExpressionEngine>(project);
        for (int step = 0; step < 60; ++step) {
            std::string text;
            const int count = 1 + int(random() % 4);
            for (int k = 0; k < count; ++k) {
                if (k > 0)
                    text += random() % 2 ? ";\n" : "; ";
                text += pieces[random() % std::size(pieces)];
            }
            SCOPED_TRACE(text);
            PropertyValue compiledValue = 5.0;
            PropertyValue wholeValue = 5.0;
            std::wstring compiledError;
            std::wstring wholeError;
            compiling->PrepareContext(composition, compiledValue);
            const bool compiledOk = compiling->Evaluate(text, compiledValue, &compiledError);
            whole->PrepareContext(composition, wholeValue);
            const bool wholeOk = whole->Evaluate(text + "\n// -->", wholeValue, &wholeError);
            EXPECT_EQ(compiledOk, wholeOk);
            const double a = boost::get<double>(compiledValue);
            const double b = boost::get<double>(wholeValue);
            EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << a << " against " << b;
            EXPECT_EQ(Narrow(compiledError), Narrow(wholeError));
            EXPECT_FALSE(whole->IsCompiled(text + "\n// -->"));
            compiled += compiling->IsCompiled(text) ? 1 : 0;
            ++total;
        }
    }
    // Most of them run compiled: the comparison says something.
    EXPECT_GT(compiled, total * 2 / 3);
}
