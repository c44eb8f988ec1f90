#pragma once
// Exceptions used inside KtMedia only. They carry no text; the readers' Open and the entry points
// catch them (with every other std::exception) and turn them into media result codes.

#include <exception>

namespace kstw::media {

class FileOpenException : public std::exception {};
class InvalidFileFormatException : public std::exception {};
class ReadAudioHeaderException : public std::exception {};
class ReadVideoHeaderException : public std::exception {};
class ExtractFrameException : public std::exception {};
class DecodeFrameException : public std::exception {};

} // namespace kstw::media
