// Reads arbitrary bytes as a composition template file (".lvkw"). Besides memory errors it stops on
// a file that reads but whose templates, written as the program saves them and read back, do not
// settle: what the program writes of a template it read must read back to the same template and so
// be written the same again. Two kinds of template are listed as the reader's rule gives but are
// none the program writes, so they are not held to that: one without its video settings keeps the
// record's defaults (a 0 x 0 frame), and one whose ratio is none of the fixed ones keeps only the
// custom code, not its value.
#include "AppFuzzSupport.h"

#include <common/formats/CompositionTemplates.h>

#include <cstdint>
#include <cstring>

namespace common = oxel::ui::common;

namespace {

// A template's file base name as the program's listing gives it (user templates are named by
// their identifier).
const QString kBaseName = QStringLiteral("2f6c1a3e-9b47-4d05-8e1a-6c3b2d9f0e71");

bool SameTemplate(const common::CompositionTemplate& a, const common::CompositionTemplate& b) {
    return a.Name == b.Name && a.Width == b.Width && a.Height == b.Height &&
           std::memcmp(&a.FrameRate, &b.FrameRate, sizeof a.FrameRate) == 0 &&
           a.PixelAspectRatio == b.PixelAspectRatio && a.SampleRate == b.SampleRate;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    appfuzz::Application();
    QList<common::CompositionTemplate> read;
    if (!common::ReadCompositionTemplates(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)),
                                          kBaseName, read))
        return 0;
    for (const common::CompositionTemplate& one : read) {
        if (one.Width == 0 || one.PixelAspectRatio == oxel::project::PAR_Custom)
            continue;
        const QByteArray written = common::WriteCompositionTemplate(QString::fromStdWString(one.Name), one);
        QList<common::CompositionTemplate> back;
        APPFUZZ_REQUIRE(common::ReadCompositionTemplates(written, kBaseName, back));
        APPFUZZ_REQUIRE(back.size() == 1);
        APPFUZZ_REQUIRE(!back.front().BuiltIn);
        const QByteArray again =
            common::WriteCompositionTemplate(QString::fromStdWString(back.front().Name), back.front());
        APPFUZZ_REQUIRE(again == written);
        QList<common::CompositionTemplate> settled;
        APPFUZZ_REQUIRE(common::ReadCompositionTemplates(again, kBaseName, settled) && settled.size() == 1);
        APPFUZZ_REQUIRE(SameTemplate(settled.front(), back.front()));
    }
    return 0;
}
