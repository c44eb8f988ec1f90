#pragma once
// What the picture matrix draws: small projects whose timelines hold one cell of content after
// another (a module on a layer or a clip, a transition, a text, masks, particles, a 3D scene, a
// nested shot whose values come from expressions, speed changes, stills), each under one layer
// switch, built with the program's own layer makers over media that ffmpeg makes at test time.
// A module's values are chosen from its catalogue row, so that a module added to the catalogue is
// drawn by the matrix without a word of its own.

#include "MatrixPaths.h"

#include <plugintest/Catalogue.h>

#include <project/AbstractPluginManager.h>
#include <project/Project.h>

#include <QString>

#include <functional>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace matrixtest {

// The switches a layer takes in the composite shot's layer row, and the viewer's render quality,
// which the export leaves at its best.
enum class Switch { None, MotionBlur, ThreeD, Quality, Collapse };
std::string SwitchName(Switch s);

// One cell of a batch: its content, and the frames of the timeline it owns.
struct Cell {
    Cell(std::string what, int from, int frames) : content(std::move(what)), first(from), count(frames) {}

    std::string content;
    int first = 0;
    int count = 0;
    // A still damaged on disk: its file, which a stopped export must name, and where it lies in the
    // frame (pixels of the timeline); the rest of the frame must render.
    std::wstring damagedFile;
    int stillX = 0, stillY = 0, stillWidth = 0, stillHeight = 0;
};

// A project of cells on one timeline, under one switch.
struct Batch {
    oxel::project::ProjectPtr project;
    Timeline timeline;
    std::vector<Cell> cells;
    // What the user does once the project is open and its first picture shown, if anything.
    std::function<void()> afterOpen;
};

// The files the cells show, made by ffmpeg in the folder.
struct Media {
    // A moving test pattern, and one of other colours (a transition's second clip, a scene's back
    // plane).
    QString clip;
    QString map;
    // A still, which each stills batch copies into a healthy file and one cut short once read.
    QString still;
    bool Make(const QString& folder, std::string* errors);
};

// A module of the catalogue with the values the matrix gives it.
struct ModuleValue {
    std::string key;
    oxel::project::PropertyValue value;
    std::string text; // "radius = 9"
};
std::vector<ModuleValue> VisibleValues(const oxel::plugintest::catalogue::Module& module,
                                       const kcore::KtID& otherLayer, int width, int height);
std::string ValuesText(const std::vector<ModuleValue>& values);

// The catalogue's picture modules (video effects, or transitions), in name order; the audio
// modules draw nothing and are left to the audio suites.
std::vector<const oxel::plugintest::catalogue::Module*> VideoEffects();
std::vector<const oxel::plugintest::catalogue::Module*> VideoTransitions();
// The catalogue's categories of video effects, each a family of the matrix.
std::vector<std::wstring> EffectCategories();

inline constexpr int kWidth = 160;
inline constexpr int kHeight = 90;

class ContentMaker {
public:
    ContentMaker(std::shared_ptr<oxel::project::AbstractPluginManager> plugins, Media media);

    // Each module on a moving video layer of a composite shot, under the switch; without effects
    // (withEffects false) the same layers bare, the picture a module must change.
    Batch ModulesOnLayers(const std::vector<const oxel::plugintest::catalogue::Module*>& modules, Switch s,
                          bool withEffects = true);
    // Each module on a clip alone on the editor sequence, at the same values.
    Batch ModulesOnClips(const std::vector<const oxel::plugintest::catalogue::Module*>& modules);
    // Each transition between two clips of the editor sequence.
    Batch Transitions(const std::vector<const oxel::plugintest::catalogue::Module*>& transitions);
    // Texts, a plane, and a clip's layer under masks.
    Batch TextAndMasks(Switch s);
    Batch Particles(Switch s);
    Batch Scene3D(Switch s);
    Batch NestedExpressions(Switch s);
    Batch SpeedChanges();
    Batch Stills(Switch s);

    // The loaded module of a catalogue row; empty when the host did not load it.
    std::shared_ptr<oxel::project::AbstractPlugin>
    Plugin(const oxel::plugintest::catalogue::Module& module) const;

private:
    oxel::project::ProjectPtr NewProject() const;

    std::shared_ptr<oxel::project::AbstractPluginManager> m_plugins;
    Media m_media;
};

} // namespace matrixtest
