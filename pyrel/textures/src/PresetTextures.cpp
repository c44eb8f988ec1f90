/*
 * Draws textures from a fixed table of file names, element counts and styles. A request by name
 * finds its entry, lets SpriteSpans decide where sprites may sit across the width, and calls Shade
 * for the pixels of each span. Shade turns a position relative to the sprite's centre into colour
 * and opacity, mostly through value noise. The noise seed comes from the file name and the
 * sprite's number, so drawing a file again gives the same picture while its sprites differ from
 * one another.
 */
#include <pyreltextures/PresetTextures.h>

#include <QDir>

#include <algorithm>
#include <cmath>
#include <set>

namespace oxel::pyrel::textures {

namespace {

// Each value selects one case in Shade; a new one needs its own case there, or its sprites come
// out empty.
enum class Look { Smoke, Cloud, Dust, Flame, Plasma, Ripple, Streak, Star, Flash, Ember, Chunk };

struct Style {
    Look look;
    // Base colour from 0 to 1; the hot looks blend from it towards white or pale yellow where they
    // glow.
    float r, g, b;
    float density; // peak opacity (or a look's own strength)
};

struct Entry {
    PresetTexture texture;
    Style style;
};

// Built once, on the first call, and constant afterwards, so the pointers Find returns into it
// stay valid. File names must be unique because Find stops at the first match, and each entry
// needs at least one count because DrawPresetTexture takes the largest.
const std::vector<Entry>& Entries() {
    static const std::vector<Entry> entries = [] {
        std::vector<Entry> e;
        const auto add = [&](std::string name, std::vector<std::uint32_t> counts, Style style) {
            e.push_back({{std::move(name), std::move(counts)}, style});
        };
        for (int i = 1; i <= 4; ++i)
            add("muzzleFlash" + std::to_string(i) + ".png", {1}, {Look::Flash, 1.0f, 0.8f, 0.45f, 1.0f});
        add("missileSmoke.png", {3}, {Look::Smoke, 0.93f, 0.93f, 0.93f, 0.8f});
        add("rainStreak.png", {1}, {Look::Streak, 0.85f, 0.93f, 1.0f, 0.9f});
        add("stormCloud.png", {3}, {Look::Cloud, 0.55f, 0.56f, 0.6f, 0.9f});
        add("fluffyCloud.png", {6}, {Look::Cloud, 1.0f, 1.0f, 1.0f, 0.85f});
        // Density rises with the number: 0.4, 0.6, 0.8, 1.0.
        for (int i = 1; i <= 4; ++i)
            add("smokeThickness" + std::to_string(i) + ".png", {4},
                {Look::Smoke, 0.9f, 0.9f, 0.9f, 0.2f + 0.2f * float(i)});
        add("sparksStreak.png", {1}, {Look::Streak, 1.0f, 0.85f, 0.6f, 1.0f});
        add("sparksStar.png", {4}, {Look::Star, 1.0f, 0.9f, 0.7f, 1.0f});
        add("flameExplosion.png", {4}, {Look::Flame, 1.0f, 0.55f, 0.15f, 0.95f});
        // Both green and density grow with i. At i = 4 the density is 1.03, which is fine because
        // alpha is clamped when the pixel is stored.
        for (int i = 1; i <= 4; ++i)
            add("fireFerocity" + std::to_string(i) + ".png", {4},
                {Look::Flame, 1.0f, 0.5f + 0.05f * float(i), 0.12f, 0.55f + 0.12f * float(i)});
        for (std::uint32_t n = 1; n <= 5; ++n)
            add("emberVariation" + std::to_string(n) + ".png", {n}, {Look::Ember, 1.0f, 0.6f, 0.2f, 1.0f});
        add("sciFiShockwaveFlameBand.png", {2}, {Look::Flame, 1.0f, 0.5f, 0.1f, 0.9f});
        add("sciFiShockwavePlasmaBand.png", {2}, {Look::Plasma, 0.4f, 0.7f, 1.0f, 0.9f});
        add("sciFiShockwaveRippleBand.png", {2}, {Look::Ripple, 0.8f, 0.9f, 1.0f, 0.8f});
        add("sciFiShockwaveFlameTrail.png", {3}, {Look::Flame, 1.0f, 0.45f, 0.1f, 0.6f});
        add("sciFiShockwavePlasmaTrail.png", {3}, {Look::Plasma, 0.35f, 0.6f, 1.0f, 0.6f});
        add("sciFiShockwaveRippleTrail.png", {3}, {Look::Ripple, 0.75f, 0.85f, 1.0f, 0.5f});
        add("debrisConcrete.png", {5}, {Look::Chunk, 0.62f, 0.62f, 0.6f, 1.0f});
        add("debrisBrick.png", {5}, {Look::Chunk, 0.62f, 0.3f, 0.22f, 1.0f});
        // The falling debris splits the rock file in five, the exploding debris in four.
        add("debrisRock.png", {5, 4}, {Look::Chunk, 0.5f, 0.46f, 0.42f, 1.0f});
        add("debrisDust.png", {3}, {Look::Dust, 0.8f, 0.76f, 0.68f, 0.5f});
        add("debrisSand.png", {4}, {Look::Chunk, 0.83f, 0.74f, 0.52f, 1.0f});
        add("debrisMud.png", {4}, {Look::Chunk, 0.4f, 0.3f, 0.2f, 1.0f});
        add("debrisMasonry.png", {4}, {Look::Chunk, 0.75f, 0.72f, 0.68f, 1.0f});
        return e;
    }();
    return entries;
}

// --- deterministic noise ----------------------------------------------------------------------------
std::uint32_t Hash(std::uint32_t a, std::uint32_t b, std::uint32_t seed) {
    // Unsigned arithmetic wraps, so the products may overflow freely. Multiplication binds tighter
    // than ^, so each input is scaled before they are mixed.
    std::uint32_t h = seed * 0x9E3779B1u ^ a * 0x85EBCA77u ^ b * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Random value of one grid point. Dropping 8 bits leaves 24, which a float holds exactly, so the
// result stays below 1 instead of rounding up to it.
float Lattice(int x, int y, std::uint32_t seed) {
    return float(Hash(std::uint32_t(x), std::uint32_t(y), seed) >> 8) / float(1u << 24);
}

// Eases t between 0 and 1 with zero slope at both ends, so noise cells join without visible
// creases; 0.25 becomes 0.156.
float Smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}

// Value noise in [0, 1).
float Noise(float x, float y, std::uint32_t seed) {
    // floor, not a plain cast, keeps the cells even for negative coordinates: -0.3 lies in cell -1
    // at 0.7, where a cast would give cell 0.
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const float tx = Smooth(x - fx), ty = Smooth(y - fy);
    const float a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
    const float c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Three octaves, in [0, 1).
float Fbm(float x, float y, std::uint32_t seed) {
    // Each octave has twice the frequency and half the weight of the one before, and its own seed
    // so that the patterns do not line up. Dividing by 4 + 2 + 1 restores the range.
    return (Noise(x, y, seed) * 4.0f + Noise(x * 2.0f, y * 2.0f, seed + 1) * 2.0f +
            Noise(x * 4.0f, y * 4.0f, seed + 2)) /
           7.0f;
}

// FNV-1a over the bytes of the name. Renaming a file therefore changes its picture.
std::uint32_t NameSeed(const std::string& name) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name)
        h = (h ^ c) * 16777619u;
    return h;
}

// The envelope every look is multiplied by: 1 at the centre, 0 from the sprite's radius on.
float Envelope(float d) {
    if (d >= 1.0f)
        return 0.0f;
    // Squaring makes the slope zero at the rim too, so the fade has no visible edge; halfway out
    // the value is 0.5625.
    const float s = 1.0f - d * d;
    return s * s;
}

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

// The colour of a look at (x, y), in units of the sprite radius around its centre; zero alpha
// wherever the distance from the centre is 1 or more.
Rgba Shade(const Style& s, float x, float y, std::uint32_t seed, int index, float radiusPixels) {
    const float d = std::sqrt(x * x + y * y);
    if (d >= 1.0f)
        return {};
    const float env = Envelope(d);
    const float n = Fbm(x * 2.5f + 10.0f, y * 2.5f + 10.0f, seed);
    switch (s.look) {
    case Look::Smoke:
    case Look::Dust: {
        // Dust takes finer noise with another seed; smoke reuses n.
        const float grain = s.look == Look::Dust ? Fbm(x * 6.0f + 3.0f, y * 6.0f + 3.0f, seed + 7) : n;
        const float shade = 0.85f + 0.15f * grain;
        return {s.r * shade, s.g * shade, s.b * shade,
                s.density * std::pow(env, 0.8f) * (0.35f + 0.65f * grain)};
    }
    case Look::Cloud: {
        // At the centre, noise of 0.15 already gives a full body, while near the rim it must
        // exceed 0.45 to show at all. That makes the outline ragged.
        const float body = Clamp01((n + 0.55f * (1.0f - d) - 0.45f) * 4.0f);
        // Image y grows downwards, so the top gets 1 and the bottom 0.75, as if lit from above.
        const float light = 0.75f + 0.25f * Clamp01(0.5f - 0.5f * y);
        return {s.r * light, s.g * light, s.b * light, s.density * body * std::pow(env, 0.35f)};
    }
    case Look::Flame: {
        const float t = env * (0.45f + 0.55f * n);
        // Stays 0 up to t = 0.25 and reaches 1 at 0.875, so only the dense middle turns pale.
        const float hot = Clamp01(t * 1.6f - 0.4f);
        return {s.r + (1.0f - s.r) * hot, s.g + (0.95f - s.g) * hot, s.b + (0.75f - s.b) * hot,
                s.density * std::pow(t, 0.8f)};
    }
    case Look::Plasma: {
        const float core = std::exp(-6.0f * d * d);
        return {s.r + (1.0f - s.r) * core, s.g + (1.0f - s.g) * core, s.b,
                s.density * env * Clamp01(core + 0.35f * n)};
    }
    case Look::Ripple: {
        // A bell curve around 0.62 of the radius forms the ring. The envelope is only about 0.38
        // there, which the factor 2 below makes up for.
        const float q = (d - 0.62f) / 0.14f;
        return {s.r, s.g, s.b, s.density * env * std::exp(-q * q) * (0.7f + 0.3f * n) * 2.0f};
    }
    case Look::Streak: {
        // A narrow vertical line that does without the envelope: the bell curve fades it sideways
        // and 1 - y * y towards its ends.
        const float q = x / 0.1f;
        return {s.r, s.g, s.b, s.density * std::exp(-q * q) * (1.0f - y * y)};
    }
    case Look::Star: {
        // An eighth of pi per sprite. The cross repeats after a quarter turn, so four sprites show
        // four different poses.
        const float turn = 0.3926991f * float(index);
        const float u = x * std::cos(turn) - y * std::sin(turn);
        const float v = x * std::sin(turn) + y * std::cos(turn);
        const float rays = std::exp(-(u / 0.05f) * (u / 0.05f)) * (1.0f - std::fabs(v)) +
                           std::exp(-(v / 0.05f) * (v / 0.05f)) * (1.0f - std::fabs(u));
        const float core = std::exp(-10.0f * d * d);
        return {s.r, s.g, s.b, s.density * Clamp01(std::max(core, rays)) * std::pow(env, 0.3f)};
    }
    case Look::Flash: {
        // Weighting y squashes the glow into an ellipse about 0.45 of the radius high, with a
        // round core added below.
        const float q = std::sqrt(x * x + y * y * 5.0f);
        const float t =
            Envelope(q) * (0.5f + 0.5f * Fbm(x * 4.0f, y * 4.0f, seed)) + 0.6f * std::exp(-12.0f * d * d);
        const float hot = Clamp01(t * 1.4f - 0.3f);
        return {s.r + (1.0f - s.r) * hot, s.g + (0.95f - s.g) * hot, s.b + (0.8f - s.b) * hot,
                s.density * Clamp01(t) * env};
    }
    case Look::Ember: {
        // One of four sizes, 0.3 to 0.6 of the radius; the glow is zero from that size on.
        const float size = 0.3f + 0.1f * float(Hash(std::uint32_t(index), 0, seed) % 4u);
        const float q = d / size;
        const float glow = Envelope(q) * std::exp(-q * q);
        return {s.r, s.g + (0.95f - s.g) * glow, s.b, s.density * glow};
    }
    case Look::Chunk: {
        // An irregular polygon: seven corners at their own radii, straight edges between them.
        constexpr int corners = 7;
        const float angle = std::atan2(y, x) + 3.14159265f;
        const float step = 6.2831853f / float(corners);
        // atan2 can return pi, making the angle a full turn and the quotient 7; the remainder
        // brings it back to corner 0.
        const int k = int(angle / step) % corners;
        const float f = angle / step - std::floor(angle / step);
        // Radii lie between 0.6 and 0.92, inside the sprite. The remainder makes corner 7 equal
        // corner 0, which closes the outline.
        const auto cornerRadius = [&](int c) { return 0.6f + 0.32f * Lattice(c % corners, index, seed); };
        const float edge = cornerRadius(k) + (cornerRadius(k + 1) - cornerRadius(k)) * f;
        // Converts the distance to the edge into pixels, so the edge softens over 1.2 pixels at
        // any cell size.
        const float a = Clamp01((edge - d) * radiusPixels / 1.2f);
        const float shade =
            (0.7f + 0.3f * Fbm(x * 4.0f + 5.0f, y * 4.0f, seed + 3)) * (1.0f - 0.2f * (x + y));
        return {Clamp01(s.r * shade), Clamp01(s.g * shade), Clamp01(s.b * shade), s.density * a};
    }
    }
    return {};
}

// The stretches of the width (fractions of it) that hold one sprite each: every element of every
// split holds at least one sprite, and no sprite crosses an element border of any split.
std::vector<std::pair<double, double>> SpriteSpans(const std::vector<std::uint32_t>& counts) {
    // Cuts the width at the borders of every split at once. Equal fractions such as 1/2 and 2/4
    // give the same double, so the set keeps one.
    std::set<double> borders = {0.0, 1.0};
    for (std::uint32_t n : counts)
        for (std::uint32_t k = 1; k < n; ++k)
            borders.insert(double(k) / double(n));
    const std::vector<double> b(borders.begin(), borders.end());
    struct Span {
        double from, to;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> elements; // (split count, element)
    };
    std::vector<Span> spans;
    for (std::size_t i = 0; i + 1 < b.size(); ++i) {
        Span span{b[i], b[i + 1], {}};
        // The middle is well away from any border, so rounding cannot put the span into a
        // neighbouring element.
        const double middle = (b[i] + b[i + 1]) * 0.5;
        for (std::uint32_t n : counts)
            span.elements.emplace_back(n, std::uint32_t(middle * double(n)));
        spans.push_back(span);
    }
    std::set<std::pair<std::uint32_t, std::uint32_t>> uncovered;
    for (std::uint32_t n : counts)
        for (std::uint32_t k = 0; k < n; ++k)
            uncovered.emplace(n, k);
    std::vector<std::pair<double, double>> chosen;
    // Greedy choice: take the span that covers the most elements still empty, the wider one on a
    // tie. For counts 5 and 4 the outer fifths go first, then 0.25 to 0.4 and 0.6 to 0.75, and
    // last a tenth beside the middle: five sprites. Each element contains some span, so every
    // round covers something and the loop ends.
    while (!uncovered.empty()) {
        const Span* best = nullptr;
        std::size_t bestGain = 0;
        for (const Span& span : spans) {
            std::size_t gain = 0;
            for (const auto& element : span.elements)
                gain += uncovered.count(element);
            // best is null only until the first gain above 0, which the first test accepts, so the
            // tie test never dereferences null.
            if (gain > bestGain ||
                (gain == bestGain && gain > 0 && span.to - span.from > best->to - best->from)) {
                best = &span;
                bestGain = gain;
            }
        }
        for (const auto& element : best->elements)
            uncovered.erase(element);
        chosen.emplace_back(best->from, best->to);
    }
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

const Entry* Find(const std::string& name) {
    for (const Entry& entry : Entries())
        if (entry.texture.FileName == name)
            return &entry;
    return nullptr;
}

} // namespace

const std::vector<PresetTexture>& PresetTextures() {
    static const std::vector<PresetTexture> textures = [] {
        std::vector<PresetTexture> list;
        for (const Entry& entry : Entries())
            list.push_back(entry.texture);
        return list;
    }();
    return textures;
}

QImage DrawPresetTexture(const std::string& fileName, int cellSize) {
    const Entry* entry = Find(fileName);
    if (!entry || cellSize < 1)
        return {};
    const std::uint32_t widest =
        *std::max_element(entry->texture.ElementCounts.begin(), entry->texture.ElementCounts.end());
    const int width = cellSize * int(widest);
    const int height = cellSize;
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, and the loops below skip those without alpha.
    image.fill(Qt::transparent);
    const std::uint32_t seed = NameSeed(fileName);
    const auto spans = SpriteSpans(entry->texture.ElementCounts);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const double left = spans[i].first * width, right = spans[i].second * width;
        const double cx = (left + right) * 0.5, cy = height * 0.5;
        // Half a pixel inside the span and the height, so that border pixels stay transparent.
        const double radius = std::min(right - left, double(height)) * 0.5 - 0.5;
        // Happens at a cell size of 1, where the image stays fully transparent.
        if (radius <= 0.0)
            continue;
        for (int y = 0; y < height; ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = int(std::floor(left)); x < int(std::ceil(right)) && x < width; ++x) {
                // Samples at pixel centres. In a span 64 wide the radius is 31.5 and the first
                // column's centre lies 31.5 from the middle, so u is -1 and Shade returns nothing.
                const float u = float((x + 0.5 - cx) / radius), v = float((y + 0.5 - cy) / radius);
                const Rgba c =
                    Shade(entry->style, u, v, seed + std::uint32_t(i) * 101u, int(i), float(radius));
                // Spans may share a pixel column when a border falls inside it; skipping keeps the
                // neighbour's pixel.
                if (c.a <= 0.0f)
                    continue;
                // Clamping comes first, since a value above 1 would overflow its 8 bits in qRgba.
                const auto byte = [](float f) { return int(std::lround(Clamp01(f) * 255.0f)); };
                row[x] = qRgba(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
            }
        }
    }
    return image;
}

// Stops at the first failure and leaves the files already written. The folder must exist, and a
// cell size below 1 fails on the first file because its image is null.
std::string WritePresetTextures(const QString& folder, int cellSize) {
    const QDir dir(folder);
    for (const PresetTexture& texture : PresetTextures()) {
        const QImage image = DrawPresetTexture(texture.FileName, cellSize);
        if (image.isNull() || !image.save(dir.filePath(QString::fromStdString(texture.FileName)), "PNG"))
            return texture.FileName;
    }
    return {};
}

} // namespace oxel::pyrel::textures
