#pragma once
// The "Tokens" and "Formats" elements that the "TextLayer" element and the "TextTokens" fragment
// share.

#include <project/TextLayer.h>

#include <QDomDocument>
#include <QDomElement>

#include <unordered_set>
#include <vector>

namespace oxel::project::xml {

// The formats the written character tokens use, for one write of "Tokens" and its "Formats".
struct UsedFormats {
    std::unordered_set<kcore::KtID> ids;
    // Every used format object in order of first use, for those the table does not hold.
    std::vector<TextLayer::FormatPtr> inOrder;
};

// Appends "Tokens" with one "Tk" per token from first through last, compared by identifier. An
// empty first token writes none; an empty or unmet last token writes to the end of the chain.
void AppendTokensElement(QDomDocument& doc, QDomNode& parent, const TextLayer::TokenPtr& first,
                         const TextLayer::TokenPtr& last, UsedFormats& used);
// Appends "Formats": the table's used formats in table order, then the used formats whose
// identifier the table lacks, in order of first use, so that no token loses its format.
void AppendFormatsElement(QDomDocument& doc, QDomNode& parent, const TextLayer::FormatList& formats,
                          const UsedFormats& used);
// Replaces the list with what the required "Formats" child of parent holds. On an error the list is
// left as it was.
void ReadFormatsElement(const QDomElement& parent, TextLayer::FormatList& formats);
// Appends what the required "Tokens" child of parent holds to the fresh text of read, which the
// caller drops on an error; a token's "Ft" resolves to the first format of formats with that
// identifier.
void ReadTokensElement(const QDomElement& parent, TextLayer::TextWriter& read,
                       const TextLayer::FormatList& formats);

} // namespace oxel::project::xml
