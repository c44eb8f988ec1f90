// Property evaluation is the innermost loop of rendering: every animated property of every layer
// of every frame. These measure ValueAtTime with the curve tables already built (hot caches),
// each beside a bare baseline that does the same arithmetic on flat arrays in the same run: the
// same time table, the same automatic motion-path handles and arc-length table, values equal to
// six significant figures. The summary gives the ratios and the goals.

#include <project/AbstractExpressionEngine.h>
#include <project/PropertyManager.h>

#include <InterleavedRuns.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

// Every allocation of the program is counted, so that the evaluation path shows that it makes none.
namespace {
// Loop reads this before and after its timed iterations and reports the difference. Relaxed
// increments are enough, because the number is a plain count that orders no other memory.
std::atomic<long long> allocations{0};
}
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc may return null for zero bytes, while operator new must return a usable pointer, so a
    // request for 0 asks for 1.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Memory now comes from malloc, so both forms of delete are replaced to hand it back to free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

using namespace oxel::project;
using PM = PropertyManager;

namespace {

// ---- the fixtures ----

struct Fixture {
    // CreateProperty fills id through the pointer each fixture passes. The engine and the
    // composition stay null in all fixtures here. first and last are the inclusive ends of the
    // keyed range in milliseconds; a fixture whose keys end elsewhere than 2000 must set last, as
    // ManyKeys does.
    PropertyManagerPtr manager = PM::Create();
    PM::PropertyID id;
    std::shared_ptr<AbstractExpressionEngine> engine;
    std::shared_ptr<CompositionAsset> composition;
    int first = 0, last = 2000;

    PropertyValue At(int time) { return manager->ValueAtTime(id, time, engine, composition); }
};

// Two float keys, straight line.
Fixture Linear() {
    Fixture f;
    f.manager->CreateProperty("opacity", 100.0f, PM::Animatable, &f.id);
    f.manager->SetKeyFrame("opacity", 0, 0.0f);
    f.manager->SetKeyFrame("opacity", 2000, 100.0f);
    return f;
}

// Two float keys eased with temporal handles.
constexpr float kEase = 600.0f;
Fixture TemporalBezier() {
    Fixture f;
    f.manager->CreateProperty("opacity", 100.0f, PM::Animatable, &f.id);
    f.manager->SetKeyFrame("opacity", 0, 0.0f);
    f.manager->SetKeyFrame("opacity", 2000, 100.0f);
    f.manager->EditKeyFrames("opacity", [](KeyFrame& key) {
        key.SetType(3);
        // Handles are offsets from their key. The outgoing one puts a control time at 0 + 600 and
        // the incoming one at 2000 - 600 = 1400, the same figures BareBezier gives its table.
        // Their value offset is 0, so the curve eases in time only.
        if (key.Time() == 0)
            key.SetOutgoingPoint(KtPoint2_32f(kEase, 0));
        else
            key.SetIncomingPoint(KtPoint2_32f(-kEase, 0));
    });
    return f;
}

// A 3-key motion path of 3D positions (the pieces follow the path's arc length).
const std::array<KtPoint3_32f, 3> kPath = {KtPoint3_32f(0, 0, 0), KtPoint3_32f(640, 120, -50),
                                           KtPoint3_32f(1280, 720, 0)};
// The keys land at 0, 1000 and 2000, which fits the default last and the split at 1000 in
// BareMotionPath::Value. Moving them means changing both.
Fixture MotionPath() {
    Fixture f;
    f.manager->CreateSpatialProperty("position", KtPoint3_32f(), PM::Animatable, &f.id);
    for (int i = 0; i < 3; ++i)
        f.manager->SetKeyFrame("position", i * 1000, kPath[std::size_t(i)]);
    return f;
}

// count float keys 100 ms apart with values from a fixed seed; curved, each piece has a time table.
constexpr int kSpacing = 100;
std::vector<float> KeyValues(int count) {
    // The seed must stay constant: ManyKeys and BareKeys each call this separately and agree only
    // because they draw the same sequence.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(0.0f, 100.0f);
    std::vector<float> values(std::size_t(count), 0.0f);
    for (float& v : values)
        v = value(random);
    return values;
}
Fixture ManyKeys(int count, bool curved) {
    Fixture f;
    f.manager->CreateProperty("opacity", 0.0f, PM::Animatable, &f.id);
    const std::vector<float> values = KeyValues(count);
    for (int i = 0; i < count; ++i) {
        KeyFrame key(i * kSpacing, values[std::size_t(i)]);
        if (curved) {
            key.SetType(3);
            // The handles reach 30 ms to each side, so the piece from 100 to 200 has control times
            // 130 and 170.
            key.SetIncomingPoint(KtPoint2_32f(-kSpacing * 0.3f, 0));
            key.SetOutgoingPoint(KtPoint2_32f(kSpacing * 0.3f, 0));
        }
        f.manager->AddKeyFrame("opacity", key);
    }
    // The last key sits at (count - 1) * 100: 100 for 2 keys, 999900 for 10000.
    f.last = (count - 1) * kSpacing;
    return f;
}

// ---- the bare baselines: the same arithmetic on flat arrays ----

double Cubic(double c0, double c1, double c2, double c3, double s) {
    const double u = 1.0 - s;
    // c1 and c2 are absolute control values, not offsets from the ends. s = 0 gives c0 and s = 1
    // gives c3.
    return c3 * s * s * s + 3.0 * c2 * s * s * u + 3.0 * c1 * s * u * u + c0 * u * u * u;
}

// Sampled inverse of a piece's time curve, refined by halving the parameter as the document does.
struct BareTimeTable {
    // The two vectors run in parallel. They are copied from a map, so times is strictly
    // increasing, which the search and the division in Param rely on.
    std::vector<int> times;
    std::vector<double> params;

    BareTimeTable(int t0, int t1, float out, float in) {
        std::map<int, double> table{{t0, 0.0}, {t1, 1.0}};
        const double c1 = double(t0) + double(out), c2 = double(float(t1) + in);
        // Halving stops once a stretch is no longer than 1% of the piece: 20 ms for 0 to 2000. A
        // piece under 100 ms gets 0, and then the depth limit or a repeated time ends the
        // recursion.
        const int span = int(double(t1 - t0) * 0.01);
        Subdivide(table, {t0, 0.0}, {t1, 1.0}, t0, c1, c2, t1, span, 0);
        for (const auto& [time, param] : table) {
            times.push_back(time);
            params.push_back(param);
        }
    }
    static void Subdivide(std::map<int, double>& table, std::pair<int, double> left,
                          std::pair<int, double> right, double c0, double c1, double c2, double c3, int span,
                          int depth) {
        if (right.first - left.first <= span || depth >= 16)
            return;
        const double s = left.second + (right.second - left.second) * 0.5;
        // The time is cut to a whole millisecond. With control times 0, 600, 1400 and 2000, s =
        // 0.5 gives 1000, and s = 0.25 gives 481.25, stored under 481.
        const int key = int(Cubic(c0, c1, c2, c3, s));
        // A time already in the table keeps its first parameter and ends this branch. No two
        // entries therefore share a time.
        if (!table.emplace(key, s).second)
            return;
        Subdivide(table, left, {key, s}, c0, c1, c2, c3, span, depth + 1);
        Subdivide(table, {key, s}, right, c0, c1, c2, c3, span, depth + 1);
    }
    double Param(int time) const {
        const std::size_t upper =
            std::size_t(std::upper_bound(times.begin(), times.end(), time) - times.begin());
        // upper_bound finds the first entry later than time, so 0 means time lies before the piece
        // and the size means it is at or past the end. Both return the end parameter, and between
        // them lower and upper are valid neighbours.
        if (upper == 0)
            return params.front();
        if (upper == times.size())
            return params.back();
        const std::size_t lower = upper - 1;
        return params[lower] +
               (double(time) - double(times[lower])) *
                   ((params[upper] - params[lower]) / (double(times[upper]) - double(times[lower])));
    }
};

float BareLinear(int time) {
    // The constants repeat the keys of Linear and must change with them. Time 500 gives 0 + 500 *
    // (100 / 2000) = 25.
    const double a = 0.0, b = 100.0, t1 = 0.0, t2 = 2000.0;
    return float(a + (double(time) - t1) * ((b - a) / (t2 - t1)));
}

struct BareBezier {
    // The table is built with the object, before any timing, so Value pays only for the search and
    // the cubic.
    BareTimeTable table{0, 2000, kEase, -kEase};
    float Value(int time) const {
        const double s = table.Param(time), u = 1.0 - s, a = 0.0, b = 100.0;
        // With no value offset on the handles, the inner control values equal the end values a and
        // b. At s = 0.5 the last two terms give 37.5 + 12.5 = 50.
        return float(u * u * u * a + 3.0 * s * u * u * a + 3.0 * s * s * u * b + s * s * s * b);
    }
};

// The motion path: automatic handles from the neighbours, 20 chords per piece, positions moving
// at an even speed along the path.
struct BareMotionPath {
    using V = KtVector3_32f;
    // in and out hold offsets from the key position, not positions. Value and the control array
    // add them to p.
    std::array<V, 3> p, in, out;
    struct Piece {
        // Entry 0 is the start of the piece, the steps from 0.05 to 0.95 add up to 19 more and the
        // end adds the last, which makes 21. A finer step needs larger arrays.
        std::array<double, 21> lengths, params;
        int count = 0;
        std::array<double, 12> control; // for the arc length, as the table is built
    };
    std::array<Piece, 2> pieces;

    BareMotionPath() {
        for (int i = 0; i < 3; ++i)
            p[i] = V(kPath[i].x, kPath[i].y, kPath[i].z);
        for (int i = 0; i < 3; ++i) {
            // An end key stands in for its own absent neighbour. For key 0 that makes d1 zero and
            // q equal to the key, so in is zero and out reaches halfway to the next key: (320, 60,
            // -25).
            const V prev = i > 0 ? p[i - 1] : p[i], next = i < 2 ? p[i + 1] : p[i];
            const V m1 = (prev + p[i]) * 0.5f, m2 = (p[i] + next) * 0.5f;
            const float d1 = (p[i] - prev).Length(), d2 = (next - p[i]).Length(), sum = d2 + d1;
            // sum is zero when both neighbours lie on the key, and the division then uses 1
            // instead. Since |sum| + 1 is at least 1, the threshold comes to 1e-5.
            const bool zero = std::fabs(sum) <= 1e-5f * std::fmin(std::fabs(sum) + 1.0f, 1.0f);
            // q splits the line between the two midpoints in the ratio d1 to d2. The handles in
            // and out thus point in opposite directions, with lengths in that same ratio, and the
            // path passes the key without a corner.
            const V q = m1 + (m2 - m1) * (d1 / (zero ? 1.0f : sum));
            in[i] = m1 - q;
            out[i] = m2 - q;
        }
        for (int k = 0; k < 2; ++k) {
            Piece& piece = pieces[k];
            for (int c = 0; c < 3; ++c) {
                piece.control[c] = p[k][c];
                // This control point is summed in double, the next one in float and then widened.
                // Value sums both in double from p, in and out, so this array serves the length
                // table alone.
                piece.control[3 + c] = double(p[k][c]) + double(out[k][c]);
                piece.control[6 + c] = double(p[k + 1][c] + in[k + 1][c]);
                piece.control[9 + c] = p[k + 1][c];
            }
            piece.lengths[0] = 0.0;
            piece.params[0] = 0.0;
            piece.count = 1;
            double total = 0.0;
            V previous = p[k];
            double s = 0.05;
            // A sample that adds no length replaces the parameter of the last entry instead of
            // adding one. This keeps lengths strictly increasing, so Value never divides by zero;
            // a piece of no length ends with one entry whose parameter is 1.
            const auto add = [&piece](double length, double param) {
                if (length == piece.lengths[piece.count - 1])
                    piece.params[piece.count - 1] = param;
                else
                    piece.lengths[piece.count] = length, piece.params[piece.count++] = param;
            };
            // Each sample is rounded to float before its chord is measured, while the chords add
            // up in double.
            do {
                V point;
                for (int c = 0; c < 3; ++c)
                    point[c] = float(Cubic(piece.control[c], piece.control[3 + c], piece.control[6 + c],
                                           piece.control[9 + c], s));
                total += double((previous - point).Length());
                add(total, s);
                previous = point;
                s += 0.05;
            } while (s < 1.0);
            // The last chord runs to the key itself and is entered at exactly 1.0, not at the
            // accumulated s.
            total += double((previous - p[k + 1]).Length());
            add(total, 1.0);
        }
    }

    KtPoint3_32f Value(int time) const {
        // Time 1000 belongs to the second piece, at its start. For 1500, k is 1 and c is 0.5, half
        // of that piece's length.
        const int k = time < 1000 ? 0 : 1;
        const Piece& piece = pieces[std::size_t(k)];
        const double c = std::clamp((double(time) - k * 1000.0) / 1000.0, 0.0, 1.0);
        const double length = c * piece.lengths[std::size_t(piece.count - 1)];
        const double* end = piece.lengths.data() + piece.count;
        const std::size_t upper =
            std::size_t(std::upper_bound(piece.lengths.data(), end, length) - piece.lengths.data());
        // At the full length no entry is greater, so upper equals count and s stays at the end of
        // the piece. Otherwise upper is at least 1, because lengths[0] is 0 and length is never
        // negative.
        double s = 1.0;
        if (upper < std::size_t(piece.count)) {
            const std::size_t lower = upper - 1;
            s = piece.params[lower] +
                (length - piece.lengths[lower]) * ((piece.params[upper] - piece.params[lower]) /
                                                   (piece.lengths[upper] - piece.lengths[lower]));
        }
        const double u = 1.0 - s;
        KtPoint3_32f result;
        for (int c = 0; c < 3; ++c) {
            const double p0 = p[k][c], p3 = p[k + 1][c];
            const double p1 = p0 + double(out[k][c]), p2 = p3 + double(in[k + 1][c]);
            result[c] = float(u * u * u * p0 + 3.0 * s * u * u * p1 + 3.0 * s * s * u * p2 + s * s * s * p3);
        }
        return result;
    }
};

struct BareKeys {
    std::vector<int> times;
    std::vector<float> values;
    // The values come from the same seeded draw as in ManyKeys, and the times use the same
    // spacing, so both sides hold identical keys.
    explicit BareKeys(int count) : values(KeyValues(count)) {
        for (int i = 0; i < count; ++i)
            times.push_back(i * kSpacing);
    }
    float Value(int time) const {
        const std::size_t upper =
            std::size_t(std::upper_bound(times.begin(), times.end(), time) - times.begin());
        if (upper == 0)
            return values.front();
        if (upper == times.size())
            return values.back();
        // A time equal to a key takes that key as lower, and the fraction is 0. Time 250 lies
        // between keys 2 and 3 and gives the middle of their values.
        const std::size_t lower = upper - 1;
        const double a = values[lower], b = values[upper], t1 = times[lower], t2 = times[upper];
        return float(a + (double(time) - t1) * ((b - a) / (t2 - t1)));
    }
};

// ---- agreement of the two sides ----

bool Close(double a, double b) {
    // The tolerance is relative: 0.0005 at 100. The floor of 1e-3 keeps it at 5e-9 near zero,
    // where a purely relative test would fail on tiny rounding differences.
    return std::fabs(a - b) <= 5e-6 * std::max({std::fabs(a), std::fabs(b), 1e-3});
}
// boost::get throws if the property holds another type, so each overload fits only fixtures with
// its own value type.
bool Agree(const PropertyValue& real, float bare) {
    return Close(boost::get<float>(real), bare);
}
bool Agree(const PropertyValue& real, const KtPoint3_32f& bare) {
    const KtPoint3_32f& p = boost::get<KtPoint3_32f>(real);
    return Close(p.x, bare.x) && Close(p.y, bare.y) && Close(p.z, bare.z);
}

// ---- the timed loops ----

// Times that visit the keyed range: sequential steps of 7 ms, or a fixed random draw.
struct Times {
    std::vector<int> random;
    int first, last;
    // Both ends are left out, so that the timed calls interpolate between keys and do not take the
    // shortcuts at the first and last key. For 0 to 2000 the times run from 1 to 1999.
    Times(int first_, int last_) : first(first_ + 1), last(last_ - 1) {
        std::mt19937 engine(11);
        std::uniform_int_distribution<int> pick(first, last);
        // The size must be a power of two, because Loop wraps its index with a mask. Drawing the
        // times here keeps the generator out of the timed loop.
        random.resize(8192);
        for (int& t : random)
            t = pick(engine);
    }
};

template <typename Evaluate>
void Loop(benchmark::State& state, const Times& times, bool random, const Evaluate& evaluate) {
    const long long before = allocations.load();
    std::size_t i = 0;
    int time = times.first;
    for (auto _ : state) {
        if (random) {
            benchmark::DoNotOptimize(evaluate(times.random[i]));
            i = (i + 1) & (times.random.size() - 1);
        } else {
            benchmark::DoNotOptimize(evaluate(time));
            // The step goes back to the start before it could pass last. With 1999, time 1996 is
            // the final one visited, then 1 again.
            time = time >= times.last - 7 ? times.first : time + 7;
        }
    }
    // kAvgIterations divides the difference by the number of iterations, so the counter reads as
    // allocations per evaluation.
    state.counters["allocs"] =
        benchmark::Counter(double(allocations.load() - before), benchmark::Counter::kAvgIterations);
}

// Builds the tables, checks the bare side against ValueAtTime over the keyed range, then times one
// of the two.
template <typename Bare>
void Run(benchmark::State& state, Fixture f, const Bare& bare, bool real, bool random = false) {
    // Up to 39999 ms every millisecond is compared. For 10000 keys the step is 999900 / 20000 =
    // 49, still less than the 100 ms between keys, so each piece is evaluated at least once before
    // timing.
    const int step = std::max(1, (f.last - f.first) / 20000);
    for (int t = f.first; t <= f.last; t += step) {
        if (!Agree(f.At(t), bare(t))) {
            // Returning here leaves the benchmark untimed. The message reaches the reporter as an
            // error, which the summary prints at its end.
            state.SkipWithError(("the bare baseline disagrees at " + std::to_string(t)).c_str());
            return;
        }
    }
    const Times times(f.first, f.last);
    if (real)
        Loop(state, times, random, [&f](int t) { return f.At(t); });
    else
        Loop(state, times, random, bare);
}

void Register(const std::string& name, const std::function<void(benchmark::State&)>& run) {
    // Only aggregates of the five repetitions are reported, and SummaryReporter takes the median
    // from them. Without repetitions there would be no median to find.
    benchmark::RegisterBenchmark(name.c_str(), run)->Repetitions(5)->ReportAggregatesOnly(true);
}

// The summary depends on two of these: 2 is the base of the many-keys table, and 10000 is the
// count that gets a verdict.
const int kKeyCounts[] = {2, 100, 1000, 10000};

void RegisterAll() {
    for (const bool real : {false, true}) {
        // These names are also the keys by which PrintSummary looks up its results. A changed name
        // or suffix there makes the row come out as not measured, or drop out.
        const std::string side = real ? "/ValueAtTime" : "/Bare";
        Register("Linear" + side, [real](benchmark::State& s) { Run(s, Linear(), BareLinear, real); });
        Register("TemporalBezier" + side, [real](benchmark::State& s) {
            const BareBezier bare;
            Run(
                s, TemporalBezier(), [&bare](int t) { return bare.Value(t); }, real);
        });
        Register("MotionPath3D" + side, [real](benchmark::State& s) {
            const BareMotionPath bare;
            Run(
                s, MotionPath(), [&bare](int t) { return bare.Value(t); }, real);
        });
        for (const int count : kKeyCounts) {
            for (const bool random : {false, true}) {
                const std::string order = random ? "/Random" : "/Sequential";
                // The captures are copies, because the loop variables are gone by the time the
                // benchmark runs.
                Register("Keys/" + std::to_string(count) + order + side, [=](benchmark::State& s) {
                    const BareKeys bare(count);
                    Run(
                        s, ManyKeys(count, false), [&bare](int t) { return bare.Value(t); }, real, random);
                });
            }
        }
    }
    for (const int count : kKeyCounts) {
        for (const bool random : {false, true}) {
            Register("CurvedKeys/" + std::to_string(count) + (random ? "/Random" : "/Sequential"),
                     [=](benchmark::State& s) {
                         Fixture f = ManyKeys(count, true);
                         // There is no bare side here, so this pass does the warming that the
                         // comparison in Run does for the others. It touches every piece, and its
                         // results are dropped.
                         for (int t = f.first; t <= f.last; ++t)
                             f.At(t);
                         Loop(s, Times(f.first, f.last), random, [&f](int t) { return f.At(t); });
                     });
        }
    }
    // The floor of every call: the property found by its identifier and its static value returned.
    Register("Static/ValueAtTime", [](benchmark::State& s) {
        // The property has no keys, so the default range only supplies times to ask for.
        Fixture f;
        f.manager->CreateProperty("opacity", 100.0f, PM::Animatable, &f.id);
        Loop(s, Times(f.first, f.last), false, [&f](int t) { return f.At(t); });
    });
    Register("Linear/ByName", [](benchmark::State& s) {
        Fixture f = Linear();
        f.At(1); // works the piece out before the timed loop
        Loop(s, Times(f.first, f.last), false,
             [&f](int t) { return f.manager->ValueAtTime("opacity", t, f.engine, f.composition); });
    });
}

// ---- the summary ----

class SummaryReporter : public benchsupport::FormReporter {
public:
    void Observe(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred)
                errors_[run.run_name.function_name] = run.error_message;
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                ns_[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
    }

    void PrintSummary() const {
        std::printf("\nMedian CPU time per evaluation, hot caches\n");
        std::printf("  %-24s %12s %10s %8s  %s\n", "case", "ValueAtTime", "bare", "ratio", "goal");
        struct Row {
            const char* label;
            std::string name;
            double goal;
        } rows[] = {{"linear, 2 keys", "Linear", 6},
                    {"temporal Bezier", "TemporalBezier", 3},
                    {"3-key 3D motion path", "MotionPath3D", 3}};
        for (const Row& row : rows)
            Ratio(row.label, row.name + "/ValueAtTime", row.name + "/Bare", row.goal);
        // A goal of 0 makes Ratio print the figures without a verdict.
        for (const int count : kKeyCounts)
            for (const char* order : {"Sequential", "Random"})
                Ratio(("linear, " + std::to_string(count) + " keys, " + order).c_str(),
                      "Keys/" + std::to_string(count) + "/" + order + "/ValueAtTime",
                      "Keys/" + std::to_string(count) + "/" + order + "/Bare", 0);

        std::printf("\nMany keys against two keys (goal: 10,000 keys at random times within 4x)\n");
        for (const char* kind : {"Keys", "CurvedKeys"}) {
            // The first letter tells the two kinds apart: Keys has a ValueAtTime and a Bare side,
            // CurvedKeys has no suffix. The base is the two-key random case for the sequential
            // rows as well.
            const std::string two = std::string(kind) + "/2/Random" + (kind[0] == 'K' ? "/ValueAtTime" : "");
            for (const int count : kKeyCounts) {
                for (const char* order : {"Sequential", "Random"}) {
                    const std::string name = std::string(kind) + "/" + std::to_string(count) + "/" + order +
                                             (kind[0] == 'K' ? "/ValueAtTime" : "");
                    const double ns = Time(name), base = Time(two);
                    // Time gives 0 for a case that did not run, for instance when a filter left it
                    // out. Its row is skipped, which also avoids dividing by zero.
                    if (ns <= 0 || base <= 0)
                        continue;
                    std::printf("  %-11s %6d keys %-10s %8.2f ns  %5.2fx", kind, count, order, ns, ns / base);
                    if (count == 10000 && order[0] == 'R')
                        std::printf("  within 4x: %s", ns / base <= 4 ? "yes" : "NO");
                    std::printf("\n");
                }
            }
        }
        for (const auto& [name, error] : errors_)
            std::printf("  %s: %s\n", name.c_str(), error.c_str());
    }

private:
    void Ratio(const std::string& label, const std::string& real, const std::string& bare,
               double goal) const {
        const double r = Time(real), b = Time(bare);
        // Either side missing makes the ratio meaningless, so the row says so instead of dividing.
        if (r <= 0 || b <= 0) {
            std::printf("  %-24s not measured\n", label.c_str());
            return;
        }
        std::printf("  %-24s %9.2f ns %7.2f ns %7.2fx", label.c_str(), r, b, r / b);
        if (goal > 0)
            std::printf("  within %gx: %s", goal, r / b <= goal ? "yes" : "NO");
        std::printf("\n");
    }
    double Time(const std::string& name) const {
        // A plain lookup with find keeps the method const and adds no empty entries for absent
        // names.
        const auto it = ns_.find(name);
        return it == ns_.end() ? 0.0 : it->second;
    }

    std::map<std::string, double> ns_;
    std::map<std::string, std::string> errors_;
};

} // namespace

int main(int argc, char** argv) {
    // The cases are created at run time, so they must be registered before RunBenchmarks. The
    // summary comes after it, once the reporter has collected the medians.
    RegisterAll();
    if (!benchsupport::InitializeInterleaved(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchsupport::RunBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}
