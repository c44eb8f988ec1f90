#pragma once
// The errors of the document model. The program shows their what() texts to the user, so the
// texts are part of the interface.

#include <project/ProjectApi.h>

#include <boost/lexical_cast/bad_lexical_cast.hpp>

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>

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

// Where a value of the document lies in its file: the element whose text holds it, or the
// attribute of that element; the tag of the element's parent; and the text itself.
struct PROJECT_API ValueTextPlace {
    std::string owner;
    std::string element;
    std::string attribute;
    std::string text;
};

// An identifier text that is not one: the std::runtime_error "Cannot construct KtID from string"
// of the identifier type, with where the readers met it, so that the program can name the place.
class PROJECT_API BadIdentifierException : public std::runtime_error {
public:
    explicit BadIdentifierException(ValueTextPlace place)
        : std::runtime_error("Cannot construct KtID from string"), place_(std::move(place)) {}
    const ValueTextPlace& Place() const { return place_; }

private:
    ValueTextPlace place_;
};

// A boolean text other than "0" or "1": the boost::bad_lexical_cast the readers throw for it, with
// where it lies.
class PROJECT_API BadBooleanException : public boost::bad_lexical_cast {
public:
    explicit BadBooleanException(ValueTextPlace place)
        : boost::bad_lexical_cast(typeid(std::string), typeid(bool)), place_(std::move(place)) {}
    const ValueTextPlace& Place() const { return place_; }

private:
    ValueTextPlace place_;
};

// The name of a plug-in as the 8-bit text of an error message: ASCII characters stay as they are,
// any other character is written in UTF-8, so that no character becomes a zero byte that would end
// what() early.
PROJECT_API std::string ToNarrowString(const std::wstring& text);

// A stored effect or transition names a plug-in that is not loaded.
class PROJECT_API MissingPluginException : public std::exception {
public:
    explicit MissingPluginException(const std::wstring& pluginName)
        : message_("This project uses the " + ToNarrowString(pluginName) +
                   " plugin but it cannot be found.") {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A stored effect or transition was saved with a newer version of its plug-in than the one loaded.
class PROJECT_API InvalidPluginVersionException : public std::exception {
public:
    explicit InvalidPluginVersionException(const std::wstring& pluginName)
        : message_("The project file was saved with a newer version of the " + ToNarrowString(pluginName) +
                   " plugin than what is currently loaded.") {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

} // namespace oxel::project
