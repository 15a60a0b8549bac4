// The console window on Windows. The program draws into a screen buffer of
// its own, 80 x 25 like the grid, made active while it runs, so that the
// user's buffer (and whatever was in it) comes back at the end. Cells are
// written with their attributes as they are (the grid uses the console's own
// colour order) and the characters in Unicode, so the picture does not
// depend on the console's code page. When standard output is not a console
// (a file, a pipe, a service) the grid is kept but nothing is drawn.
#include "platform/platform.h"
#include "platform/cp437.h"
#include "platform/headless_line.h"
#include "platform/screen.h"
#include "platform/win32/console_io.h"

#include <windows.h>

#include <array>
#include <string>
#include <vector>

namespace {

struct ConsoleState {
    HANDLE original = INVALID_HANDLE_VALUE;  // the user's screen buffer
    HANDLE buffer = INVALID_HANDLE_VALUE;    // ours, while the screen is shown
    bool open = false;
    bool shownValid = false;
    ScreenCells shown{};
    int shownColumn = -1;
    int shownRow = -1;
    bool shownCursorVisible = true;
    std::wstring originalTitle;
    bool titleChanged = false;
    DWORD inputMode = 0;
    bool inputModeChanged = false;
    int outputIsConsole = -1;  // -1 not yet known
    int inputIsConsole = -1;
    bool withoutScreen = false;
};
ConsoleState console;

bool isConsole(DWORD which) {
    DWORD mode = 0;
    HANDLE h = ::GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode) != 0;
}

// Ctrl+Break, closing the window, logging off or shutting down end the
// process once this returns: leave the console as it was found. (Ctrl+C is
// a key while the keyboard is ours; before that it comes here too.)
BOOL WINAPI onControl(DWORD) {
    win32::restoreConsole();
    return FALSE;
}

void watchControlEvents() {
    static bool installed = false;
    if (!installed) installed = ::SetConsoleCtrlHandler(onControl, TRUE) != 0;
}

void showCursorState() {
    CONSOLE_CURSOR_INFO info{};
    info.dwSize = 25;
    info.bVisible = screen.cursorVisible && screen.column < SCREEN_COLUMNS ? TRUE : FALSE;
    ::SetConsoleCursorInfo(console.buffer, &info);
    if (info.bVisible) {
        COORD at{static_cast<SHORT>(screen.column), static_cast<SHORT>(screen.row)};
        ::SetConsoleCursorPosition(console.buffer, at);
    }
}

// The rows that changed since the last flush, as one rectangle.
void writeChangedRows() {
    int first = -1, last = -1;
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        bool changed = !console.shownValid;
        for (int c = 0; c < SCREEN_COLUMNS && !changed; ++c)
            changed = !(screen.cells[r * SCREEN_COLUMNS + c] == console.shown[r * SCREEN_COLUMNS + c]);
        if (changed) {
            if (first < 0) first = r;
            last = r;
        }
    }
    if (first < 0) return;
    std::vector<CHAR_INFO> cells(static_cast<size_t>(last - first + 1) * SCREEN_COLUMNS);
    for (int r = first; r <= last; ++r)
        for (int c = 0; c < SCREEN_COLUMNS; ++c) {
            const Cell& cell = screen.cells[r * SCREEN_COLUMNS + c];
            CHAR_INFO& out = cells[static_cast<size_t>(r - first) * SCREEN_COLUMNS + c];
            out.Char.UnicodeChar = win32::cp437ToWide(cell.ch);
            out.Attributes = cell.attr;
        }
    COORD size{SCREEN_COLUMNS, static_cast<SHORT>(last - first + 1)};
    SMALL_RECT area{0, static_cast<SHORT>(first), SCREEN_COLUMNS - 1, static_cast<SHORT>(last)};
    if (::WriteConsoleOutputW(console.buffer, cells.data(), size, COORD{0, 0}, &area)) {
        console.shown = screen.cells;
        console.shownValid = true;
    }
}

}  // namespace

namespace win32 {

bool withoutScreen() { return console.withoutScreen; }

bool outputIsConsole() {
    if (console.withoutScreen) return false;
    if (console.outputIsConsole < 0) console.outputIsConsole = isConsole(STD_OUTPUT_HANDLE) ? 1 : 0;
    return console.outputIsConsole == 1;
}

bool inputIsConsole() {
    if (console.inputIsConsole < 0) console.inputIsConsole = isConsole(STD_INPUT_HANDLE) ? 1 : 0;
    return console.inputIsConsole == 1;
}

wchar_t cp437ToWide(uint8_t ch) {
    // Every flush converts whole rows: once per byte value is enough.
    static const std::array<wchar_t, 256> table = [] {
        std::array<wchar_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const std::wstring wide = utf8ToWide(::cp437ToUtf8(static_cast<uint8_t>(b)));
            t[b] = wide.size() == 1 ? wide[0] : L'?';
        }
        return t;
    }();
    return table[ch];
}

std::wstring utf8ToWide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring wide(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

bool writeAll(void* handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

void keyboardModeChanged(uint32_t originalMode) {
    if (console.inputModeChanged) return;
    console.inputMode = originalMode;
    console.inputModeChanged = true;
    watchControlEvents();
}

void restoreConsole() {
    if (console.inputModeChanged) {
        ::SetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), console.inputMode);
        console.inputModeChanged = false;
    }
    if (console.open) {
        console.open = false;
        ::SetConsoleActiveScreenBuffer(console.original);
        ::CloseHandle(console.buffer);
        console.buffer = INVALID_HANDLE_VALUE;
    }
    if (console.titleChanged) {
        ::SetConsoleTitleW(console.originalTitle.c_str());
        console.titleChanged = false;
    }
}

}  // namespace win32

// Text is taken as UTF-8 when it is, else as code page 437.
bool setWindowTitle(const std::string& title) {
    screen.title = title;
    if (!win32::outputIsConsole()) return true;
    std::wstring wide = win32::utf8ToWide(title);
    if (wide.empty() && !title.empty()) wide = win32::utf8ToWide(cp437ToUtf8(title));
    if (!console.titleChanged) {
        wchar_t old[1024] = L"";
        ::GetConsoleTitleW(old, 1024);
        console.originalTitle = old;
    }
    if (!::SetConsoleTitleW(wide.c_str())) return false;
    console.titleChanged = true;
    return true;
}

bool openScreen() {
    if (console.open || !win32::outputIsConsole()) return true;
    console.original = ::GetStdHandle(STD_OUTPUT_HANDLE);
    console.buffer = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                 nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (console.buffer == INVALID_HANDLE_VALUE) return false;
    // The window must not be larger than the buffer: shrink it first, then
    // size the buffer to the grid. A console that cannot (a window already
    // smaller) keeps its own sizes and shows the grid with scroll bars.
    SMALL_RECT window{0, 0, SCREEN_COLUMNS - 1, SCREEN_ROWS - 1};
    ::SetConsoleWindowInfo(console.buffer, TRUE, &window);
    ::SetConsoleScreenBufferSize(console.buffer, COORD{SCREEN_COLUMNS, SCREEN_ROWS});
    ::SetConsoleWindowInfo(console.buffer, TRUE, &window);
    if (!::SetConsoleActiveScreenBuffer(console.buffer)) {
        ::CloseHandle(console.buffer);
        console.buffer = INVALID_HANDLE_VALUE;
        return false;
    }
    console.open = true;
    console.shownValid = false;
    console.shownColumn = -1;
    watchControlEvents();
    flushScreen();
    return true;
}

void flushScreen() {
    if (!console.open) return;
    writeChangedRows();
    if (screen.column != console.shownColumn || screen.row != console.shownRow ||
        screen.cursorVisible != console.shownCursorVisible) {
        showCursorState();
        console.shownColumn = screen.column;
        console.shownRow = screen.row;
        console.shownCursorVisible = screen.cursorVisible;
    }
}

void beep() {
    if (!console.open) return;
    flushScreen();
    ::MessageBeep(MB_ICONEXCLAMATION);
}

void runWithoutScreen() { console.withoutScreen = true; }

void reportHeadless(const std::string& utf8Text) {
    if (win32::outputIsConsole()) return;
    const std::string line = headlessLine(localNow(), utf8Text) + "\r\n";
    win32::writeAll(::GetStdHandle(STD_ERROR_HANDLE), line);
}
