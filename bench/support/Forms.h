#pragma once
// The forms a benchmark program reports in (--benchmark_format and --benchmark_out_format: console,
// csv or json), each whole whatever counters its cases report:
// - CSV has one column per counter, and the library aborts at a counter that its first row did not
//   have. Its rows are held until the run ends and every counter any case reported is in every row;
//   a case that does not report one (it does not apply there) has "nan" in its cell, never a zero.
// - JSON names each case's own counters; one that does not apply to a case, or has no value (the
//   library's coefficient of variation of a counter that is 0 in every repetition), is absent.
// - In the CSV and JSON forms standard output holds the form alone: the program's own lines (its
//   machine line, closing lines, tables) go to standard error, so that a tool can read the output.
// Every report gives the CPUs the process may use in its context beside the library's count of the
// machine's.

#include "Machine.h"

#include <benchmark/benchmark.h>

#include <ext/stdio_filebuf.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace benchsupport {

enum class Form { Console, Csv, Json };

// What the command line (or the library's environment defaults) asks for, read before
// benchmark::Initialize takes the flags out of it.
struct AskedForms {
    Form file = Form::Json;
    bool fileWanted = false;
};

inline AskedForms& Asked() {
    static AskedForms asked;
    return asked;
}

inline Form FormNamed(const std::string& name, Form otherwise) {
    if (name == "console")
        return Form::Console;
    if (name == "csv")
        return Form::Csv;
    if (name == "json")
        return Form::Json;
    return otherwise;
}

// The library's display reporter's form (--benchmark_format): the one it makes when none is given.
inline Form DisplayForm() {
    benchmark::BenchmarkReporter* display = benchmark::CreateDefaultDisplayReporter();
    if (dynamic_cast<benchmark::JSONReporter*>(display))
        return Form::Json;
    // The library has only these three.
    return dynamic_cast<benchmark::ConsoleReporter*>(display) ? Form::Console : Form::Csv;
}

// Standard output as it was at the start, for the form alone once the program's lines go to
// standard error.
inline std::ostream& FormStream() {
    static std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> buffer;
    static std::unique_ptr<std::ostream> stream;
    if (!stream) {
        std::fflush(stdout);
        std::cout.flush();
        const int form = dup(STDOUT_FILENO);
        if (form < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
            stream = std::make_unique<std::ostream>(std::cout.rdbuf());
            return *stream;
        }
        buffer = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(form, std::ios::out);
        stream = std::make_unique<std::ostream>(buffer.get());
    }
    return *stream;
}

// benchmark::Initialize, then what every benchmark program's start shares (see the top); false
// when the command line holds arguments the library does not know.
inline bool Initialize(int& argc, char** argv) {
    AskedForms& asked = Asked();
    const char* format = std::getenv("BENCHMARK_OUT_FORMAT");
    asked.file = FormNamed(format ? format : "json", Form::Json);
    asked.fileWanted = std::getenv("BENCHMARK_OUT") && *std::getenv("BENCHMARK_OUT");
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--benchmark_out_format=", 0) == 0)
            asked.file = FormNamed(arg.substr(23), asked.file);
        else if (arg.rfind("--benchmark_out=", 0) == 0)
            asked.fileWanted = arg.size() > 16;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    if (DisplayForm() != Form::Console)
        benchmark::CreateDefaultDisplayReporter()->SetOutputStream(&FormStream());
    benchmark::AddCustomContext("usable CPUs", std::to_string(UsableCpus()) +
                                                   " (sched_getaffinity; the library's CPU count above "
                                                   "is the machine's)");
    return true;
}

// A reporter of one of the forms: the library's display reporter, or the file's of --benchmark_out.
// A program that keeps the figures for lines of its own derives from it and overrides Observe.
class FormReporter : public benchmark::BenchmarkReporter {
public:
    // The display reporter (the form --benchmark_format asks for).
    FormReporter() : inner_(benchmark::CreateDefaultDisplayReporter()), form_(DisplayForm()) {
        SetOutputStream(&inner_->GetOutputStream());
        SetErrorStream(&inner_->GetErrorStream());
    }
    // The reporter of the file of --benchmark_out, in that form; the library gives it the file.
    explicit FormReporter(Form file) : owned_(Make(file)), inner_(owned_.get()), form_(file) {}

    bool ReportContext(const Context& context) override {
        inner_->SetOutputStream(&GetOutputStream());
        inner_->SetErrorStream(&GetErrorStream());
        return inner_->ReportContext(context);
    }
    void ReportRuns(const std::vector<Run>& runs) override {
        Observe(runs);
        if (form_ == Form::Console) {
            inner_->ReportRuns(runs);
        } else if (form_ == Form::Json) {
            // JSON has no NaN: a counter without a value (the library's coefficient of variation of
            // a counter whose mean is 0) is left out, as one that does not apply.
            std::vector<Run> defined = runs;
            for (Run& run : defined)
                std::erase_if(run.counters,
                              [](const auto& counter) { return std::isnan(counter.second.value); });
            inner_->ReportRuns(defined);
        } else {
            held_.insert(held_.end(), runs.begin(), runs.end());
        }
    }
    void Finalize() override {
        if (form_ == Form::Csv && !held_.empty()) {
            std::set<std::string> names;
            for (const Run& run : held_)
                for (const auto& [name, counter] : run.counters)
                    names.insert(name);
            for (Run& run : held_)
                for (const std::string& name : names)
                    run.counters.try_emplace(name, std::numeric_limits<double>::quiet_NaN());
            inner_->ReportRuns(held_);
            held_.clear();
        }
        inner_->Finalize();
        // Some programs end without running the static destructors that would flush it.
        GetOutputStream().flush();
    }

protected:
    // Every run as it is reported, in any form.
    virtual void Observe(const std::vector<Run>&) {}

private:
    static std::unique_ptr<benchmark::BenchmarkReporter> Make(Form form) {
        if (form == Form::Csv) {
            // The library marks its CSV form as going away; while it is there, it is kept whole.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
            return std::make_unique<benchmark::CSVReporter>();
#pragma GCC diagnostic pop
        }
        if (form == Form::Console)
            return std::make_unique<benchmark::ConsoleReporter>(benchmark::ConsoleReporter::OO_None);
        return std::make_unique<benchmark::JSONReporter>();
    }

    std::unique_ptr<benchmark::BenchmarkReporter> owned_;
    benchmark::BenchmarkReporter* inner_;
    Form form_;
    std::vector<Run> held_;
};

// benchmark::RunSpecifiedBenchmarks with the display reporter given (a program's own, else a plain
// one) and, where --benchmark_out asks for a file, its reporter, both of the forms above.
inline std::size_t RunBenchmarks(FormReporter* display = nullptr) {
    FormReporter plain;
    std::unique_ptr<FormReporter> file;
    if (Asked().fileWanted)
        file = std::make_unique<FormReporter>(Asked().file);
    return benchmark::RunSpecifiedBenchmarks(display ? display : &plain, file.get());
}

} // namespace benchsupport
