#pragma once
// The process-wide movie server of KtMedia: its start and stop, and the command routines that
// each perform one exchange under the protocol lock. Every routine answers false instead of
// raising; a server that has died is started anew by the next QuickTimeServerOpen.

#include <media/KtAbstractMediaFile.h>
#include <qtprotocol/QuickTimeServerProtocol.h>

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace kstw::media {

// Starts the server; returns 0 or a KtMediaStartResult code. 0 at once when it already runs.
int QuickTimeServerStart();
// Sends Quit, waits briefly for the server's end (ending it when it lingers), reaps it and
// releases the channels. Nothing when no server was started.
void QuickTimeServerStop();
// True from a successful start to the stop; may be asked from any thread.
bool QuickTimeServerRunning();
// A new, unopened reader for a movie that goes through the server. Throws FileOpenException when
// no reader can be made for it.
KtAbstractMediaFile* CreateQuickTimeFile(const std::wstring& path, const std::wstring& tempFolder);

// The command routines. Paths longer than 259 UTF-16 units are refused before anything is sent.
bool QuickTimeServerOpen(const std::u16string& path);
bool QuickTimeServerClose(const std::u16string& path);
bool QuickTimeServerDescribeVideo(const std::u16string& path, qtprotocol::QuickTimeVideoInfo& reply);
bool QuickTimeServerExtractAudio(const std::u16string& path, const std::u16string& audioPath,
                                 qtprotocol::QuickTimeAudioInfo& reply);
// True when the server delivered exactly expectedBytes (which fit in bufferBytes) into buffer;
// then *bytesOut (when given) receives the count.
bool QuickTimeServerExtractFrame(int* bytesOut, const std::u16string& path, int frame, int width, int height,
                                 bool alpha, std::uint8_t* buffer, int bufferBytes, int expectedBytes);

// The 8-bit (Windows-1252) text of a reply as the UTF-8 of the library's strings.
std::string TextOfReply(const std::string& text);

// For the tests: the program started next (a file name beside this program) and how long its
// start may take.
void SetQuickTimeServerProgram(const std::string& program, int readyTimeoutMs);
// The running server's process, or 0.
pid_t QuickTimeServerProcessId();
// Exchanges begun since the library was loaded.
std::uint64_t QuickTimeServerExchangeCount();

} // namespace kstw::media
