#pragma once
// Composition templates: named composite-shot settings (frame size and rate, pixel aspect ratio,
// sample rate) kept one per "<id>.lvkw" file. The installation's templates folder is read-only and
// holds the built-in ones; the user's are saved in and deleted from the user's templates folder. A
// listing reads both. GUI thread only.

#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <project/AudioVideoSettings.h>

#include <QList>
#include <QString>

#include <string>

class QWidget;

namespace oxel::ui::common {

struct CompositionTemplate {
    kcore::KtID ID;
    bool BuiltIn = false;
    std::wstring Name;
    int Width = 0;
    int Height = 0;
    double FrameRate = 15.0;
    project::PAR PixelAspectRatio = project::PAR_Square;
    // The ratio itself where PixelAspectRatio is PAR_Custom: the code alone cannot say it.
    double PixelAspectValue = 0.0;
    project::AudioSamplingRate SampleRate = project::SampleRate_32000;
};

// Every template of every readable file, the built-in folder first, each folder in file-name
// order. A file that cannot be read or is no XML, and a template of another version, another type
// or with a value that is not a number or that the settings dialog does not take (a size beyond
// 1..MaxFrameWidth x 1..MaxFrameHeight, a rate beyond 1..100, a pixel aspect ratio that is not
// positive), is skipped (and logged); the others are listed. A built-in
// template (type "0") gets a fresh ID at every listing.
LORVEX_APP_API QList<CompositionTemplate> ListCompositionTemplates();
// Writes the user's template file of that ID; false when it could not be written (an earlier file
// of that ID is then unchanged).
LORVEX_APP_API bool SaveCompositionTemplate(const kcore::KtID& id, const QString& name,
                                            const CompositionTemplate& settings);
// Asks the user, then removes the user's template file of that ID. True only when the user said
// yes and the file was there and is gone; removalFailed, when given, tells a yes whose removal
// failed from a no.
LORVEX_APP_API bool DeleteCompositionTemplate(const kcore::KtID& id, QWidget* parent,
                                              bool* removalFailed = nullptr);

// One file's templates; fileBaseName is its name without ".lvkw" (the ID of a custom template).
// False when the text is no XML.
LORVEX_APP_API bool ReadCompositionTemplates(const QByteArray& text, const QString& fileBaseName,
                                             QList<CompositionTemplate>& into);
LORVEX_APP_API QByteArray WriteCompositionTemplate(const QString& name, const CompositionTemplate& settings);

LORVEX_APP_API QString UserTemplatesFolder();
// Empty when the installation names none.
QString InstalledTemplatesFolder();

} // namespace oxel::ui::common
