#pragma once
// The errors of the document model. The program shows their what() texts to the user, so the
// texts are part of the interface.

#include <cstdint>
#include <exception>
#include <project/ProjectApi.h>
#include <string>

namespace oxel::project {

// XML whose shape is wrong: a wrong tag, a missing child element or attribute.
class PROJECT_API XmlParseException : public std::exception {
public:
    // The message is the first text, a line feed, then the second text.
    XmlParseException(const std::string& text, const std::string& detail) : message_(text + "\n" + detail) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// An element written by a newer version of the application.
class PROJECT_API InvalidProjectVersionException : public std::exception {
public:
    const char* what() const noexcept override {
        return "The project file was saved by a newer version of the application than this one.";
    }
};

// Well-formed content that is incomplete (for example a required property is missing).
// The code and detail are for callers that catch this type; what() is the same for all.
class PROJECT_API ProjectException : public std::exception {
public:
    ProjectException(std::int32_t code, const std::string& detail) : code_(code), detail_(detail) {}
    const char* what() const noexcept override { return "The contents of the project file cannot be read."; }
    std::int32_t Code() const { return code_; }
    const std::string& Detail() const { return detail_; }

private:
    std::int32_t code_;
    std::string detail_;
};

} // namespace oxel::project
