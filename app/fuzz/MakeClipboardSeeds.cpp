// Writes the clipboard fuzzer's seeds: what copy puts on the clipboard for each kind of the fuzz
// shot's objects and for its property rows, each file the format's index and then the payload.
//   app_clipboard_fuzz_seeds <corpus folder>
#include "ClipboardFuzzShot.h"

#include <common/document/EarlyInit.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>

#include <cstdio>
#include <functional>

#include <project/PropertyKeys.h>

// Exits with 0 when every seed it opened was written, 1 when a file cannot be opened and 2 on a
// wrong argument count. Files written before a failure stay in the folder.
int main(int argc, char** argv) {
    using namespace clipboardfuzz;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    // QApplication picks its platform plug-in while it is constructed, so the variable has to be
    // set before that. With "offscreen" the tool needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    oxel::ui::common::EarlyInit();
    QApplication application(argc, argv);
    FuzzShot shot;
    // A property row is selected by its own identifier, not by that of the object it belongs to,
    // so the row's item is looked up by owner and key.
    const auto row = [&](const kcore::KtID& owner, const char* key) {
        return shot.model->PropertyItem(owner, key)->ObjectID();
    };
    const auto keyFrames = [](const project::KeyFrameList& list) {
        QList<kcore::KtID> ids;
        list.ForEach([&](const project::KeyFrame& keyFrame) { ids << keyFrame.ID(); });
        return ids;
    };
    const pyrel::EmitterSystemPtr emitter = shot.particles->EmitterSystems().Front();
    // The name becomes the file name, so two seeds with one name would overwrite each other. The
    // functions run in the loop below, not while the table is built, and each fills a selection
    // that starts empty.
    const struct {
        const char* name;
        std::function<void(common::CommonModel::SelectionByType&)> select;
    } seeds[] = {
        {"layers",
         [&](auto& s) {
             s[common::DataTypeAssetLayer] = {shot.asset->ID()};
             s[common::DataTypeGradeLayer] = {shot.grade->ID()};
         }},
        {"particle-layer", [&](auto& s) { s[common::DataType3DEffectLayer] = {shot.particleLayer->ID()}; }},
        {"mask", [&](auto& s) { s[common::DataTypeMask] = {shot.mask->ID()}; }},
        {"effect", [&](auto& s) { s[common::DataTypeVisualEffect] = {shot.effect->ID()}; }},
        {"emitter", [&](auto& s) { s[common::DataTypeEmitterSystem] = {emitter->ID()}; }},
        {"particles",
         [&](auto& s) { s[common::DataTypeParticleSystem] = {emitter->ParticleSystems().Front()->ID()}; }},
        {"static-value",
         [&](auto& s) { s[common::DataTypePropertyRow] = {row(shot.grade->ID(), project::keys::kOpacity)}; }},
        {"key-frames",
         [&](auto& s) {
             // Row and key frames have to name the same property of the same object. The
             // "static-value" seed above selects a row alone, without key frames.
             s[common::DataTypePropertyRow] = {row(shot.asset->ID(), project::keys::kOpacity)};
             s[common::DataTypeKeyFrame] =
                 keyFrames(shot.asset->Animation().KeyFrames(project::keys::kOpacity));
         }},
        {"mask-path",
         [&](auto& s) {
             s[common::DataTypePropertyRow] = {row(shot.mask->ID(), project::keys::kMotionPath)};
             s[common::DataTypeKeyFrame] =
                 keyFrames(shot.mask->Animation().KeyFrames(project::keys::kMotionPath));
         }},
        {"two-entries",
         [&](auto& s) {
             // Two rows of different owners, but key frames of the asset only, so one selection
             // mixes a row with selected key frames and a row without.
             s[common::DataTypePropertyRow] = {row(shot.grade->ID(), project::keys::kOpacity),
                                               row(shot.asset->ID(), project::keys::kOpacity)};
             s[common::DataTypeKeyFrame] =
                 keyFrames(shot.asset->Animation().KeyFrames(project::keys::kOpacity));
         }},
    };
    // The position in this list is the first byte of each file, so reordering the formats changes
    // what seeds written earlier mean.
    const QStringList formats = Formats();
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (const auto& seed : seeds) {
        common::CommonModel::SelectionByType selection;
        seed.select(selection);
        shot.model->Select(selection, common::DataTypeNone, kcore::KtID());
        // Without this, a copy that puts nothing on the clipboard would leave the previous seed's
        // data to be written under this seed's name.
        QApplication::clipboard()->clear();
        composition::CopySelection(shot.model);
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        // With no clipboard data the loop does not run, and the seed gets no file.
        for (qsizetype i = 0; mime != nullptr && i < formats.size(); ++i) {
            if (!mime->hasFormat(formats.at(i)))
                continue;
            QFile file(folder.filePath(QStringLiteral("%1.bin").arg(QString::fromLatin1(seed.name))));
            if (!file.open(QIODevice::WriteOnly)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
                return 1;
            }
            // One byte of value i goes before the payload: for the format at index 2 the file
            // starts with the byte 02.
            file.write(QByteArray(1, char(i)) + mime->data(formats.at(i)));
        }
    }
    // The text layer's tokens with their format.
    shot.text->SetSelectionStart(shot.text->Text().First()->Next());
    // CopyText is given no range, so both ends are set on the text first.
    shot.text->SetSelectionEnd(shot.text->Text().Last());
    QApplication::clipboard()->clear();
    composition::CopyText(shot.text);
    const QString textFormat = composition::TextTokensMimeType();
    QFile file(folder.filePath(QStringLiteral("text-tokens.bin")));
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        return 1;
    }
    // The index is looked up in the list the loop above counts through, so the byte means the same
    // in every file. The text format has to be in that list.
    file.write(QByteArray(1, char(formats.indexOf(textFormat))) +
               QApplication::clipboard()->mimeData()->data(textFormat));
    return 0;
}
