// The skin archive: a zip file held in memory (the embedded "ZIPRES"/"IDR_ZIPRES"
// resource) whose entries are all protected by one password. Layouts, language tables
// and images are read from it by path.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace DuiLib {

class CSkinArchive {
public:
    CSkinArchive() = default;
    ~CSkinArchive();
    CSkinArchive(const CSkinArchive&) = delete;
    CSkinArchive& operator=(const CSkinArchive&) = delete;

    // Opens the archive held in data[0..size) with the password. The bytes are not copied:
    // they must stay valid and unchanged until Close or destruction (the embedded resource
    // lives as long as the program). Any archive opened before is closed first.
    // The password is proved by reading one entry through to its checksum, so a wrong
    // password is refused here rather than at the first read.
    // Returns false (nothing open) when the bytes are not a zip archive, the archive has no
    // file entry, or the password does not open it; the reason goes to the debug trace.
    bool Open(const void* data, std::size_t size, const std::string& password);

    // Closes the archive; reading afterwards fails. Safe to call when nothing is open.
    void Close();

    bool IsOpen() const;

    // Reads the whole entry at path into out (bytes as stored, before any text decoding).
    // "\\" and "/" are the same separator and a leading "./" or "/" is ignored, so
    // "xml\\res.xml" finds "xml/res.xml". Names compare exactly otherwise (case matters).
    // Returns false, out emptied, when no archive is open, the entry is missing, is a
    // folder, is larger than kMaxEntryBytes, or cannot be decrypted or decompressed.
    bool ReadEntry(std::string_view path, std::string& out) const;
    bool ReadEntry(std::wstring_view path, std::string& out) const;  // UTF-8 of path

    // True when the archive holds a file entry at path (same name rules as ReadEntry).
    bool HasEntry(std::string_view path) const;

    // Names of the file entries, in archive order (for diagnostics and tests).
    std::vector<std::string> EntryNames() const;

    // Largest entry ReadEntry returns; a bigger one is refused, never allocated.
    static constexpr std::size_t kMaxEntryBytes = 64u * 1024u * 1024u;

    // The canonical form of an entry path: forward slashes, no leading "./" or "/".
    static std::string NormalizePath(std::string_view path);

private:
    long long FindIndex(const std::string& normalized) const;  // -1 when absent

    mutable std::mutex m_mutex;  // libzip handles are not safe for concurrent use
    zip* m_zip = nullptr;
};

}  // namespace DuiLib
