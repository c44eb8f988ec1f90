// The window system's model and the small services beside it: the settings functions, the editor
// defaults, the screen names and base, the layout XML's exception and attribute readers.

#include "SettingsSandbox.h"

#include <common/formats/ScreenXmlException.h>
#include <common/formats/XmlAttributeReaders.h>
#include <docking/WindowSystemModel.h>
#include <screens/AbstractScreen.h>
#include <settings/ApplicationSettings.h>
#include <window/EditorDefaults.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace oxel::ui;
using oxel::ui::common::ScreenXmlException;

namespace {

// The reader standing on the first start element of text.
struct ElementReader {
    // The loop also stops at the end of the text, which QXmlStreamReader reports after a parse
    // error too, so text without any element ends the loop instead of hanging the test.
    explicit ElementReader(const QString& text) : reader(text) {
        while (!reader.atEnd() && !reader.isStartElement())
            reader.readNext();
    }
    // The attributes belong to the current token, so they can be read as often as needed while
    // nobody advances the reader.
    QXmlStreamReader reader;
};

// Runs the call and gives the exception's message, or nothing when it does not throw.
std::optional<std::string> Failure(const std::function<void()>& call) {
    // Other exception types pass through to GoogleTest, which fails the test, so a wrong type is
    // not mistaken for a wrong message.
    try {
        call();
    } catch (const ScreenXmlException& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

} // namespace

// The first block runs before any write, so it reads missing keys: each getter answers with its
// type's zero, false or empty value.
TEST(SettingsFunctions, MissingKeysReadAsNothingAndWritesAreFlushedAtOnce) {
    apptest::SettingsSandbox sandbox;
    EXPECT_FALSE(SettingsContains("G", "K"));
    EXPECT_EQ(SettingsInt("G", "K"), 0);
    EXPECT_EQ(SettingsDouble("G", "K"), 0.0);
    EXPECT_FALSE(SystemSettingsBool("G", "K"));
    EXPECT_EQ(SettingsString("G", "K"), QString());
    EXPECT_TRUE(SettingsStringList("G", "K").isEmpty());
    EXPECT_TRUE(SettingsByteArray("G", "K").isEmpty());

    SetSettingsString("G", "K", "v");
    EXPECT_EQ(sandbox.ReadUser("G/K").toString(), "v") << "a fresh store sees the write";
    SetSettingsStringList("G", "L", {"a", "b"});
    EXPECT_EQ(SettingsStringList("G", "L"), QStringList({"a", "b"}));
    // The explicit length keeps the leading zero byte; without it the literal would end there and
    // the array would be empty. The 0xff byte is not valid UTF-8, so a store that went through
    // text would lose it.
    SetSettingsByteArray("G", "B", QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(SettingsByteArray("G", "B"), QByteArray("\x00\x01\xff", 3));
    SettingsSetInt("G", "I", -7);
    EXPECT_EQ(SettingsInt("G", "I"), -7);
    SettingsSetDouble("G", "D", 29.97);
    EXPECT_EQ(SettingsDouble("G", "D"), 29.97);
    // K exists by now and holds "v", so this covers a failed conversion, where the same call at
    // the top covered a missing key.
    EXPECT_EQ(SettingsInt("G", "K"), 0) << "text that is no number converts to 0";

    // The system-wide file is seen through the user's; the user's own value wins.
    sandbox.WriteSystem("GlobalOptions/Flag", true);
    EXPECT_TRUE(SystemSettingsContains("GlobalOptions", "Flag"));
    EXPECT_TRUE(SystemSettingsBool("GlobalOptions", "Flag"));
    // The user's value is written as text, so this also requires "false" to read as false and not
    // as true for being non-empty.
    SetSettingsString("GlobalOptions", "Flag", "false");
    EXPECT_FALSE(SystemSettingsBool("GlobalOptions", "Flag"));
}

// The built-in defaults are read first, while the sandbox holds no Editor values; the table then
// stores one value per row and reads it back.
TEST(EditorDefaults, StoredValuesAreCheckedAgainstTheirRanges) {
    apptest::SettingsSandbox sandbox;
    EXPECT_EQ(EditorDefaultWidth(), 1280);
    EXPECT_EQ(EditorDefaultHeight(), 720);
    EXPECT_EQ(EditorDefaultFrameRate(), 25.0);
    EXPECT_EQ(EditorDefaultPixelAspectRatio(), 0);
    EXPECT_EQ(EditorDefaultAudioSampleRate(), 48000);

    // One row: what is stored under Editor/key and what the getter must answer. The getters return
    // through double so that whole and fractional settings share one table; whole numbers of this
    // size stay exact.
    struct Case {
        const char* key;
        QVariant stored;
        std::function<double()> read;
        double expected;
    };
    // Sizes, aspect ratio and sample rate fall back to the default when out of range: width 5000
    // reads as 1280, not 4096. The frame rate is moved to the nearest limit instead: 240 reads as
    // 100 and 0.5 as 1. The pairs 3112 and 3113, and 7 and 8, stand on either side of an upper
    // limit.
    const std::vector<Case> cases = {
        {"Width", 0, [] { return EditorDefaultWidth(); }, 1280},
        {"Width", -5, [] { return EditorDefaultWidth(); }, 1280},
        {"Width", 5000, [] { return EditorDefaultWidth(); }, 1280},
        {"Width", 4096, [] { return EditorDefaultWidth(); }, 4096},
        {"Width", "wide", [] { return EditorDefaultWidth(); }, 1280},
        {"Height", 3113, [] { return EditorDefaultHeight(); }, 720},
        {"Height", 3112, [] { return EditorDefaultHeight(); }, 3112},
        {"Height", 1, [] { return EditorDefaultHeight(); }, 1},
        {"PixelAspectRatio", 8, [] { return EditorDefaultPixelAspectRatio(); }, 0},
        {"PixelAspectRatio", 7, [] { return EditorDefaultPixelAspectRatio(); }, 7},
        {"AudioSampleRate", 22050, [] { return EditorDefaultAudioSampleRate(); }, 48000},
        {"AudioSampleRate", 11025, [] { return EditorDefaultAudioSampleRate(); }, 48000},
        {"AudioSampleRate", 88200, [] { return EditorDefaultAudioSampleRate(); }, 88200},
        {"AudioSampleRate", 8000, [] { return EditorDefaultAudioSampleRate(); }, 8000},
        {"FrameRate", "12.5", [] { return EditorDefaultFrameRate(); }, 13.0},
        {"FrameRate", 0.5, [] { return EditorDefaultFrameRate(); }, 1.0},
        {"FrameRate", 240, [] { return EditorDefaultFrameRate(); }, 100.0},
        {"FrameRate", "nonsense", [] { return EditorDefaultFrameRate(); }, 1.0},
    };
    for (const Case& c : cases) {
        // The rows share one check, so the trace tells which key and value failed.
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.toString().toStdString());
        // The temporary QSettings is destroyed at the end of this statement, which writes the file
        // before the getter below reads it. Each row overwrites its key, so no cleaning up is
        // needed between rows.
        QSettings(sandbox.UserFile(), QSettings::IniFormat)
            .setValue(QStringLiteral("Editor/") + c.key, c.stored);
        EXPECT_EQ(c.read(), c.expected);
    }
}

TEST(EditorDefaults, TheFrameRateRuleRoundsToWholeOrBroadcastRates) {
    // The expected values fit the nearest of the whole rates and 23.976, 29.97 and 59.94. For
    // example 23.5 is 0.476 from 23.976 but 0.5 from 24, and 23.987 is 0.011 from 23.976 but 0.013
    // from 24. A tie such as 24.5 goes up to 25, and results stay within 1 to 100.
    const std::vector<std::pair<double, double>> cases = {
        {23.98, 23.976}, {23.976, 23.976}, {24.0, 24.0},    {29.97, 29.97}, {29.99, 30.0},
        {59.9, 59.94},   {24.5, 25.0},     {23.5, 23.976},  {30.4, 30.0},   {60.0, 60.0},
        {1.0, 1.0},      {100.0, 100.0},   {100.01, 100.0}, {0.99, 1.0},    {23.987, 23.976},
    };
    for (const auto& [stored, expected] : cases)
        EXPECT_DOUBLE_EQ(EditorDefaultFrameRateFrom(stored), expected) << stored;
}

TEST(Screens, TheirNamesAndTheBaseBehaviour) {
    // 5 and -1 lie just outside the known types on both sides and must give an empty name.
    const std::vector<std::pair<int, QString>> names = {
        {0, "home"}, {1, "project"}, {2, "effects"}, {3, "export"}, {4, "help"}, {5, ""}, {-1, ""}};
    for (const auto& [type, name] : names)
        EXPECT_EQ(ScreenTypeName(type), name) << type;

    // Overrides just the type and the notification handler, so the calls below run the inherited
    // behaviour.
    struct PlainScreen : AbstractScreen {
        PlainScreen() : AbstractScreen(nullptr) {}
        common::ScreenType GetScreenType() const override { return common::ScreenTypeHelp; }
        void HandleNotification(unsigned, std::uintptr_t, std::intptr_t) override {}
    };
    // Two objects are needed to show that each screen gets an id of its own.
    PlainScreen a;
    PlainScreen b;
    EXPECT_FALSE(a.ScreenId().IsNull());
    EXPECT_NE(a.ScreenId(), b.ScreenId());
    EXPECT_TRUE(a.CanLeave());
    // The text "x" is not even XML: loading must accept it quietly, and SaveXml must still answer
    // empty afterwards.
    a.LoadXml("x");
    a.Activated();
    EXPECT_EQ(a.SaveXml(), QString());
    // The observer part answers its interface name, as the docking classes look it up.
    EXPECT_NE(a.qt_metacast("WindowSystemModelObserver"), nullptr);
}

TEST(WindowSystemModel, ChoosesTheLayoutText) {
    apptest::SettingsSandbox sandbox;
    const WindowSystemModelPtr model = WindowSystemModel::Create();
    EXPECT_EQ(model->CurrentScreen(), 0);
    // shared_from_this works only on an object already owned by a shared_ptr, so this checks how
    // Create makes the model.
    EXPECT_EQ(model->shared_from_this(), model);

    // Neither a project layout nor a stored one: the built-in default.
    QDomDocument layout;
    // Asserted, because the checks below would read an empty document if parsing failed.
    ASSERT_TRUE(layout.setContent(model->EffectsLayoutXml()));
    EXPECT_EQ(layout.documentElement().tagName(), "Screen");
    EXPECT_EQ(layout.documentElement().attribute("Version"), "1");

    // The same model answered with the default just before, so the setting must be looked up at
    // each call and not kept from the first.
    SetSettingsString("MainWindow", "EditEffectsLayout", "L");
    EXPECT_EQ(model->EffectsLayoutXml(), "L");
    // Set before the effects text on purpose: at the end "O" must give way to an empty string.
    model->SetOpenCompositeShotsText("O");
    model->SetExportScreenText("X");
    EXPECT_EQ(model->OpenCompositeShotsXml(), "O");
    EXPECT_EQ(model->ExportScreenXml(), "X");

    // A layout that came with the project wins and already holds its composite shots.
    model->SetEffectsScreenText("E");
    EXPECT_EQ(model->EffectsLayoutXml(), "E");
    EXPECT_EQ(model->OpenCompositeShotsXml(), "");
}

TEST(WindowSystemModel, ACustomLayoutInTheWorkingFolderReplacesTheDefaultUnlessItIsBroken) {
    QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    // Taken while the folder is still empty, so this is the built-in text that the broken file
    // must fall back to.
    const QString builtIn = WindowSystemModel::DefaultLayoutXml();
    ASSERT_FALSE(builtIn.isEmpty());

    QFile custom(QDir(folder.path()).filePath("customScreenXml.xml"));
    ASSERT_TRUE(custom.open(QIODevice::WriteOnly));
    custom.write("<Screen Version=\"1\"><Custom/></Screen>");
    // Closing flushes the text to disk, so the next call can read it whole.
    custom.close();
    QDomDocument document;
    ASSERT_TRUE(document.setContent(WindowSystemModel::DefaultLayoutXml()));
    EXPECT_FALSE(document.documentElement().firstChildElement("Custom").isNull());

    // The same file now leaves Custom unclosed, which is not well-formed XML. The call must read
    // the file anew and reject it, not repeat the custom layout accepted above.
    ASSERT_TRUE(custom.open(QIODevice::WriteOnly | QIODevice::Truncate));
    custom.write("<Screen Version=\"1\"><Custom></Screen>");
    custom.close();
    EXPECT_EQ(WindowSystemModel::DefaultLayoutXml(), builtIn);
    // The working folder belongs to the whole process and must be left before QTemporaryDir
    // removes it at the end of the scope.
    QDir::setCurrent(previous);
}

TEST(ScreenXml, TheExceptionNamesLineTextAndDetail) {
    // 2^40 is 1099511627776; cut to 32 bits it would be 0, so the number must stay 64 bits wide
    // all the way into the message.
    const ScreenXmlException e(1LL << 40, "Missing attribute", "Destination");
    EXPECT_STREQ(e.what(), "Line number: 1099511627776 - Missing attribute - Destination");
    EXPECT_EQ(e.LineNumber(), 1LL << 40);
}

TEST(ScreenXml, TheAttributeReadersConvertOrThrow) {
    const QString text =
        "<E\n U=\"42\" N=\"-3\" D=\"2.5\" B=\"1\" Z=\"0\" W=\"true\" S=\"Grüße\" X=\"x1\" "
        "I=\"0123abcd-0000-4000-8000-00000000abcd\" Null=\"00000000-0000-0000-0000-000000000000\"/>";
    ElementReader e(text);
    QXmlStreamReader& r = e.reader;
    EXPECT_EQ(common::ReadUIntAttribute(r, "U"), 42u);
    // Both limits are inclusive: -3 passes with -3 as the lower one, and 2.5 below with 2.5 as the
    // upper one.
    EXPECT_EQ(common::ReadIntAttribute(r, "N", -3, 0, true), -3);
    EXPECT_EQ(common::ReadDoubleAttribute(r, "D", 0, 2.5, true), 2.5);
    EXPECT_TRUE(common::ReadBoolAttribute(r, "B"));
    EXPECT_FALSE(common::ReadBoolAttribute(r, "Z"));
    EXPECT_EQ(common::ReadStringAttribute(r, "S"), std::wstring(L"Grüße"));
    // The five letters take seven bytes in UTF-8, since ü and ß take two each.
    EXPECT_EQ(common::ReadUtf8Attribute(r, "S"), QString("Grüße").toUtf8());
    // The last argument says whether a null id is accepted. It does not excuse malformed text: X
    // throws below although it is true there.
    EXPECT_EQ(common::ReadIDAttribute(r, "I", false).ToStdWString(), L"0123abcd-0000-4000-8000-00000000abcd");
    EXPECT_TRUE(common::ReadIDAttribute(r, "Null", true).IsNull());
    EXPECT_EQ(common::ReadVersionAttribute(r, 0), 0u) << "no Version reads as 0";

    // The calls hold the reader by reference and leave it on the same element, so their order does
    // not matter. Missing, unconvertible and out-of-range values each have their own message.
    const std::vector<std::pair<std::function<void()>, std::string>> failures = {
        {[&] { common::ReadUIntAttribute(r, "Gone"); }, "Line number: 2 - Missing attribute - Gone"},
        {[&] { common::ReadUIntAttribute(r, "N"); }, "Line number: 2 - Attribute conversion error - N"},
        {[&] { common::ReadIntAttribute(r, "X", 0, 0, false); },
         "Line number: 2 - Attribute conversion error - X"},
        {[&] { common::ReadIntAttribute(r, "N", -2, 5, true); },
         "Line number: 2 - Invalid attribute value - N"},
        {[&] { common::ReadDoubleAttribute(r, "D", 0, 2.4, true); },
         "Line number: 2 - Invalid attribute value - D"},
        {[&] { common::ReadBoolAttribute(r, "W"); }, "Line number: 2 - Attribute conversion error - W"},
        {[&] { common::ReadBoolAttribute(r, "U"); }, "Line number: 2 - Attribute conversion error - U"},
        {[&] { common::ReadIDAttribute(r, "X", true); }, "Line number: 2 - Attribute conversion error - X"},
        {[&] { common::ReadIDAttribute(r, "Null", false); },
         "Line number: 2 - Invalid attribute value - Null"},
        {[&] { common::ReadStringAttribute(r, "Gone"); }, "Line number: 2 - Missing attribute - Gone"},
    };
    // An empty optional equals no message, so a call that does not throw fails here too.
    for (const auto& [call, message] : failures)
        EXPECT_EQ(Failure(call), message);
    // Out of range without the check is fine.
    EXPECT_EQ(common::ReadIntAttribute(r, "N", 0, 1, false), -3);

    // The second argument is the highest version accepted: 2 passes with 2 and throws with 1, and
    // the message names the version found.
    ElementReader versioned("<E Version=\"2\"/>");
    EXPECT_EQ(common::ReadVersionAttribute(versioned.reader, 2), 2u);
    EXPECT_EQ(Failure([&] { common::ReadVersionAttribute(versioned.reader, 1); }),
              "Line number: 1 - Invalid version - 2");
    // Unlike the other readers, this one does not throw on text that is no number but reads it as
    // 0.
    ElementReader malformed("<E Version=\"two\"/>");
    EXPECT_EQ(common::ReadVersionAttribute(malformed.reader, 0), 0u);
}
