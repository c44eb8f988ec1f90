/*
 * Spawns an X server and programs as children of the test, and watches and drives their windows
 * over a separate xcb connection. In both process classes a positive m_pid means a child that
 * still has to be reaped, and -1 means there is none. Each X query sends a request and then blocks
 * for its reply, which xcb allocates with malloc, so the replies are held in unique_ptrs that call
 * std::free. Requests without a reply need a flush to leave the buffer.
 */
#include "ProgramUnderTest.h"

#include "ProcessHarness.h"

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

extern char** environ;

namespace apptest {
namespace {

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The result points into texts, so those strings must stay alive and unchanged until the spawn has
// returned. The null at the end is how argv and envp mark their length.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

PrivateXServer::PrivateXServer(int width, int height) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    // With -displayfd the server picks a free display number itself and writes it to descriptor 3,
    // ended by a newline. -noreset keeps it from resetting when its last client disconnects, so a
    // test can connect more than once.
    std::vector<std::string> args = {
        "Xvfb",      "-displayfd", "3",
        "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
        "-nolisten", "tcp",        "-noreset"};
    std::vector<char*> argv = Pointers(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const bool started = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The server holds its own copy of the write end. With this one still open, a server that died
    // early would never give end of file, and the loop below would wait out its poll.
    close(fds[1]);
    if (!started) {
        m_pid = -1;
        close(fds[0]);
        return;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The ten seconds count afresh for each byte. The bytes "9", "9", newline make the display
    // ":99"; end of file or a timeout also ends the loop.
    while (poll(&p, 1, 10000) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (!number.empty())
        m_display = ":" + number;
}

PrivateXServer::~PrivateXServer() {
    if (m_pid > 0) {
        // SIGTERM, unlike SIGKILL, lets the server remove its lock file and socket before it
        // exits.
        kill(m_pid, SIGTERM);
        guardtest::WaitForExit(m_pid, 5000);
    }
}

ChildProgram::ChildProgram(const std::string& path, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::optional<std::string>>& environment,
                           const std::string& outputFolder)
    : m_outputFile(outputFolder + "/stdout.txt"), m_errorFile(outputFolder + "/stderr.txt") {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // An inherited entry is dropped when its name is in the map, with or without a value, and
        // the loop below adds back those that have one. So DISPLAY mapped to ":99" replaces an
        // inherited "DISPLAY=:0" instead of standing beside it.
        if (!environment.count(entry.substr(0, entry.find('='))))
            env.push_back(entry);
    }
    for (const auto& [key, value] : environment)
        if (value)
            env.push_back(key + "=" + *value);
    std::vector<std::string> args = {path};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> envp = Pointers(env);
    std::vector<char*> argv = Pointers(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_errorFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The path is used as given, with no search through PATH. After a failure the pid has no
    // defined value, so it is set to the -1 that the other methods test for.
    if (posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProgram::~ChildProgram() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        guardtest::WaitForExit(m_pid, 5000);
    }
}

std::optional<int> ChildProgram::Wait(int timeoutMs) {
    if (m_pid <= 0)
        return std::nullopt;
    const std::optional<int> status = guardtest::WaitForExit(m_pid, timeoutMs);
    // Once reaped, the number may be given to another process, which the destructor must not kill.
    // A second Wait therefore returns nothing, and Children an empty list.
    if (status)
        m_pid = -1;
    return status;
}

std::string ChildProgram::Output() const {
    return ReadFile(m_outputFile);
}

std::string ChildProgram::Errors() const {
    return ReadFile(m_errorFile);
}

std::vector<pid_t> ChildProgram::Children() const {
    std::vector<pid_t> children;
    if (m_pid <= 0)
        return children;
    const std::string tasks = "/proc/" + std::to_string(m_pid) + "/task";
    std::error_code error;
    // The kernel lists children under the thread that started them, so every thread's file is
    // read. The error code makes a process that is already gone an empty listing instead of an
    // exception.
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::istringstream in(ReadFile(task.path().string() + "/children"));
        pid_t child = 0;
        while (in >> child)
            children.push_back(child);
    }
    return children;
}

XDisplayConnection::XDisplayConnection(const std::string& display) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.c_str(), &screenNumber);
    if (connection == nullptr || xcb_connection_has_error(connection)) {
        // xcb hands back a connection object even when connecting failed, and that object still
        // has to be released.
        if (connection != nullptr)
            xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // The display string may name a screen, as ":99.1" does; the walk stops at that one, and its
    // root is the parent of the windows looked at later.
    for (int i = 0; i < screenNumber && it.rem > 0; ++i)
        xcb_screen_next(&it);
    m_root = it.data->root;
}

XDisplayConnection::~XDisplayConnection() {
    if (m_connection != nullptr)
        xcb_disconnect(m_connection);
}

std::uint32_t XDisplayConnection::Atom(const char* name) const {
    // The 0 asks the server to create the atom if it does not exist yet, so a name no client has
    // used still gives a valid atom that simply matches nothing.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
}

std::vector<XWindow> XDisplayConnection::TopLevelWindows() const {
    std::vector<XWindow> windows;
    if (m_connection == nullptr)
        return windows;
    // Only direct children of the root are listed, from the bottom of the stacking order to the
    // top. Windows that a window manager has put inside frames of its own would not be among them.
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr), &std::free);
    if (!tree)
        return windows;
    const std::uint32_t netName = Atom("_NET_WM_NAME");
    const std::uint32_t utf8 = Atom("UTF8_STRING");
    const std::uint32_t windowType = Atom("_NET_WM_WINDOW_TYPE");
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    // A window can vanish between the tree reply and the queries on it. Its replies are then null
    // and it stays in the list with an empty name, size 0 and not viewable, which WaitForWindow
    // passes over.
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        XWindow window;
        window.id = children[i];
        // The length is counted in units of four bytes, so up to 4096 bytes of name are read. A
        // property stored with a type other than UTF8_STRING comes back with no value, leaving the
        // name empty.
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> name(
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, 0, children[i], netName, utf8, 0, 1024),
                                   nullptr),
            &std::free);
        if (name)
            window.name.assign(static_cast<const char*>(xcb_get_property_value(name.get())),
                               std::size_t(xcb_get_property_value_length(name.get())));
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, children[i]), nullptr),
            &std::free);
        if (geometry) {
            window.width = geometry->width;
            window.height = geometry->height;
        }
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(m_connection,
                                            xcb_get_window_attributes(m_connection, children[i]), nullptr),
            &std::free);
        window.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> types(
            xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, children[i], windowType, XCB_ATOM_ATOM, 0, 8),
                nullptr),
            &std::free);
        // The value length is in bytes: 8 bytes are two atoms of 4. At most eight are asked for.
        const int typeCount =
            types ? xcb_get_property_value_length(types.get()) / int(sizeof(xcb_atom_t)) : 0;
        for (int t = 0; t < typeCount; ++t) {
            const xcb_atom_t atom = static_cast<const xcb_atom_t*>(xcb_get_property_value(types.get()))[t];
            std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&std::free)> atomName(
                xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr),
                &std::free);
            // The name in the reply has no terminating null, so its length has to be passed along.
            if (atomName)
                window.types.emplace_back(xcb_get_atom_name_name(atomName.get()),
                                          std::size_t(xcb_get_atom_name_name_length(atomName.get())));
        }
        windows.push_back(window);
    }
    return windows;
}

std::optional<XWindow> XDisplayConnection::WaitForWindow(const std::string& name, int minWidth, int minHeight,
                                                         int timeoutMs, const std::string& type) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The windows are looked at before the clock, so even a timeout of 0 gets one look.
    do {
        for (const XWindow& window : TopLevelWindows())
            if (window.viewable && window.name == name && window.width >= minWidth &&
                window.height >= minHeight &&
                (type.empty() ||
                 std::find(window.types.begin(), window.types.end(), type) != window.types.end()))
                return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

void XDisplayConnection::Close(std::uint32_t window) const {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = Atom("WM_PROTOCOLS");
    event.data.data32[0] = Atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the message to the client that created the
    // window. Nothing waits for the window to go; the program may still refuse or ask first.
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(m_connection);
}

bool XDisplayConnection::PressKey(std::uint32_t window, std::uint32_t keysym, std::uint16_t modifiers) const {
    if (m_connection == nullptr)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    // Both ends of the range count: keycodes 8 to 255 are 248 keys.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
        xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, std::uint8_t(count)),
            nullptr),
        &std::free);
    if (!mapping)
        return false;
    // The table is flat, perKey symbols for each keycode in turn. With a lowest keycode of 8 and 7
    // symbols per key, a match at index 211 is key 30, level 1, so keycode 38.
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKey = mapping->keysyms_per_keycode;
    // Zero can stand for "not found" because X keycodes start at 8.
    xcb_keycode_t code = 0;
    // The unshifted or shifted symbol of a key; the modifiers say which one the program sees.
    for (int key = 0; key < count && code == 0; ++key)
        for (int level = 0; level < std::min(perKey, 2) && code == 0; ++level)
            if (symbols[key * perKey + level] == keysym)
                code = xcb_keycode_t(setup->min_keycode + key);
    if (code == 0)
        return false;
    // Press and release events share one layout, so the press struct serves for both.
    for (const std::uint8_t type : {std::uint8_t(XCB_KEY_PRESS), std::uint8_t(XCB_KEY_RELEASE)}) {
        xcb_key_press_event_t event{};
        event.response_type = type;
        event.detail = code;
        event.root = m_root;
        event.event = window;
        event.child = XCB_NONE;
        event.same_screen = 1;
        // The modifiers exist only in this field; no modifier key is pressed. To send a shifted
        // symbol the caller must pass the shift mask too, as the search above finds the same key
        // for either level.
        event.state = modifiers;
        event.time = XCB_CURRENT_TIME;
        // No mask: the event goes to the client that made the window, whatever it selected.
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
    }
    xcb_flush(m_connection);
    // True means the events were sent, not that the program has handled them.
    return true;
}

} // namespace apptest
