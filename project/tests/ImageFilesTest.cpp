// Files named as images that are no regular files never reach the image reader: a FIFO would block
// the reader's open, and the thread that asked (the GUI thread while a project loads) with it, for
// good. Images, particle textures and image sequences alike.

#include <project/ImageAsset.h>
#include <project/TextureImage.h>

#include <media/KtAbstractVideoStream.h>
#include <media/KtMedia.h>
#include <media/KtMediaResult.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <boost/smart_ptr/shared_array.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace oxel::project;
namespace fs = std::filesystem;

namespace {

// A FIFO that tells whether anyone read from it. A writer in a thread of its own looks for a
// reader every millisecond; when one has the FIFO open, it offers one byte and waits until the byte
// is taken or the reader has gone. A reader that only opens the FIFO to look at it takes nothing,
// and a reader that reads is never left blocked.
class FifoWatch {
public:
    explicit FifoWatch(fs::path path) : path_(std::move(path)) {
        std::signal(SIGPIPE, SIG_IGN);
        EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
        writer_ = std::thread([this] { Serve(); });
    }
    ~FifoWatch() { Finish(); }
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    const fs::path& Path() const { return path_; }
    // Whether any reader took the byte, from the watch's start on.
    bool Read() {
        Finish();
        return read_;
    }

private:
    void Serve() {
        while (!finishing_) {
            // Without a reader the open fails at once (ENXIO).
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (::write(fd, "x", 1) == 1) {
                while (!finishing_) {
                    int left = 1;
                    if (::ioctl(fd, FIONREAD, &left) == 0 && left == 0) {
                        read_ = true;
                        break;
                    }
                    // POLLERR: no reader any more.
                    pollfd state{fd, 0, 0};
                    if (::poll(&state, 1, 1) > 0 && (state.revents & POLLERR) != 0)
                        break;
                }
            }
            ::close(fd);
        }
    }
    void Finish() {
        finishing_ = true;
        if (writer_.joinable())
            writer_.join();
    }

    fs::path path_;
    std::atomic<bool> finishing_{false};
    std::atomic<bool> read_{false};
    std::thread writer_;
};

std::wstring Wide(const fs::path& path) {
    return QString::fromStdString(path.string()).toStdWString();
}

void SavePng(const fs::path& path) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
}

struct MediaReader {
    kstw::media::KtAbstractMediaFile* file = nullptr;
    ~MediaReader() { kstw::media::KtMediaFileRelease(file); }
};

} // namespace

TEST(ImageFiles, NoFileButARegularOneReachesTheImageReader) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const fs::path dir = folder.path().toStdString();
    struct Case {
        const char* name;
        // Reads through the path named as an image; true when it was refused.
        std::function<bool(const fs::path&)> refused;
    };
    const Case cases[] = {
        {"an image asset's facts",
         [](const fs::path& p) {
             const ImageAssetPtr image = ImageAsset::Create(Wide(p));
             return image->Width() == 0 && image->Status() == ImageAsset::Unreadable;
         }},
        {"an image asset's pixels",
         [](const fs::path& p) {
             boost::shared_array<unsigned char> pixels;
             return ImageAsset::Create(Wide(p))->ReadPixelData(64, 64, pixels, nullptr, nullptr) == 1u;
         }},
        {"a particle texture",
         [](const fs::path& p) {
             TextureImage texture;
             texture.Load(Wide(p));
             return !texture.LoadSuccessful();
         }},
        {"the first frame of an image sequence",
         [&](const fs::path& p) {
             const fs::path shots = dir / "first";
             fs::create_directory(shots);
             fs::create_symlink(p, shots / "a.png");
             SavePng(shots / "b.png");
             MediaReader reader;
             if (kstw::media::KtImageSequenceCreate(Wide(shots).c_str(), 25.0, &reader.file) !=
                 kstw::media::kMediaOk)
                 return false;
             reader.file->Open();
             return reader.file->Status() != kstw::media::kMediaOk;
         }},
        {"a later frame of an image sequence",
         [&](const fs::path& p) {
             const fs::path shots = dir / "later";
             fs::create_directory(shots);
             SavePng(shots / "a.png");
             fs::create_symlink(p, shots / "b.png");
             MediaReader reader;
             if (kstw::media::KtImageSequenceCreate(Wide(shots).c_str(), 25.0, &reader.file) !=
                 kstw::media::kMediaOk)
                 return false;
             reader.file->Open();
             return reader.file->Status() != kstw::media::kMediaOk;
         }},
        {"a frame replaced after the scan",
         [&](const fs::path& p) {
             const fs::path shots = dir / "replaced";
             fs::create_directory(shots);
             SavePng(shots / "a.png");
             SavePng(shots / "b.png");
             MediaReader reader;
             if (kstw::media::KtImageSequenceCreate(Wide(shots).c_str(), 25.0, &reader.file) !=
                 kstw::media::kMediaOk)
                 return false;
             reader.file->Open();
             const auto video = std::dynamic_pointer_cast<kstw::media::KtAbstractVideoStream>(
                 reader.file->FindStream(kstw::media::StreamVideo));
             if (reader.file->Status() != kstw::media::kMediaOk || !video)
                 return false;
             fs::remove(shots / "b.png");
             fs::create_symlink(p, shots / "b.png");
             std::vector<std::uint8_t> frame(std::size_t(video->FrameBufferSize(kstw::media::FourChannels)));
             return video->GetFrame(1, kstw::media::FourChannels, frame.data(), int(frame.size()), nullptr,
                                    0) == kstw::media::kMediaFrameUnreadable;
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FifoWatch fifo(dir / ("fifo" + std::to_string(n++) + ".png"));
        EXPECT_TRUE(c.refused(fifo.Path()));
        EXPECT_FALSE(fifo.Read());
    }
}
