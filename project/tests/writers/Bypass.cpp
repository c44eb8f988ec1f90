// Writes past the setters, one per value of WRITE, for the check that none of them compiles; with
// WRITE 0 only the reads are left, which must compile, so that a failure says the write is refused.
#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>
#include <project/Mask.h>
#include <project/MotionPath.h>
#include <project/Project.h>
#include <project/PropertyManager.h>
#include <project/SequenceTracks.h>
#include <project/TextLayer.h>

using namespace oxel::project;

// Takes its objects by non-const reference, so a refused write has to be refused by what the
// accessors return, not by a const argument. The reads at the top are compiled for every value and
// set up names that later branches reuse; the preprocessor then keeps at most one write. An
// undefined WRITE counts as 0, and a value above 23 also leaves just the reads, so a new case
// needs its own branch.
void Touch(Project& project, CompositionAsset& composition, AssetLayer& layer, TextLayer& text, Mask& mask,
           EditorSequence& sequence, const LayerPtr& other) {
    PropertyManager& values = layer.Animation();
    [[maybe_unused]] const PropertyValue& opacity = values.StaticValue("opacity");
    [[maybe_unused]] const std::size_t layers = composition.Layers().Count();
    [[maybe_unused]] const std::size_t assets = project.Assets().All().Count();
    // Binds to the pointer the list hands out, without a copy, so the token writes below start
    // from a token that belongs to this text.
    const TextLayer::TokenPtr& first = text.Text().First();
    [[maybe_unused]] const unsigned short unit = first->Character();
    [[maybe_unused]] const int size = first->Format()->Size;
    [[maybe_unused]] const bool alone = !first->Next() && !first->Previous();
    [[maybe_unused]] const float tracking = text.Formats()[0]->Tracking;
#if WRITE == 1
    values.StaticValue("opacity") = 0.5f;
#elif WRITE == 2
    values.KeyFrames("opacity").Set(0, 0.5f);
#elif WRITE == 3
    values.Expression("opacity") = "0.5";
#elif WRITE == 4
    composition.Layers().Append(other);
#elif WRITE == 5
    layer.Effects().Clear();
#elif WRITE == 6
    layer.Masks().Clear();
#elif WRITE == 7
    project.Assets().All().Clear();
#elif WRITE == 8
    sequence.VideoTracks().Clear();
#elif WRITE == 9
    text.Text().First.reset();
#elif WRITE == 10
    mask.Path().Points().Clear();
#elif WRITE == 11
    *first = *TextLayer::CreateCharToken(u'x', first->Format(), first->ID());
#elif WRITE == 12
    first->Format()->Size = 72;
#elif WRITE == 13
    text.Text().Unlink(first->Next());
#elif WRITE == 14
    first->Next().reset();
#elif WRITE == 15
    text.Text().SetFormat(first, nullptr);
#elif WRITE == 16
    text.Formats()[0]->Tracking = 2.0f;
#elif WRITE == 17
    // A local, non-const list takes constness of the list out of the question, unlike the same
    // call on text.Text() under 13.
    TextLayer::TokenList mine;
    mine.Unlink(first->Next());
#elif WRITE == 18
    TextLayer::TokenList mine;
    mine.SetFormat(first, nullptr);
#elif WRITE == 19
    TextLayer::TokenList mine;
    mine.LinkAfter(first, TextLayer::CreateCharToken(u'x', nullptr, {}));
#elif WRITE == 20
    TextLayer::TokenList mine;
    TextLayer::TextWriter writer(mine);
#elif WRITE == 21
    // The static copy would outlive the EditText call that lent the writer.
    text.EditText([](TextLayer::TextWriter& writer) { static TextLayer::TextWriter kept = writer; });
#elif WRITE == 22
    mask.PathPoints().Clear();
#elif WRITE == 23
    // Changes one point reached through the list, where 10 changes the list itself.
    mask.Path().Points()[0]->SetLinear(false);
#endif
    (void)mask;
    (void)sequence;
    (void)other;
}
