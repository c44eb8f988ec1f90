#pragma once
// The drag formats of the effects browser, which every drop target tests and reads, and the payload
// writers. "CompOnly" formats carry effects and presets that apply only to layers of composite
// shots. Payloads are Qt data streams of version 4.6: a text is a 32-bit big-endian byte length and
// UTF-16 big-endian code units, an identifier its 36-character text, a count a signed 32-bit
// big-endian integer.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace oxel::ui::effects {

QString VisualEffectMimeType();
QString VisualEffectCompOnlyMimeType();
QString AudioEffectMimeType();
QString AudioEffectCompOnlyMimeType();
QString VisualPresetMimeType();
QString VisualPresetCompOnlyMimeType();
QString AudioPresetMimeType();
QString AudioPresetCompOnlyMimeType();
QString Effect3DMimeType();
QString Preset3DMimeType();
QString VisualTransitionMimeType();
QString AudioTransitionMimeType();

// One text: a 3D effect's or a transition's identifier, or a 3D preset's file.
QByteArray WriteSinglePayload(const QString& text);
// A count, then the texts: effect identifiers or 2D preset files.
QByteArray WriteListPayload(const QStringList& texts);

} // namespace oxel::ui::effects
