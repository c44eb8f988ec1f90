#pragma once
// A layer that shows editable, formatted text in a rectangular box laid out around the layer's
// origin. The text is a chain of tokens: a Character token holds one UTF-16 code unit and a format
// shared through the layer's format table; a Paragraph token opens a paragraph and holds its
// justification. The layer also carries effect instances and masks, and the run-time state of the
// text editor (cursor, selection, editing mode), which is never saved.
//
// Its element is "TextLayer"; a run of tokens travels on the clipboard as a "TextTokens" fragment.

#include <kcore/KtColor.h>
#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <project/AbstractLayer.h>
#include <project/ConstPtrView.h>
#include <project/EffectInstance.h>
#include <project/Mask.h>
#include <project/ProjectApi.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace oxel::project {

class TextLayer;
using TextLayerPtr = std::shared_ptr<TextLayer>;

class PROJECT_API TextLayer : public AbstractLayer {
public:
    enum TokenType : std::int32_t { Character = 0, Paragraph = 1 };
    enum JustificationType : std::int32_t { Left = 0, Center = 1, Right = 2 };
    // Where the caret is drawn relative to the cursor token: right after it, or at the start of the
    // line that follows it (when a word wrap falls right after the token).
    enum CursorPositionType : std::int32_t { AfterToken = 0, StartOfNextLine = 1 };
    // The caret moves that the render engine computes from the current layout.
    enum CursorDestinationType : std::int32_t { LineStart = 0, LineEnd = 1, LineUp = 2, LineDown = 3 };

    // A character format, shared by every character token that looks the same. Two formats are
    // equal when every field but ID is equal (floats compared with ==, so NaN equals nothing).
    struct Format {
        kcore::KtID ID;
        std::wstring Family;
        std::wstring Style;
        std::int32_t Size = 0;
        kcore::KtColorRGBA_32f FillColor;
        kcore::KtColorRGBA_32f StrokeColor;
        float StrokeWidth = 0.0f;
        float Tracking = 0.0f;
        float Leading = 0.0f;
    };
    // A format is a value once it is shared: a different look is a different format.
    using FormatPtr = std::shared_ptr<const Format>;
    using FormatList = kcore::KtList<FormatPtr, std::vector>;

    class TokenList;
    class TextWriter;
    // One link of the text. A token owns its successor, so releasing a token releases the rest of
    // the chain that nobody else holds (iteratively: a long text cannot exhaust the stack). Its
    // fields are read here and written only through a TextWriter, which a layer makes only inside
    // EditText.
    class PROJECT_API Token {
    public:
        Token() = default;
        Token(const Token&) = default;
        // Assigning over a token would rewrite a text from outside its list.
        Token& operator=(const Token&) = delete;
        ~Token();

        TokenType Type() const { return type_; }
        const kcore::KtID& ID() const { return id_; }
        // Character tokens: one UTF-16 code unit.
        unsigned short Character() const { return character_; }
        // Paragraph tokens.
        JustificationType Justification() const { return justification_; }
        // Character tokens only; may be empty.
        const FormatPtr& Format() const { return format_; }
        const std::shared_ptr<Token>& Next() const { return next_; }
        std::shared_ptr<Token> Previous() const { return previous_.lock(); }

    private:
        friend class TextLayer;
        friend class TextWriter;

        TokenType type_ = TextLayer::Character;
        kcore::KtID id_;
        union {
            unsigned short character_ = 0;
            JustificationType justification_;
        };
        FormatPtr format_;
        std::shared_ptr<Token> next_;
        std::weak_ptr<Token> previous_;
    };
    using TokenPtr = std::shared_ptr<Token>;

    // A text: following Next from First visits every token once and ends at Last. Anyone may hold
    // one (DeserializeTokens fills the caller's), but none can be written except through a
    // TextWriter: a list of one's own must not become a way to relink the tokens of a layer.
    class PROJECT_API TokenList {
    public:
        const TokenPtr& First() const { return first_; }
        TokenPtr Last() const { return last_.lock(); }

    private:
        friend class TextWriter;

        TokenPtr first_;
        std::weak_ptr<Token> last_;
    };

    // The writers of a text. Only the layer makes one: EditText hands its callback the writer of
    // the layer's own text and raises the revision after, so that no change of the text goes
    // unseen. The writers change the tokens they are given, which must be the text's own (or,
    // for the links, about to become so).
    class PROJECT_API TextWriter {
    public:
        TextWriter(const TextWriter&) = delete;
        TextWriter& operator=(const TextWriter&) = delete;

        const TokenPtr& First() const { return list_.first_; }
        TokenPtr Last() const { return list_.Last(); }

        // Links token in after the last token (as the first and last of an empty text).
        void Append(const TokenPtr& token);
        // Links token in before the first token.
        void Prepend(const TokenPtr& token);
        void LinkAfter(const TokenPtr& anchor, const TokenPtr& token);
        void LinkBefore(const TokenPtr& anchor, const TokenPtr& token);
        // Takes token out of the text; the token keeps its own links, so that linking it back
        // after its old predecessor (or before its old successor) restores the text.
        void Unlink(const TokenPtr& token);
        void SetFormat(const TokenPtr& token, const FormatPtr& format);
        void SetJustification(const TokenPtr& token, JustificationType justification);
        // Lets the whole text go.
        void Clear();

    private:
        friend class TextLayer;
        explicit TextWriter(TokenList& list) : list_(list) {}

        TokenList& list_;
    };

    // The box spans -width/2 ... width/2 and -height/2 ... height/2 as given (not reordered);
    // the layer has the 21 properties of a 3D surface without audio.
    static TextLayerPtr Create(const std::wstring& name, int width, int height);
    // Reads the text of a "TextLayer" element; throws the reader's errors. The plug-in manager
    // finds the plug-ins of the stored effects.
    static TextLayerPtr CreateFromXml(const std::wstring& text,
                                      const std::shared_ptr<AbstractPluginManager>& pluginManager);

    // A token not linked into any list; a nil id gives a fresh identity. previous is the token it is
    // to follow once it is inserted.
    static TokenPtr CreateCharToken(unsigned short unit, const FormatPtr& format, const kcore::KtID& id,
                                    const TokenPtr& previous = nullptr);
    static TokenPtr CreateParagraphToken(JustificationType justification, const kcore::KtID& id,
                                         const TokenPtr& previous = nullptr);

    ~TextLayer() override;

    // A copy with fresh identities for the layer, its tokens, the formats its characters use, its
    // effects and masks (parented to the copy; the effects' timeline is the argument, or the copy's
    // composition for the nil identifier), an independent property manager and no editing state.
    LayerPtr Clone(const kcore::KtID& composition) const override;
    LayerPtr Keep(EffectCopy effects) const override;
    LayerType Type() const override { return LayerType::TextLayer; }
    bool HasAudio() const override { return false; }
    bool HasVideo() const override { return true; }
    LayerDimensions Dimensions() const override;
    // Stores 2D or 3D plane; 2 (unrolled) is ignored.
    void SetDimensions(LayerDimensions dimensions) override;
    // T(position) . rotation . scale.
    KtMatrix TransformationAtTime(int time, const ProjectPtr& project, bool invertible) const override;
    // T(-a.x, -a.y, +a.z) of the anchor point: the box is already laid out around the origin.
    KtMatrix OriginAtTime(int time, const ProjectPtr& project) const override;
    std::wstring Serialize(const ProjectTextureImageCache& textureCache) const override;
    // A text layer never turns along its motion: the identity.
    KtMatrix AlignToMotion(const KtMatrix&, int, const ProjectPtr&, bool) const override {
        return KtMatrix();
    }

    // --- content --------------------------------------------------------------------------------------
    const TokenList& Text() const;
    // Changes the text in place (linking, unlinking or changing tokens) as one write: the layer's
    // revision rises after. AppendToken is the edit of a text being built.
    void EditText(const std::function<void(TextWriter&)>& edit);
    void AppendToken(const TokenPtr& token);
    const EffectInstanceList& Effects();
    ConstPtrView<EffectInstanceList> Effects() const;
    // The effect edits, as the composition's layer edits: each links what it puts in below
    // this object and raises its revision.
    void AddEffect(const EffectInstancePtr& item);
    void InsertEffect(std::size_t index, const EffectInstancePtr& item);
    bool RemoveEffect(const EffectInstancePtr& item);
    EffectInstancePtr RemoveEffectAt(std::size_t index);
    void MoveEffect(std::size_t from, std::size_t to);
    EffectInstancePtr ReplaceEffect(std::size_t index, const EffectInstancePtr& item);
    void SetEffects(const EffectInstanceList& items);
    const MaskList& Masks();
    ConstPtrView<MaskList> Masks() const;
    // The mask edits, as the composition's layer edits: each links what it puts in below
    // this object and raises its revision.
    void AddMask(const MaskPtr& item);
    void InsertMask(std::size_t index, const MaskPtr& item);
    bool RemoveMask(const MaskPtr& item);
    MaskPtr RemoveMaskAt(std::size_t index);
    void MoveMask(std::size_t from, std::size_t to);
    MaskPtr ReplaceMask(std::size_t index, const MaskPtr& item);
    void SetMasks(const MaskList& items);
    // The format table, changed only through the format operations below. Only the formats that
    // characters use are saved and copied, in table order; the others serve the lookups alone, so
    // the revision rises only where the table changes what is saved.
    const FormatList& Formats() const;

    // The table's first format with these values, appended with a fresh identity when there is none.
    // Fill colour comes before stroke colour. The reference points into the table: copy it at once.
    const FormatPtr& TextFormat(const std::wstring& family, const std::wstring& style, int size,
                                const kcore::KtColorRGBA_32f& fillColor,
                                const kcore::KtColorRGBA_32f& strokeColor, float strokeWidth, float tracking,
                                float leading);
    // The table's first format equal to format, or format itself (keeping its identity) after
    // appending it; the revision rises when characters already use the appended format. An empty
    // pointer is returned as it is and never enters the table.
    FormatPtr GetOrAddFormat(const FormatPtr& format);
    // Removes the formats that no character token of the text uses, keeping the order of the rest.
    void CleanUpFormat();
    // The position of this very token object in the text; -1 for an empty pointer or a token that
    // is not in the text.
    int GetTokenIndex(const TokenPtr& token) const;

    // --- the box, relative to the layer's origin; the setters keep min <= max ----------------------
    float MinX() const;
    float MaxX() const;
    float MinY() const;
    float MaxY() const;
    void SetMinX(float value);
    void SetMaxX(float value);
    void SetMinY(float value);
    void SetMaxY(float value);
    float Width() const;
    float Height() const;

    // --- editing state: plain fields for the text editor, never saved --------------------------------
    const TokenPtr& SelectionStart() const;
    void SetSelectionStart(const TokenPtr& token);
    const TokenPtr& SelectionEnd() const;
    void SetSelectionEnd(const TokenPtr& token);
    void ClearSelection();
    // The token just before the caret.
    const TokenPtr& CursorPosition() const;
    void SetCursorPosition(const TokenPtr& token, CursorPositionType type);
    CursorPositionType CursorRenderPosition() const;
    bool IsEditingMode() const;
    void SetEditingMode(bool editing);

    // --- the clipboard fragment ----------------------------------------------------------------------
    // The tokens of this text from first through last (compared by identifier; an empty or unmet
    // last token means "to the end") with the formats they use, as a "TextTokens" fragment.
    virtual std::wstring SerializeTokens(const TokenPtr& first, const TokenPtr& last) const;
    // Reads a "TextTokens" fragment into the caller's lists, with the stored identifiers; the layer
    // is not changed. On any error both lists are left as they were.
    virtual void DeserializeTokens(const std::wstring& text, TokenList& tokens, FormatList& formats) const;

private:
    // Puts the effects and masks below the layer (after reading or copying).
    void LinkParts() const;
    friend class LayerReaders;
    struct TextLayer_Impl;

    TextLayer(const std::wstring& name, int width, int height);
    TextLayer(const std::wstring& text, const std::shared_ptr<AbstractPluginManager>& pluginManager);
    TextLayer(const QDomElement& element, const std::shared_ptr<AbstractPluginManager>& pluginManager);
    // The base part (same identity, shared manager) and a copy of the box, dimensions, caret render
    // position, used formats and tokens; effects and masks are left to Clone.
    TextLayer(const TextLayer& other);
    void Read(const QDomElement& element, const std::shared_ptr<AbstractPluginManager>& pluginManager);
    void Serialize(void* doc, void* parent, const ProjectTextureImageCache& textureCache) const override;

    ObjectPropertyLists ChildLayerReferencePropertyNames() const override;
    void ClearChildInvalidLayerReferences(const LayerValidSet& validLayers) override;
    void ChangeChildLayerReferences(const LayerRedirectionMap& newIdentifiers) override;
    bool IsChildLayerReferenced(const CompositionAssetPtr& composition,
                                const kcore::KtID& layer) const override;

    std::unique_ptr<TextLayer_Impl> impl_;
};

} // namespace oxel::project
