#include <project/Exceptions.h>

#include <gtest/gtest.h>

#include <type_traits>

using namespace oxel::project;

TEST(DocumentErrors, TextsAreExact) {
    EXPECT_STREQ(InvalidProjectVersionException().what(),
                 "The project file was saved by a newer version of the application than this one.");
    const ProjectException pe(9, "opacity");
    EXPECT_STREQ(pe.what(), "The contents of the project file cannot be read.");
    EXPECT_EQ(pe.Code(), 9);
    EXPECT_EQ(pe.Detail(), "opacity");
    EXPECT_STREQ(XmlParseException("Missing element", "BPC").what(), "Missing element\nBPC");
    const XmlParseException copy = XmlParseException("Wrong tag name", "ProjectSettings");
    EXPECT_STREQ(copy.what(), "Wrong tag name\nProjectSettings");
}

TEST(DocumentErrors, DeriveFromStdExceptionAloneAndCatchApart) {
    static_assert(std::is_base_of_v<std::exception, XmlParseException>);
    static_assert(std::is_base_of_v<std::exception, InvalidProjectVersionException>);
    static_assert(std::is_base_of_v<std::exception, ProjectException>);
    static_assert(!std::is_base_of_v<std::runtime_error, XmlParseException>);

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
