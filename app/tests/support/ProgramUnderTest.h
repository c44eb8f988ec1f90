#pragma once
// Running the real program as a child process in the tests: a private X server of a chosen screen
// size, a child with its own environment whose standard output and error land in files, and the
// program's top-level windows seen through X (found by name and size, closed as a window manager
// closes them).

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace apptest {

// An Xvfb of one screen of width x height at depth 24, ended with the object.
class PrivateXServer {
public:
    PrivateXServer(int width, int height);
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;
    // ":N", or empty when the server did not start.
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// A started program. Environment entries with no value are removed from the child's environment;
// the others are added or replaced. Killed (SIGKILL) with the object when still running.
class ChildProgram {
public:
    ChildProgram(const std::string& path, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::optional<std::string>>& environment,
                 const std::string& outputFolder);
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    pid_t Pid() const { return m_pid; }
    // The exit code, or minus the signal that ended it; none when it still runs after timeoutMs.
    std::optional<int> Wait(int timeoutMs);
    std::string Output() const;
    std::string Errors() const;
    // The processes this one started that still run (or wait to be reaped).
    std::vector<pid_t> Children() const;

private:
    pid_t m_pid = -1;
    std::string m_outputFile;
    std::string m_errorFile;
};

struct XWindow {
    std::uint32_t id = 0;
    std::string name;
    int width = 0;
    int height = 0;
    bool viewable = false;
    std::vector<std::string> types; // its _NET_WM_WINDOW_TYPE entries, such as "_NET_WM_WINDOW_TYPE_DIALOG"
};

// A connection to an X display, as a test looks at it from outside the program.
class XDisplayConnection {
public:
    explicit XDisplayConnection(const std::string& display);
    ~XDisplayConnection();
    XDisplayConnection(const XDisplayConnection&) = delete;
    XDisplayConnection& operator=(const XDisplayConnection&) = delete;
    bool IsOpen() const { return m_connection != nullptr; }

    std::vector<XWindow> TopLevelWindows() const;
    // The first viewable top-level window with that name, at least that size and (when given) that
    // among its window types, once one shows within timeoutMs.
    std::optional<XWindow> WaitForWindow(const std::string& name, int minWidth, int minHeight, int timeoutMs,
                                         const std::string& type = {}) const;
    // Asks the window to close (WM_DELETE_WINDOW), as the close button of a window manager does.
    void Close(std::uint32_t window) const;
    // Sends the window a press and a release of the key of that keysym with the modifier mask held
    // (XCB_MOD_MASK_SHIFT, XCB_MOD_MASK_1 for Alt). False when no key of the keyboard gives it.
    bool PressKey(std::uint32_t window, std::uint32_t keysym, std::uint16_t modifiers = 0) const;

private:
    std::uint32_t Atom(const char* name) const;

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
};

} // namespace apptest
