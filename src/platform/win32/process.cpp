// The process around the program on Windows: its working directory, plain
// output before the console is set up, and its end.
#include "platform/platform.h"
#include "platform/win32/console_io.h"

#include <windows.h>

#include <cstdlib>
#include <vector>

// In the ANSI code page, as the C runtime's file calls take narrow names.
std::string currentDirectory() {
    DWORD size = ::GetCurrentDirectoryA(0, nullptr);
    if (size == 0) return "";
    std::vector<char> buffer(size + 1);
    const DWORD n = ::GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n == 0 || n >= buffer.size()) return "";
    return std::string(buffer.data(), n);
}

// A program started without a console or standard handles simply has none;
// later opens do not take their place as on POSIX.
void guardStandardStreams() {}

// The program's texts are UTF-8: a console gets them as Unicode, whatever
// its code page; a file or pipe gets the bytes.
void printPlain(const std::string& text) {
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
    if (win32::outputIsConsole()) {
        const std::wstring wide = win32::utf8ToWide(text);
        DWORD written = 0;
        ::WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::string crlf;
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    win32::writeAll(out, crlf);
}

void endProgram(int exitCode) {
    flushScreen();
    win32::restoreConsole();
    std::exit(exitCode);
}
