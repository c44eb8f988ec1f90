/*
 * Pins down the exact message texts of the document and plugin exceptions, their base classes, and
 * the UTF-8 form of plugin names inside the messages.
 */
#include <project/Exceptions.h>

#include <gtest/gtest.h>

#include <type_traits>

using namespace oxel::project;

TEST(DocumentErrors, TextsAreExact) {
    EXPECT_STREQ(InvalidProjectVersionException().what(),
                 "The project file was saved by a newer version of the application than this one.");
    const ProjectException pe(9, "opacity");
    // The message is the same fixed sentence whatever the arguments; code and detail can be had
    // only from their getters.
    EXPECT_STREQ(pe.what(), "The contents of the project file cannot be read.");
    EXPECT_EQ(pe.Code(), 9);
    EXPECT_EQ(pe.Detail(), "opacity");
    EXPECT_STREQ(XmlParseException("Missing element", "BPC").what(), "Missing element\nBPC");
    const XmlParseException copy = XmlParseException("Wrong tag name", "ProjectSettings");
    // The text is joined from both arguments and read after the statement that built the exception
    // has ended, so the object must own it.
    EXPECT_STREQ(copy.what(), "Wrong tag name\nProjectSettings");
}

TEST(DocumentErrors, DeriveFromStdExceptionAloneAndCatchApart) {
    static_assert(std::is_base_of_v<std::exception, XmlParseException>);
    static_assert(std::is_base_of_v<std::exception, InvalidProjectVersionException>);
    static_assert(std::is_base_of_v<std::exception, ProjectException>);
    // A handler for std::runtime_error will therefore not catch this type; callers need
    // std::exception or the type itself.
    static_assert(!std::is_base_of_v<std::runtime_error, XmlParseException>);

    // The parameter is taken by value with its own type, so the throw does not slice it to a base.
    // An exception that the inner handler does not match leaves the inner try and reaches the
    // outer one, which also shows that it derives from std::exception.
    auto caughtAsVersion = [](auto thrown) {
        try {
            try {
                throw thrown;
            } catch (const InvalidProjectVersionException&) {
                return true;
            }
        } catch (const std::exception&) {
            return false;
        }
    };
    EXPECT_TRUE(caughtAsVersion(InvalidProjectVersionException()));
    EXPECT_FALSE(caughtAsVersion(XmlParseException("a", "b")));
    EXPECT_FALSE(caughtAsVersion(ProjectException(1, "")));
}

TEST(PluginErrors, NamePluginsWholeWhateverTheirCharacters) {
    EXPECT_STREQ(MissingPluginException(L"Blur").what(),
                 "This project uses the Blur plugin but it cannot be found.");
    EXPECT_STREQ(
        InvalidPluginVersionException(L"Glow").what(),
        "The project file was saved with a newer version of the Glow plugin than what is currently loaded.");
    // A character without an 8-bit form must not end the message early.
    EXPECT_STREQ(MissingPluginException(L"Flou \u00e9t\u00e9 \u6a21\u7cca \U0001F600").what(),
                 "This project uses the Flou \xC3\xA9t\xC3\xA9 \xE6\xA8\xA1\xE7\xB3\x8A \xF0\x9F\x98\x80 "
                 "plugin but it "
                 "cannot be found.");
    EXPECT_EQ(ToNarrowString(std::wstring(L"a") + wchar_t(0xD800) + L"b"), "a?b");
    const MissingPluginException copy = MissingPluginException(L"Blur");
    EXPECT_STREQ(copy.what(), "This project uses the Blur plugin but it cannot be found.");
    static_assert(std::is_base_of_v<std::exception, MissingPluginException>);
    static_assert(std::is_base_of_v<std::exception, InvalidPluginVersionException>);
}
