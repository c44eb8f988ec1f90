#pragma once
// The check a project read from a file passes before any view of the program sees it: every object
// has an identifier of its own, and every reference between objects leads where it should. What
// fails is repaired (a fresh identifier, a reference set to the object's holder or cleared, a clip
// or layer that shows an asset the project does not hold taken out), and each repair is named for
// whoever opened the file. The views then take the document as it is.

#include <project/ProjectApi.h>

#include <cstdint>
#include <string>
#include <vector>

namespace oxel::project {

class Project;

struct PROJECT_API DocumentRepair {
    enum class Kind : std::uint8_t {
        SharedIdentifier,   // an object before it has the identifier: it has one of its own now
        MissingIdentifier,  // the null identifier: it has one now
        MissingAsset,       // a clip or a layer showed an asset the project does not hold: taken out
        DanglingLink,       // a clip was linked to a clip the sequence does not hold: unlinked
        DanglingTransition, // a transition led to a clip the sequence does not hold: it ends at its own
        DanglingParent,     // a layer's parent is no layer of its composite shot: it has none now
        WrongHolder,        // a clip, layer, effect, mask or transition named another holder: its own now
        RepeatedBinEntry,   // an asset was filed again in the bin: it is filed once
        HeldElsewhere,      // a clip held a transition that another clip holds at that end: it holds none
    };
    enum class Object : std::uint8_t {
        MediaAsset,
        ImageAsset,
        SolidAsset,
        CompositionAsset,
        BinFolder,
        Sequence,
        Track,
        Clip,
        Transition,
        Effect,
        Layer,
        Mask,
    };
    Kind kind;
    Object object;
    // The object's name (a transition's is its plug-in's), and that of what holds it: the clip or
    // layer of an effect, the layer of a mask, the composite shot of a layer, the clip of a
    // transition, the track of a clip; empty for the others.
    std::wstring name;
    std::wstring holder;
};

class PROJECT_API DocumentCheck {
public:
    // Checks and repairs a project just read, with its assets' users restored, that nothing else
    // holds yet; the repairs in the order they were made. The first object in document order that
    // carries an identifier keeps it (the assets in their order with the layers of each composite
    // shot, the bin's folders, the sequence, its tracks and their clips), and every reference by
    // that identifier leads to it, but that the references among a shot's layers lead to the first
    // layer of the shot that carries it. An asset's users are set to the clips and layers that show
    // it, without a repair of their own.
    static std::vector<DocumentRepair> Repair(Project& project);

private:
    class Pass;
};

} // namespace oxel::project
