#pragma once
// The drag formats of the effects browser, which every drop target tests and reads, and the payload
// writers. "CompOnly" formats carry effects and presets that apply only to layers of composite
// shots. Payloads are Qt data streams of version 4.6: a text is a 32-bit big-endian byte length and
// UTF-16 big-endian code units, an identifier its 36-character text, a count a signed 32-bit
// big-endian integer.

#include <settings/LorvexAppApi.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace oxel::ui::effects {

LORVEX_APP_API QString VisualEffectMimeType();
LORVEX_APP_API QString VisualEffectCompOnlyMimeType();
LORVEX_APP_API QString AudioEffectMimeType();
QString AudioEffectCompOnlyMimeType();
LORVEX_APP_API QString VisualPresetMimeType();
LORVEX_APP_API QString VisualPresetCompOnlyMimeType();
LORVEX_APP_API QString AudioPresetMimeType();
QString AudioPresetCompOnlyMimeType();
LORVEX_APP_API QString Effect3DMimeType();
LORVEX_APP_API QString Preset3DMimeType();
LORVEX_APP_API QString VisualTransitionMimeType();
LORVEX_APP_API QString AudioTransitionMimeType();

// One text: a 3D effect's or a transition's identifier, or a 3D preset's file.
LORVEX_APP_API QByteArray WriteSinglePayload(const QString& text);
// A count, then the texts: effect identifiers or 2D preset files.
LORVEX_APP_API QByteArray WriteListPayload(const QStringList& texts);

} // namespace oxel::ui::effects
