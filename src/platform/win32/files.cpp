// Files on Windows. Replacing one: the new content goes to a file beside the old
// one, is flushed to the disk, and then takes the old one's place. ReplaceFile
// keeps the old file's security descriptor and attributes, so a file that
// only its owner may read stays so; without an old file it is a plain move.
#include "platform/platform.h"

#include <windows.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <string>

FileReplace replaceFile(const std::string& path, const std::string& content) {
    // A new file of a name of its own, created only where nothing is.
    static unsigned counter = 0;
    std::string temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = path + ".tmp." + std::to_string(::GetCurrentProcessId()) + "." + std::to_string(++counter) + "." +
                    std::to_string(::GetTickCount());
        file = ::CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) return FileReplace::NotCreated;
    DWORD written = 0;
    bool ok = content.empty() ||
              (::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
               written == content.size());
    ok = ::FlushFileBuffers(file) && ok;
    ok = ::CloseHandle(file) && ok;
    if (ok) {
        const DWORD attributes = ::GetFileAttributesA(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            ok = ::ReplaceFileA(path.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                                nullptr);
        else
            ok = ::MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
    if (!ok) {
        ::DeleteFileA(temporary.c_str());
        return FileReplace::Failed;
    }
    return FileReplace::Replaced;
}

std::FILE* openFileForReading(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return nullptr;
    struct _stat st {};
    if (::_fstat(::_fileno(file), &st) != 0 || !(st.st_mode & _S_IFREG)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}
