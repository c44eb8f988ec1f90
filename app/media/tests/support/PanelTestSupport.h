#pragma once
// What the tests of the media panel, its preview and its actions share: a playback engine that
// writes down what it is asked and answers as scripted, files written by our own writers and
// imported into the fixture's bin, mouse events with buttons and modifiers as the X server would
// deliver them, and a comparison of a button's icon with a picture of the resources.

#include "MediaTestFixture.h"

#include <media/MediaImport.h>
#include <media/MediaTreeWidget.h>
#include <media/PreviewPlayback.h>

#include <project/MediaManager.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QMouseEvent>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace paneltest {

using namespace mediatestkit;

class RecordingPlayback : public PreviewPlayback {
public:
    int Initialize(const project::ProjectPtr&, const project::MediaAssetPtr& asset) override {
        calls.push_back("Initialize " + Narrow(asset->Name()));
        if (initializeResult != 0)
            return initializeResult;
        type = kMediaType;
        object = asset->ID();
        playing = false;
        return 0;
    }
    int Play(FinishedCallback callback, void* context, int start) override {
        calls.push_back("Play " + std::to_string(start));
        if (playResult != 0)
            return playResult;
        finished = std::move(callback);
        finishedContext = context;
        playing = true;
        return 0;
    }
    int PlayFrame(int f) override {
        calls.push_back("PlayFrame " + std::to_string(f));
        return 0;
    }
    int Stop() override {
        calls.push_back("Stop");
        playing = false;
        return 0;
    }
    bool IsPlaying() const override { return playing; }
    int InitializedType() const override { return type; }
    kcore::KtID InitializedObjectID() const override { return object; }
    int CurrentPlaybackVideoFrame() const override { return frame; }

    std::vector<std::string> calls;
    int initializeResult = 0;
    int playResult = 0;
    std::atomic<bool> playing{false};
    int type = 0;
    kcore::KtID object;
    int frame = 0;
    FinishedCallback finished;
    void* finishedContext = nullptr;
};

// The media fixture with files written by the test and imported into the bin's root as an import
// would.
class PanelFixture : public MediaFixture {
protected:
    // A tree over the fixture's bin as the panel makes it: type groups, the observer, the rows.
    template <class Tree = MediaTreeWidget> Tree* MakeTree(QWidget* parent, const QRect& geometry) {
        auto* tree = new Tree(model, parent);
        tree->setGeometry(geometry);
        tree->CreateTypeGroups();
        tree->SetModel(model, {DataTypeBinFolder, DataTypeMediaAsset, DataTypeImageAsset, DataTypeSolidAsset,
                               DataTypeCompositionAsset, DataTypeMediaPanelState});
        model->Populate();
        return tree;
    }
    QString WriteTextFile(const QString& name, const QByteArray& text) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size()) << path.toStdString();
        return path;
    }
    project::MediaAssetPtr ImportClip(const QString& path) {
        const project::MediaAssetPtr asset = project->Media().CreateMediaAsset(path.toStdWString());
        InsertAsset(model, nullptr, asset, 0);
        return asset;
    }
    QString WriteMovieFile(const QString& name, int frames, int width = 16, int height = 16) {
        const QString path = dir.filePath(name);
        mediatest::MovieFixture movie;
        movie.container = "avi";
        mediatest::VideoFixture video;
        video.frames = frames;
        video.width = width;
        video.height = height;
        movie.video = video;
        mediatest::WriteMovie(path.toStdString(), movie);
        return path;
    }
    QString WriteWavFile(const QString& name, std::int64_t samples = 4800) {
        const QString path = dir.filePath(name);
        mediatest::WriteWav(path.toStdString(), 48000, 2, samples);
        return path;
    }
    project::MediaAssetPtr WriteAndImportMovie(const QString& name, int frames, int width = 16,
                                               int height = 16) {
        return ImportClip(WriteMovieFile(name, frames, width, height));
    }
    project::MediaAssetPtr WriteAndImportWav(const QString& name, std::int64_t samples = 4800) {
        return ImportClip(WriteWavFile(name, samples));
    }
};

inline void Mouse(QWidget* target, QEvent::Type type, const QPoint& pos, Qt::MouseButton button,
                  Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                  std::optional<QPoint> global = std::nullopt) {
    QMouseEvent event(type, QPointF(pos), QPointF(global ? *global : target->mapToGlobal(pos)), button,
                      buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

inline bool IconIs(const QAbstractButton& button, const QString& resource) {
    const QImage expected = QImage(resource).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage actual =
        button.icon().pixmap(expected.size()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return !expected.isNull() && actual == expected;
}

} // namespace paneltest
