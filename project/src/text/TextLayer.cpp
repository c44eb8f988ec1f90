/*
 * Keeps a text layer's content as a doubly linked chain of character and paragraph tokens, beside
 * a table of shared formats, a box, editing state and lists of effects and masks. The chain is
 * changed through TextWriter, which raises no revision itself; EditText and AppendToken wrap it
 * and raise one afterwards. Characters point at formats, and the code that asks which formats are
 * in use walks the chain and compares format IDs. Keep and Clone start from the copy constructor,
 * which rebuilds tokens and used formats under new IDs, then fill in effects and masks and finish
 * with LinkParts.
 */
#include <project/TextLayer.h>

#include "layers/LayerKinds.h"
#include "text/TextLayerImpl.h"
#include <project/ListEdits.h>

#include <project/LayerHelper.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace oxel::project {

using kcore::KtID;

namespace {
// Compares everything a format shows and leaves out its ID, so two entries with different
// identities can count as the same format. Floats are compared exactly: a Tracking of 0.1f and one
// of 0.1001f are two formats, and a NaN in any compared float makes a format unequal even to
// itself.
bool SameValues(const TextLayer::Format& a, const TextLayer::Format& b) {
    const auto sameColor = [](const kcore::KtColorRGBA_32f& x, const kcore::KtColorRGBA_32f& y) {
        return x.R == y.R && x.G == y.G && x.B == y.B && x.A == y.A;
    };
    return a.Family == b.Family && a.Style == b.Style && a.Size == b.Size &&
           sameColor(a.FillColor, b.FillColor) && sameColor(a.StrokeColor, b.StrokeColor) &&
           a.StrokeWidth == b.StrokeWidth && a.Tracking == b.Tracking && a.Leading == b.Leading;
}

// Matches by ID and not by pointer, so another Format object carrying the same ID counts as used.
// A format set on a paragraph token is not considered.
bool UsesFormat(const TextLayer::TokenList& text, const KtID& format) {
    for (const TextLayer::Token* t = text.First().get(); t; t = t->Next().get())
        if (t->Type() == TextLayer::Character && t->Format() && t->Format()->ID == format)
            return true;
    return false;
}

// Exchanges the pair when min > max; NaN never compares greater, so it stays where it was set.
void Order(float& min, float& max) {
    if (min > max)
        std::swap(min, max);
}
} // namespace

// --- tokens --------------------------------------------------------------------------------------------

TextLayer::Token::~Token() {
    // Releasing the chain link by link: the default would recurse once per token.
    TokenPtr next = std::move(next_);
    // A count of one means only this chain holds the token. The loop stops at the first token
    // somebody else holds, such as one kept as the selection, because the rest of the chain then
    // belongs to that token and must stay intact.
    while (next && next.use_count() == 1) {
        // The successor is moved out before the token is released, so the token dies with an empty
        // next_ and its own destructor has nothing left to walk. For A, B, C, D, destroying A
        // frees B, C and D one after another at constant stack depth.
        TokenPtr after = std::move(next->next_);
        next = std::move(after);
    }
}

// The token's next_ is not touched, so it has to arrive without a successor, as the Create
// functions return it; otherwise last_ would not be the end of the chain. Ownership runs forward
// from first_ through next_, while last_ and previous_ are weak and have to be locked before use.
void TextLayer::TextWriter::Append(const TokenPtr& token) {
    TokenPtr last = list_.last_.lock();
    token->previous_ = last;
    if (!list_.first_) {
        list_.first_ = token;
    } else {
        if (!last) // a list whose Last was let go: find the end by walking
            for (last = list_.first_; last->next_; last = last->next_) {
            }
        last->next_ = token;
        // Set a second time because the walk may have found an end that the weak last_ could not
        // supply when previous_ was first written.
        token->previous_ = last;
    }
    list_.last_ = token;
}

void TextLayer::TextWriter::Prepend(const TokenPtr& token) {
    if (!list_.first_) {
        // In an empty list the token becomes both ends, so links it may still carry from elsewhere
        // are dropped first.
        token->next_.reset();
        token->previous_.reset();
        list_.first_ = token;
        list_.last_ = token;
        return;
    }
    LinkBefore(list_.first_, token);
}

// Both of the token's links are set before the anchor's next_ is overwritten. That pointer may be
// the sole owner of everything after the anchor: putting B between A and C, C must already be held
// by B when A lets go of it.
void TextLayer::TextWriter::LinkAfter(const TokenPtr& anchor, const TokenPtr& token) {
    token->previous_ = anchor;
    token->next_ = anchor->next_;
    if (!anchor->next_)
        list_.last_ = token;
    else
        anchor->next_->previous_ = token;
    anchor->next_ = token;
}

void TextLayer::TextWriter::LinkBefore(const TokenPtr& anchor, const TokenPtr& token) {
    const TokenPtr previous = anchor->previous_.lock();
    token->previous_ = previous;
    token->next_ = anchor;
    if (!previous)
        list_.first_ = token;
    else
        previous->next_ = token;
    anchor->previous_ = token;
}

void TextLayer::TextWriter::Unlink(const TokenPtr& token) {
    const TokenPtr previous = token->previous_.lock();
    if (!previous)
        list_.first_ = token->next_;
    else
        previous->next_ = token->next_;
    if (!token->next_)
        list_.last_ = previous;
    else
        token->next_->previous_ = previous;
}

// The token's type is not checked. A format on a paragraph token would be stored but ignored by
// the walks here, which read formats from Character tokens only.
void TextLayer::TextWriter::SetFormat(const TokenPtr& token, const FormatPtr& format) {
    token->format_ = format;
}

void TextLayer::TextWriter::SetJustification(const TokenPtr& token, JustificationType justification) {
    token->justification_ = justification;
}

// Dropping first_ is enough to release the chain, since Token's destructor unwinds it; tokens held
// elsewhere survive together with their successors.
void TextLayer::TextWriter::Clear() {
    list_.first_.reset();
    list_.last_.reset();
}

// The new token only gets a back link to previous; previous is not told about it, so the token
// joins a list when a TextWriter links it. A null id is replaced by a generated one, which lets
// callers pass KtID() when any fresh identity will do.
TextLayer::TokenPtr TextLayer::CreateCharToken(unsigned short unit, const FormatPtr& format, const KtID& id,
                                               const TokenPtr& previous) {
    auto token = std::make_shared<Token>();
    token->type_ = Character;
    token->id_ = id.IsNull() ? KtID::Generate() : id;
    token->character_ = unit;
    token->format_ = format;
    token->previous_ = previous;
    return token;
}

TextLayer::TokenPtr TextLayer::CreateParagraphToken(JustificationType justification, const KtID& id,
                                                    const TokenPtr& previous) {
    auto token = std::make_shared<Token>();
    token->type_ = Paragraph;
    token->id_ = id.IsNull() ? KtID::Generate() : id;
    token->justification_ = justification;
    token->previous_ = previous;
    return token;
}

// --- construction and copies -------------------------------------------------------------------------

TextLayer::TextLayer(const std::wstring& name, int width, int height)
    : AbstractLayer(name), impl_(std::make_unique<TextLayer_Impl>()) {
    // The box is centred on zero, and halving as float keeps odd sizes exact: a width of 101 gives
    // -50.5 to 50.5.
    impl_->minX = float(-width) * 0.5f;
    impl_->maxX = float(width) * 0.5f;
    impl_->minY = float(-height) * 0.5f;
    impl_->maxY = float(height) * 0.5f;
    CreateProperties(Animation(), SurfaceProperties(false));
}

// Copies the text, the used formats and the box, but not effects or masks, which Keep and Clone
// add afterwards because each treats effects differently. Selection and cursor tokens are not
// carried over, since they point into the source's chain; the copy's tokens are new objects with
// new IDs.
TextLayer::TextLayer(const TextLayer& other)
    : AbstractLayer(other), impl_(std::make_unique<TextLayer_Impl>()) {
    const TextLayer_Impl& source = *other.impl_;
    impl_->dimensions = source.dimensions;
    impl_->minX = source.minX;
    impl_->maxX = source.maxX;
    impl_->minY = source.minY;
    impl_->maxY = source.maxY;
    impl_->cursorRenderPosition = source.cursorRenderPosition;

    std::unordered_set<KtID> used;
    for (const Token* t = source.text.First().get(); t; t = t->Next().get())
        if (t->Type() == Character && t->Format())
            used.insert(t->Format()->ID);
    // Maps a source format's ID to its copy, so characters that shared a format in the source
    // share one in the copy as well.
    std::unordered_map<KtID, FormatPtr> copyOf;
    const auto copyFormat = [&](const FormatPtr& format) -> FormatPtr {
        auto copy = std::make_shared<Format>(*format);
        copy->ID = KtID::Generate();
        impl_->formats.Append(copy);
        copyOf.emplace(format->ID, copy);
        return copy;
    };
    // Walks the source table and not the text, so the copy keeps the table's order. With a table
    // of A, B, C and a text using C first and then A, the copy holds A and C, in that order.
    for (const FormatPtr& format : source.formats)
        if (used.count(format->ID))
            copyFormat(format);

    TextWriter text(impl_->text);
    for (const Token* t = source.text.First().get(); t; t = t->Next().get()) {
        if (t->Type() == Paragraph) {
            text.Append(CreateParagraphToken(t->Justification(), KtID()));
            continue;
        }
        FormatPtr format;
        if (t->Format()) {
            // A format copied on demand is also entered in copyOf, so later characters with the
            // same format ID find it there and do not append it again.
            const auto found = copyOf.find(t->Format()->ID);
            // A format missing from the table is copied too, so the copy reads the same.
            format = found != copyOf.end() ? found->second : copyFormat(t->Format());
        }
        text.Append(CreateCharToken(t->Character(), format, KtID()));
    }
}

// Defined here because unique_ptr needs the complete TextLayer_Impl to delete it, and
// TextLayerImpl.h is included above.
TextLayer::~TextLayer() = default;

TextLayerPtr TextLayer::Create(const std::wstring& name, int width, int height) {
    return TextLayerPtr(new TextLayer(name, width, height));
}

LayerPtr TextLayer::Keep(EffectCopy effects) const {
    std::shared_ptr<TextLayer> copy(new TextLayer(*this));
    // Comes before the masks are copied, because they are given the copy's ID as it stands after
    // this call.
    copy->BecomeKeptCopy();
    copy->impl_->effects = LayerHelper::KeepEffects(impl_->effects, effects);
    copy->impl_->masks = LayerHelper::CopyMasks(impl_->masks, copy->ID());
    // Has to follow both assignments: they fill the lists directly, without the edits helpers that
    // the Add and Set methods go through.
    copy->LinkParts();
    return copy;
}

LayerPtr TextLayer::Clone(const KtID& composition) const {
    std::shared_ptr<TextLayer> copy(new TextLayer(*this));
    copy->BecomeIndependentCopy();
    // A null composition means the copy stays on the timeline of the composition it already names
    // as its parent.
    const KtID timeline = composition.IsNull() ? copy->ParentCompositionID() : composition;
    copy->impl_->effects = LayerHelper::CopyEffects(impl_->effects, copy->ID(), timeline);
    copy->impl_->masks = LayerHelper::CopyMasks(impl_->masks, copy->ID());
    copy->LinkParts();
    return copy;
}

// --- the layer kind ------------------------------------------------------------------------------------

LayerDimensions TextLayer::Dimensions() const {
    return impl_->dimensions;
}

void TextLayer::SetDimensions(LayerDimensions dimensions) {
    // Unrolled3D is not accepted: the current value stays, though the revision still rises.
    if (dimensions != LayerDimensions::Unrolled3D)
        impl_->dimensions = dimensions;
    RaiseRevision();
}

KtMatrix TextLayer::TransformationAtTime(int time, const ProjectPtr& project, bool invertible) const {
    return PositionRotationScale(time, project, invertible);
}

KtMatrix TextLayer::OriginAtTime(int time, const ProjectPtr& project) const {
    return AnchorTranslation(time, project);
}

ObjectPropertyLists TextLayer::ChildLayerReferencePropertyNames() const {
    return LayerHelper::EffectReferencePropertyNames(impl_->effects);
}

void TextLayer::ClearChildInvalidLayerReferences(const LayerValidSet& validLayers) {
    LayerHelper::ClearInvalidEffectReferences(impl_->effects, validLayers);
    RaiseRevision();
}

void TextLayer::ChangeChildLayerReferences(const LayerRedirectionMap& newIdentifiers) {
    LayerHelper::ChangeEffectReferences(impl_->effects, newIdentifiers);
}

// Effects alone decide the answer; masks are not asked and the composition argument is unused.
bool TextLayer::IsChildLayerReferenced(const CompositionAssetPtr&, const KtID& layer) const {
    return LayerHelper::IsReferencedByEffects(impl_->effects, layer);
}

// --- content -------------------------------------------------------------------------------------------

void TextLayer::EditText(const std::function<void(TextWriter&)>& edit) {
    TextWriter writer(impl_->text);
    edit(writer);
    RaiseRevision();
}
void TextLayer::AppendToken(const TokenPtr& token) {
    TextWriter(impl_->text).Append(token);
    RaiseRevision();
}
const TextLayer::TokenList& TextLayer::Text() const {
    return impl_->text;
}
const EffectInstanceList& TextLayer::Effects() {
    return impl_->effects;
}
ConstPtrView<EffectInstanceList> TextLayer::Effects() const {
    return ConstPtrView<EffectInstanceList>(impl_->effects);
}
// The effect and mask edits do not call RaiseRevision themselves; they hand the layer's revision
// node to the edits helper together with the list.
void TextLayer::AddEffect(const EffectInstancePtr& item) {
    edits::OwnedBy(impl_->effects, RevisionNodeOf()).Add(item);
}
void TextLayer::InsertEffect(std::size_t index, const EffectInstancePtr& item) {
    edits::OwnedBy(impl_->effects, RevisionNodeOf()).Insert(index, item);
}
bool TextLayer::RemoveEffect(const EffectInstancePtr& item) {
    return edits::OwnedBy(impl_->effects, RevisionNodeOf()).Remove(item);
}
EffectInstancePtr TextLayer::RemoveEffectAt(std::size_t index) {
    return edits::OwnedBy(impl_->effects, RevisionNodeOf()).RemoveAt(index);
}
void TextLayer::MoveEffect(std::size_t from, std::size_t to) {
    edits::OwnedBy(impl_->effects, RevisionNodeOf()).Move(from, to);
}
EffectInstancePtr TextLayer::ReplaceEffect(std::size_t index, const EffectInstancePtr& item) {
    return edits::OwnedBy(impl_->effects, RevisionNodeOf()).Replace(index, item);
}
void TextLayer::SetEffects(const EffectInstanceList& items) {
    edits::OwnedBy(impl_->effects, RevisionNodeOf()).Set(items);
}
const MaskList& TextLayer::Masks() {
    return impl_->masks;
}
ConstPtrView<MaskList> TextLayer::Masks() const {
    return ConstPtrView<MaskList>(impl_->masks);
}
void TextLayer::AddMask(const MaskPtr& item) {
    edits::OwnedBy(impl_->masks, RevisionNodeOf()).Add(item);
}
void TextLayer::InsertMask(std::size_t index, const MaskPtr& item) {
    edits::OwnedBy(impl_->masks, RevisionNodeOf()).Insert(index, item);
}
bool TextLayer::RemoveMask(const MaskPtr& item) {
    return edits::OwnedBy(impl_->masks, RevisionNodeOf()).Remove(item);
}
MaskPtr TextLayer::RemoveMaskAt(std::size_t index) {
    return edits::OwnedBy(impl_->masks, RevisionNodeOf()).RemoveAt(index);
}
void TextLayer::MoveMask(std::size_t from, std::size_t to) {
    edits::OwnedBy(impl_->masks, RevisionNodeOf()).Move(from, to);
}
MaskPtr TextLayer::ReplaceMask(std::size_t index, const MaskPtr& item) {
    return edits::OwnedBy(impl_->masks, RevisionNodeOf()).Replace(index, item);
}
void TextLayer::SetMasks(const MaskList& items) {
    edits::OwnedBy(impl_->masks, RevisionNodeOf()).Set(items);
}
// Can be const although it works on the lists, because constness of the layer does not extend
// through the impl_ pointer.
void TextLayer::LinkParts() const {
    edits::OwnedBy(impl_->effects, RevisionNodeOf()).LinkAll();
    edits::OwnedBy(impl_->masks, RevisionNodeOf()).LinkAll();
}
const TextLayer::FormatList& TextLayer::Formats() const {
    return impl_->formats;
}

// Finds an entry with equal values or appends a new one. The returned reference points into the
// table itself, so copy the pointer before anything adds or removes entries.
const TextLayer::FormatPtr& TextLayer::TextFormat(const std::wstring& family, const std::wstring& style,
                                                  int size, const kcore::KtColorRGBA_32f& fillColor,
                                                  const kcore::KtColorRGBA_32f& strokeColor,
                                                  float strokeWidth, float tracking, float leading) {
    Format wanted;
    wanted.Family = family;
    wanted.Style = style;
    wanted.Size = size;
    wanted.FillColor = fillColor;
    wanted.StrokeColor = strokeColor;
    wanted.StrokeWidth = strokeWidth;
    wanted.Tracking = tracking;
    wanted.Leading = leading;
    for (const FormatPtr& format : impl_->formats)
        if (SameValues(*format, wanted))
            return format;
    // A fresh identity no character uses: neither what the layer writes nor its copies can show
    // the new entry until a write of the text gives it to one, so nothing rises here.
    wanted.ID = KtID::Generate();
    impl_->formats.Append(std::make_shared<Format>(std::move(wanted)));
    return impl_->formats.Back();
}

// Callers should go on with the returned pointer: if an entry has equal values, that entry comes
// back, possibly with another ID than the argument's. Otherwise the argument itself enters the
// table without being copied, so the caller and the layer share one object. Null passes through
// and adds nothing.
TextLayer::FormatPtr TextLayer::GetOrAddFormat(const FormatPtr& format) {
    if (!format)
        return format;
    for (const FormatPtr& entry : impl_->formats)
        if (SameValues(*entry, *format))
            return entry;
    impl_->formats.Append(format);
    // The table orders the used formats in what the layer writes and in its copies, so a format
    // that characters already use changes both by entering it; any other is seen only once a
    // character takes it, which is a write of the text.
    if (UsesFormat(impl_->text, format->ID))
        RaiseRevision();
    return format;
}

// A format just obtained from TextFormat is dropped too if no character has taken it yet, so clean
// up after assigning formats, not between. The remaining entries keep their relative order, which
// the copy constructor relies on.
void TextLayer::CleanUpFormat() {
    // Only formats that what the layer writes and its copies leave out go, so nothing rises.
    std::unordered_set<KtID> used;
    for (const Token* t = impl_->text.First().get(); t; t = t->Next().get())
        if (t->Type() == Character && t->Format())
            used.insert(t->Format()->ID);
    auto& formats = impl_->formats.Items();
    formats.erase(std::remove_if(formats.begin(), formats.end(),
                                 [&used](const FormatPtr& format) { return !used.count(format->ID); }),
                  formats.end());
}

// Counts from zero over characters and paragraphs alike: in a character, a paragraph and another
// character, the last has index 2. The search goes by object identity, so a token from a copy of
// the layer gives -1, as null does. Each call walks from the start of the text.
int TextLayer::GetTokenIndex(const TokenPtr& token) const {
    if (!token)
        return -1;
    int index = 0;
    for (const Token* t = impl_->text.First().get(); t; t = t->Next().get(), ++index)
        if (t == token.get())
            return index;
    return -1;
}

// --- the box -------------------------------------------------------------------------------------------

float TextLayer::MinX() const {
    return impl_->minX;
}
float TextLayer::MaxX() const {
    return impl_->maxX;
}
float TextLayer::MinY() const {
    return impl_->minY;
}
float TextLayer::MaxY() const {
    return impl_->maxY;
}
// Setting one edge past the other swaps them, so the value may end up as the opposite edge: with a
// box from -100 to 100, SetMinX(150) leaves MinX at 100 and MaxX at 150. The other three setters
// work the same way.
void TextLayer::SetMinX(float value) {
    impl_->minX = value;
    Order(impl_->minX, impl_->maxX);
    RaiseRevision();
}
void TextLayer::SetMaxX(float value) {
    impl_->maxX = value;
    Order(impl_->minX, impl_->maxX);
    RaiseRevision();
}
void TextLayer::SetMinY(float value) {
    impl_->minY = value;
    Order(impl_->minY, impl_->maxY);
    RaiseRevision();
}
void TextLayer::SetMaxY(float value) {
    impl_->maxY = value;
    Order(impl_->minY, impl_->maxY);
    RaiseRevision();
}
float TextLayer::Width() const {
    return impl_->maxX - impl_->minX;
}
float TextLayer::Height() const {
    return impl_->maxY - impl_->minY;
}

// --- editing state -------------------------------------------------------------------------------------

const TextLayer::TokenPtr& TextLayer::SelectionStart() const {
    return impl_->selectionStart;
}
void TextLayer::SetSelectionStart(const TokenPtr& token) {
    impl_->selectionStart = token;
    RaiseRevision();
}
const TextLayer::TokenPtr& TextLayer::SelectionEnd() const {
    return impl_->selectionEnd;
}
void TextLayer::SetSelectionEnd(const TokenPtr& token) {
    impl_->selectionEnd = token;
    RaiseRevision();
}
void TextLayer::ClearSelection() {
    impl_->selectionStart.reset();
    impl_->selectionEnd.reset();
    RaiseRevision();
}
const TextLayer::TokenPtr& TextLayer::CursorPosition() const {
    return impl_->cursorPosition;
}
// Token and position type are stored together, so one cursor move raises one revision and no
// reader is notified between the two writes.
void TextLayer::SetCursorPosition(const TokenPtr& token, CursorPositionType type) {
    impl_->cursorPosition = token;
    impl_->cursorRenderPosition = type;
    RaiseRevision();
}
TextLayer::CursorPositionType TextLayer::CursorRenderPosition() const {
    return impl_->cursorRenderPosition;
}
bool TextLayer::IsEditingMode() const {
    return impl_->editingMode;
}
void TextLayer::SetEditingMode(bool editing) {
    impl_->editingMode = editing;
    RaiseRevision();
}

} // namespace oxel::project
