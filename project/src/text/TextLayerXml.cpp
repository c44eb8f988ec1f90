/*
 * Turns a text layer into XML and back, either as a whole "TextLayer" element or as a "TextTokens"
 * fragment that holds a run of tokens with their formats. Writing handles the tokens first,
 * because that pass collects the formats in use, and then writes just those formats. Reading goes
 * the other way round, formats first, because a token finds its format by identifier. Both forms
 * share the same token and format helpers, so a change to one of these affects saved layers and
 * fragments alike.
 */
#include <project/TextLayer.h>

#include "layers/LayerKinds.h"
#include "text/TextLayerImpl.h"
#include "text/TextXml.h"

#include <project/EffectsHelper.h>
#include <project/LayerHelper.h>
#include <project/XmlHelpers.h>

#include <QDomDocument>

#include <unordered_set>

namespace oxel::project {

using kcore::KtID;

namespace xml {

namespace {
QString IDText(const KtID& id) {
    return QString::fromStdString(id.ToStdString());
}

// The names written here have to match the ones ReadFormat asks for: it checks for all five
// attributes and reads the four child elements by name.
void AppendFormatElement(QDomDocument& doc, QDomNode& parent, const TextLayer::Format& format) {
    QDomElement element = doc.createElement(QStringLiteral("Format"));
    parent.appendChild(element);
    element.setAttribute(QStringLiteral("ID"), IDText(format.ID));
    element.setAttribute(QStringLiteral("Size"), QString::number(format.Size));
    element.setAttribute(QStringLiteral("StrokeWidth"), FormatFloat(format.StrokeWidth));
    element.setAttribute(QStringLiteral("Tracking"), FormatFloat(format.Tracking));
    element.setAttribute(QStringLiteral("Leading"), FormatFloat(format.Leading));
    WriteStringElement(doc, element, QStringLiteral("Family"), format.Family);
    WriteStringElement(doc, element, QStringLiteral("Style"), format.Style);
    AppendColorElement(doc, element, QStringLiteral("StrokeColor"), format.StrokeColor);
    AppendColorElement(doc, element, QStringLiteral("FillColor"), format.FillColor);
}

TextLayer::FormatPtr ReadFormat(const QDomElement& element) {
    // Presence is checked for the whole set before any value is parsed, so a missing attribute is
    // met as such and not as an empty number.
    for (const char* attribute : {"ID", "Size", "StrokeWidth", "Tracking", "Leading"})
        CheckAttribute(element, QString::fromLatin1(attribute));
    auto format = std::make_shared<TextLayer::Format>();
    format->ID = ParseID(element.attribute(QStringLiteral("ID")), element, QStringLiteral("ID"));
    format->Size = ParseInt(element.attribute(QStringLiteral("Size")));
    ReadStringElement(element, QStringLiteral("Family"), format->Family);
    ReadStringElement(element, QStringLiteral("Style"), format->Style);
    format->StrokeWidth = ParseFloat(element.attribute(QStringLiteral("StrokeWidth")));
    format->Tracking = ParseFloat(element.attribute(QStringLiteral("Tracking")));
    format->Leading = ParseFloat(element.attribute(QStringLiteral("Leading")));
    ReadColorElement(element, QStringLiteral("StrokeColor"), format->StrokeColor);
    ReadColorElement(element, QStringLiteral("FillColor"), format->FillColor);
    return format;
}

// An unsigned 16-bit code unit; anything else (absent, not a number, above 65535) is 0.
unsigned short ReadCodeUnit(const QDomElement& element) {
    bool ok = false;
    // Base 10 is fixed, so a prefix such as "0x" does not parse. "65" gives the letter A, while
    // "65536" parses but is one above the range and gives 0.
    const uint value = element.attribute(QStringLiteral("Ch")).toUInt(&ok, 10);
    return ok && value <= 0xFFFF ? static_cast<unsigned short>(value) : 0;
}
} // namespace

void AppendTokensElement(QDomDocument& doc, QDomNode& parent, const TextLayer::TokenPtr& first,
                         const TextLayer::TokenPtr& last, UsedFormats& used) {
    QDomElement tokens = doc.createElement(QStringLiteral("Tokens"));
    parent.appendChild(tokens);
    // With an empty first token the loop does not run, but the empty "Tokens" element is already
    // in place, and ReadTokensElement requires that element.
    for (const TextLayer::Token* token = first.get(); token; token = token->Next().get()) {
        QDomElement tk = doc.createElement(QStringLiteral("Tk"));
        tokens.appendChild(tk);
        // The kind is stored as its enum number, so renumbering the enum would change the meaning
        // of saved text.
        tk.setAttribute(QStringLiteral("Tp"), QString::number(int(token->Type())));
        tk.setAttribute(QStringLiteral("ID"), IDText(token->ID()));
        if (token->Type() == TextLayer::Character) {
            if (const TextLayer::FormatPtr& format = token->Format()) {
                // insert reports true only for a new identifier. Tokens with formats A, B, A
                // therefore leave A, B in inOrder.
                if (used.ids.insert(format->ID).second)
                    used.inOrder.push_back(format);
                tk.setAttribute(QStringLiteral("Ft"), IDText(format->ID));
            }
            // The code unit goes out as a number, not as text, so control characters, spaces and
            // single halves of a surrogate pair survive, which XML text could not promise.
            tk.setAttribute(QStringLiteral("Ch"), QString::number(uint(token->Character())));
        } else {
            tk.setAttribute(QStringLiteral("Jf"), QString::number(int(token->Justification())));
        }
        // Tested after the token is written, so last itself is included, and a range whose first
        // and last are the same token gives one "Tk".
        if (last && token->ID() == last->ID())
            break;
    }
}

void AppendFormatsElement(QDomDocument& doc, QDomNode& parent, const TextLayer::FormatList& formats,
                          const UsedFormats& used) {
    QDomElement element = doc.createElement(QStringLiteral("Formats"));
    parent.appendChild(element);
    // Holds every identifier of the table, used or not, so that the second loop adds only formats
    // the table lacks. With a table of A, B, C and tokens using C, D, A, the output is A, C, D.
    std::unordered_set<KtID> inTable;
    for (const TextLayer::FormatPtr& format : formats) {
        inTable.insert(format->ID);
        // Where a token's format object and the table's share an identifier, it is the table's
        // object that gets written.
        if (used.ids.count(format->ID))
            AppendFormatElement(doc, element, *format);
    }
    for (const TextLayer::FormatPtr& format : used.inOrder)
        if (!inTable.count(format->ID))
            AppendFormatElement(doc, element, *format);
}

void ReadFormatsElement(const QDomElement& parent, TextLayer::FormatList& formats) {
    const QDomElement list = RequiredChild(parent, QStringLiteral("Formats"));
    TextLayer::FormatList read;
    for (QDomElement format = list.firstChildElement(QStringLiteral("Format")); !format.isNull();
         format = format.nextSiblingElement(QStringLiteral("Format")))
        read.Append(ReadFormat(format));
    formats = std::move(read);
}

void ReadTokensElement(const QDomElement& parent, TextLayer::TextWriter& read,
                       const TextLayer::FormatList& formats) {
    const QDomElement list = RequiredChild(parent, QStringLiteral("Tokens"));
    for (QDomElement tk = list.firstChildElement(QStringLiteral("Tk")); !tk.isNull();
         tk = tk.nextSiblingElement(QStringLiteral("Tk"))) {
        CheckAttribute(tk, QStringLiteral("ID"));
        CheckAttribute(tk, QStringLiteral("Tp"));
        // The identifier is read before the kind is looked at, so even a token that is then
        // skipped goes through this parse.
        const KtID id = ParseID(tk.attribute(QStringLiteral("ID")), tk, QStringLiteral("ID"));
        const int type = ParseInt(tk.attribute(QStringLiteral("Tp")));
        if (type == TextLayer::Character) {
            TextLayer::FormatPtr format;
            // Characters without a format are written without "Ft".
            if (tk.hasAttribute(QStringLiteral("Ft"))) {
                const KtID formatId = ParseID(tk.attribute(QStringLiteral("Ft")), tk, QStringLiteral("Ft"));
                // If no format has this identifier, the pointer stays empty and the character is
                // created without a format; the token is not dropped.
                for (const TextLayer::FormatPtr& candidate : formats)
                    if (candidate->ID == formatId) {
                        format = candidate;
                        break;
                    }
            }
            read.Append(TextLayer::CreateCharToken(ReadCodeUnit(tk), format, id));
        } else if (type == TextLayer::Paragraph) {
            const auto justification =
                static_cast<TextLayer::JustificationType>(ParseInt(tk.attribute(QStringLiteral("Jf"))));
            read.Append(TextLayer::CreateParagraphToken(justification, id));
        }
        // Other kinds are never written: skipped.
    }
}

} // namespace xml

// --- the "TextLayer" element ---------------------------------------------------------------------------

TextLayer::TextLayer(const std::wstring& text, const std::shared_ptr<AbstractPluginManager>& pluginManager)
    : impl_(std::make_unique<TextLayer_Impl>()) {
    QDomDocument doc;
    // The text is parsed first, and its root element then takes the same path as an element inside
    // a larger document.
    xml::ParseDocument(doc, xml::ToQString(text));
    Read(doc.documentElement(), pluginManager);
}

TextLayer::TextLayer(const QDomElement& element, const std::shared_ptr<AbstractPluginManager>& pluginManager)
    : impl_(std::make_unique<TextLayer_Impl>()) {
    Read(element, pluginManager);
}

TextLayerPtr TextLayer::CreateFromXml(const std::wstring& text,
                                      const std::shared_ptr<AbstractPluginManager>& pluginManager) {
    return TextLayerPtr(new TextLayer(text, pluginManager));
}

// Fills a local record and moves it into impl_ near the end, so an error on the way does not leave
// impl_ half filled. The base class part does not go through that record: Deserialize works on
// this layer directly.
void TextLayer::Read(const QDomElement& element,
                     const std::shared_ptr<AbstractPluginManager>& pluginManager) {
    xml::CheckTagName(element, QStringLiteral("TextLayer"));
    const unsigned version = xml::ReadVersion(element, 1);
    // Selection, cursor and editing mode are not stored in the XML. They keep their defaults here,
    // so the move below also resets them.
    TextLayer_Impl read;
    xml::ReadEnumElement(element, QStringLiteral("Dimensions"), read.dimensions);
    xml::ReadFloatElement(element, QStringLiteral("MinX"), read.minX);
    xml::ReadFloatElement(element, QStringLiteral("MaxX"), read.maxX);
    xml::ReadFloatElement(element, QStringLiteral("MinY"), read.minY);
    xml::ReadFloatElement(element, QStringLiteral("MaxY"), read.maxY);
    // Formats first: tokens name them.
    xml::ReadFormatsElement(element, read.formats);
    TextWriter tokens(read.text);
    xml::ReadTokensElement(element, tokens, read.formats);
    EffectsHelper::DeserializeEffects(&element, read.effects, pluginManager);
    LayerHelper::DeserializeMasks(&element, read.masks);
    const QDomElement base = element.firstChildElement(QStringLiteral("LayerBase"));
    if (base.isNull()) // no properties at all: the first one required is missing
        RequireProperties(PropertyManager(), RequiredSurfaceKeys(false));
    Deserialize(base);
    // Has to follow Deserialize, which supplies the properties checked here. The shadow upgrade
    // comes after the check and uses the version read from this element, not the one of the base
    // part.
    RequireProperties(Animation(), RequiredSurfaceKeys(false));
    UpgradeShadowProperties(Animation(), version);
    *impl_ = std::move(read);
    // Must come after the move: run earlier, it would work on the old contents of impl_ instead of
    // the parts just read.
    LinkParts();
}

// The two untyped pointers must be the addresses of a QDomDocument and of a QDomNode in it, since
// the casts cannot check this.
void TextLayer::Serialize(void* docPointer, void* parentPointer,
                          const ProjectTextureImageCache& cache) const {
    QDomDocument& doc = *static_cast<QDomDocument*>(docPointer);
    QDomElement element = doc.createElement(QStringLiteral("TextLayer"));
    static_cast<QDomNode*>(parentPointer)->appendChild(element);
    xml::WriteVersion(element, 1);
    xml::AppendEnumElement(doc, element, QStringLiteral("Dimensions"), impl_->dimensions);
    xml::WriteFloatElement(doc, element, QStringLiteral("MinX"), impl_->minX);
    xml::WriteFloatElement(doc, element, QStringLiteral("MaxX"), impl_->maxX);
    xml::WriteFloatElement(doc, element, QStringLiteral("MinY"), impl_->minY);
    xml::WriteFloatElement(doc, element, QStringLiteral("MaxY"), impl_->maxY);
    // Serves exactly one pair of calls: the tokens call fills it and the formats call reads it, so
    // the two cannot change places. "Tokens" thus stands before "Formats" in the output, which
    // does not disturb reading, as children are looked up by name.
    xml::UsedFormats used;
    xml::AppendTokensElement(doc, element, impl_->text.First(), impl_->text.Last(), used);
    xml::AppendFormatsElement(doc, element, impl_->formats, used);
    EffectsHelper::SerializeEffects(&doc, &element, impl_->effects);
    LayerHelper::SerializeMasks(&doc, &element, impl_->masks);
    // The qualified name calls the base class version; an unqualified call would come back to this
    // override.
    AbstractLayer::Serialize(&doc, &element, cache);
}

std::wstring TextLayer::Serialize(const ProjectTextureImageCache& textureCache) const {
    return StandaloneText(textureCache);
}

// --- the "TextTokens" fragment -------------------------------------------------------------------------

std::wstring TextLayer::SerializeTokens(const TokenPtr& first, const TokenPtr& last) const {
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("TextTokens"));
    doc.appendChild(root);
    // The fragment carries the formats its own tokens use, including ones this layer's table
    // lacks, so it can be read without this layer.
    xml::UsedFormats used;
    xml::AppendTokensElement(doc, root, first, last, used);
    xml::AppendFormatsElement(doc, root, impl_->formats, used);
    return xml::ToWString(xml::DocumentText(doc));
}

// Leaves this layer alone: the formats read are not added to its table but handed to the caller
// beside the tokens that point to them.
void TextLayer::DeserializeTokens(const std::wstring& text, TokenList& tokens, FormatList& formats) const {
    QDomDocument doc;
    xml::ParseDocument(doc, xml::ToQString(text));
    const QDomElement root = doc.documentElement();
    xml::CheckTagName(root, QStringLiteral("TextTokens"));
    FormatList readFormats;
    TokenList readTokens;
    TextWriter writer(readTokens);
    xml::ReadFormatsElement(root, readFormats);
    xml::ReadTokensElement(root, writer, readFormats);
    // Both results are handed over only after both elements have been read, so a failure in the
    // tokens does not leave the caller with new formats and old tokens.
    formats = std::move(readFormats);
    tokens = std::move(readTokens);
}

} // namespace oxel::project
