#pragma once
// A text layer on the composition suites' shot whose text, caret and selection are written and
// read as one line of markup: '#' a paragraph token, any other character a character token, '|'
// the caret after the token before it, '[' before the first and ']' after the last selected token.
// "#ab|[cd]" is one paragraph "abcd" with the caret after b and cd selected. Reading checks the
// links both ways, so that a relinking fault shows as "!links" in the result.

#include "CompositionTestKit.h"

#include <composition/TextOperations.h>

#include <project/TextLayer.h>

#include <QString>

namespace comptest {

using project::TextLayer;

struct TextShot {
    TextShot() {
        layer->SetEditingMode(true);
        f.AddLayer(layer);
        f.Start(false);
        f.recorder.Clear();
        baseFormat = layer->TextFormat(L"DejaVu Sans", L"DejaVu Sans Book", 12, {1, 1, 1, 1}, {1, 0, 0, 1},
                                       0.0f, 0.0f, -1.0f);
    }

    // Replaces the text, caret and selection by the markup.
    void Set(const QString& markup) { Set(layer, markup); }
    void Set(const project::TextLayerPtr& target, const QString& markup) {
        target->EditText([](TextLayer::TextWriter& text) { text.Clear(); });
        target->ClearSelection();
        TextLayer::TokenPtr last;
        bool selectNext = false;
        for (const QChar c : markup) {
            if (c == QLatin1Char('|')) {
                target->SetCursorPosition(last, TextLayer::AfterToken);
                continue;
            }
            if (c == QLatin1Char('[')) {
                selectNext = true;
                continue;
            }
            if (c == QLatin1Char(']')) {
                target->SetSelectionEnd(last);
                continue;
            }
            last = c == QLatin1Char('#')
                       ? TextLayer::CreateParagraphToken(TextLayer::Left, KtID())
                       : TextLayer::CreateCharToken(c.unicode(), target->GetOrAddFormat(baseFormat), KtID());
            target->AppendToken(last);
            if (selectNext)
                target->SetSelectionStart(last);
            selectNext = false;
        }
    }

    QString Text() const { return Text(layer); }
    static QString Text(const project::TextLayerPtr& target) {
        QString out;
        const TextLayer::TokenList& text = target->Text();
        TextLayer::TokenPtr previous;
        bool broken = false;
        for (TextLayer::TokenPtr t = text.First(); t; t = t->Next()) {
            if (t->Previous() != previous)
                broken = true;
            if (t == target->SelectionStart())
                out += QLatin1Char('[');
            out += t->Type() == TextLayer::Paragraph ? QChar('#') : QChar(t->Character());
            if (t == target->SelectionEnd())
                out += QLatin1Char(']');
            if (t == target->CursorPosition())
                out += QLatin1Char('|');
            previous = t;
        }
        if (text.Last() != previous)
            broken = true;
        return broken ? out + QStringLiteral("!links") : out;
    }

    TextLayer::TokenPtr Token(int index) const {
        TextLayer::TokenPtr t = layer->Text().First();
        for (int i = 0; t && i < index; ++i)
            t = t->Next();
        return t;
    }
    // Token edits as one write of the layer's text, as the commands make them.
    void SetFormat(int index, const TextLayer::FormatPtr& format) {
        layer->EditText([&](TextLayer::TextWriter& text) { text.SetFormat(Token(index), format); });
    }
    void SetJustification(int index, TextLayer::JustificationType justification) {
        layer->EditText(
            [&](TextLayer::TextWriter& text) { text.SetJustification(Token(index), justification); });
    }

    // The text notifications the model delivered since the last call, as "type id field mode".
    int TextNotices(int mode = 1) {
        int count = 0;
        for (const Delivery& d : f.recorder.Of(QStringLiteral("data")))
            if (d.type == common::DataTypeTextLayer && d.id == layer->ID() &&
                d.field == common::DataFieldTextEditing && d.mode == mode)
                ++count;
        f.recorder.Clear();
        return count;
    }

    ShotFixture f;
    project::TextLayerPtr layer = TextLayer::Create(L"Text", 400, 200);
    TextLayer::FormatPtr baseFormat;
};

} // namespace comptest
