#pragma once
// The program's evaluator of property expressions: one script engine per project, in which an
// expression reads the property's value as `thisValue`, the composition as `thisComp` (with
// `layerCount`, `layer(index)` and, on the layer's object, `visible` and `property(name)`) and the
// project's colour depth as `project.colorBitDepth`, and writes the new value to `thisValue`.
// Globals an expression sets stay for the next one. While a thread renders a frame of an export
// (ExpressionSequence::Frame), what it asks of any engine runs on the export's own engine instead.
//
// Threads: the engine is made and destroyed on the GUI thread; the GUI thread and the export
// worker may both evaluate, one at a time. PrepareContext keeps its composition and value for the
// calling thread, and Evaluate publishes and runs them under the engine's lock, so that one
// thread's pair never mixes with another's. A script that runs longer than TimeLimit, or during
// which the program grows by more than MemoryLimit, is stopped and fails; the program remembers the
// text and every engine fails it at once from then on, without running it again, so that no text
// holds a thread past the limit or takes the memory twice (an edited text is another text). The
// engine that stopped it starts afresh, so that whatever the script made is given back: the globals
// that expressions set before it are gone with it.
//
// Each text is compiled once into a function that means what the text means as a whole script
// (its top-level `var` names stay globals, its errors keep their texts and lines), and later
// evaluations call it; a text that could mean anything else in a function body is run as a whole
// script each time, as it always was.

#include <settings/LorvexAppApi.h>

#include <project/AbstractExpressionEngine.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace oxel::project {
class Project;
}

namespace oxel::ui::common {

class ExpressionEngine final : public project::AbstractExpressionEngine {
public:
    static constexpr std::chrono::milliseconds TimeLimit{2000};
    // How much the program's resident memory may grow during one evaluation: far more than any
    // expression needs, far less than a runaway would take in the time limit (gigabytes).
    static constexpr std::size_t MemoryLimit = std::size_t{256} << 20;
    // Why a text was stopped.
    enum class StopReason { TimeLimit, MemoryLimit };
    // How many texts stay compiled at once: more than a project's expressions, few enough that a
    // long editing session, whose every edit is a new text, does not grow the engine without end.
    static constexpr std::size_t CompiledTextLimit = 256;

    // `project.colorBitDepth` keeps the project's colour depth of this moment.
    LORVEX_APP_API explicit ExpressionEngine(const std::shared_ptr<project::Project>& project);
    LORVEX_APP_API ~ExpressionEngine() override;
    LORVEX_APP_API ExpressionEngine(const ExpressionEngine&) = delete;
    ExpressionEngine& operator=(const ExpressionEngine&) = delete;

    LORVEX_APP_API void PrepareContext(const std::shared_ptr<project::CompositionAsset>& composition,
                                       const project::PropertyValue& value) override;
    // Compiles the text as a function body in a scratch engine of its own: nothing of it runs in
    // this one.
    LORVEX_APP_API bool CheckSyntax(const std::string& expression, std::wstring* error) override;
    // The error text is "Line <n>\n" and the script's error; a thisValue that does not convert
    // to the value's kind (a text that is no identifier) fails without one.
    LORVEX_APP_API bool Evaluate(const std::string& expression, project::PropertyValue& value,
                                 std::wstring* error) override;

    // Whether an evaluation of the text now calls a function compiled from it, and how many texts
    // are held (compiled or known to run as whole scripts): for tests and diagnostics.
    LORVEX_APP_API bool IsCompiled(const std::string& expression) const;
    LORVEX_APP_API std::size_t CompiledTextCount() const;
    // Called once for each text a limit stops, when an engine first stops it, on the thread that
    // ran it (under that engine's lock: it must not evaluate); none when empty.
    LORVEX_APP_API static void
    SetStopNotice(std::function<void(const std::string& expression, StopReason reason)> notice);
    // Whether the text was stopped at a limit in any engine (and is failed at once since), and how
    // many runs the limits stopped in this engine.
    LORVEX_APP_API bool IsStopped(const std::string& expression) const;
    LORVEX_APP_API std::size_t StopCount() const;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::common
