/*
 * Serves files out of a zip archive held in memory, through libzip. Open builds the archive handle
 * locally, reads one small entry as a trial and only then stores the handle in m_zip. Lookups
 * normalize the path, find the entry's index and read it whole. m_mutex guards m_zip, and
 * FindIndex relies on its caller holding it.
 */
#include "toolkit/skin_archive.h"

#include <zip.h>

#include <limits>

#include "platform/codepage.h"
#include "toolkit/dui_trace.h"

namespace DuiLib {

namespace {

bool IsFolderName(const char* name) {
    if (!name || !*name) return true;
    std::string_view n(name);
    return n.back() == '/';
}

// The skin is protected with the traditional zip password. Any other method (AES, the
// strong-encryption methods) is refused before libzip is asked to open the entry: libzip
// builds a chain of sources for it, and for a method it cannot decrypt it fails without
// freeing that chain.
bool IsReadableMethod(const zip_stat_t& st) {
    // An entry whose method libzip does not report counts as unreadable.
    if (!(st.valid & ZIP_STAT_ENCRYPTION_METHOD)) return false;
    return st.encryption_method == ZIP_EM_NONE || st.encryption_method == ZIP_EM_TRAD_PKWARE;
}

// Reads the entry at index completely; libzip checks the entry's CRC when the end of
// the data is reached, which is what proves a traditional zip password.
bool ReadIndex(zip_t* za, zip_uint64_t index, std::string& out) {
    out.clear();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return false;
    if (!IsReadableMethod(st)) {
        DuiTrace("skin entry %s refused: encryption method 0x%04x\n", st.name ? st.name : "?",
                 (st.valid & ZIP_STAT_ENCRYPTION_METHOD) ? static_cast<unsigned>(st.encryption_method) : 0xFFFFu);
        return false;
    }
    // Checked before the resize below, so the announced size cannot demand more memory than the
    // limit.
    if (st.size > CSkinArchive::kMaxEntryBytes) {
        DuiTrace("skin entry %s too large (%llu bytes)\n", st.name ? st.name : "?",
                 static_cast<unsigned long long>(st.size));
        return false;
    }
    zip_file_t* f = zip_fopen_index(za, index, 0);
    if (!f) return false;
    out.resize(static_cast<std::size_t>(st.size));
    std::size_t got = 0;
    bool ok = true;
    // Runs until zip_fread returns 0, even once out is full, because the CRC is checked only at
    // the end of the data. For a 10-byte entry the first read may fill out; the next goes to tail
    // and must return 0.
    for (;;) {
        char tail[256];
        char* dst = got < out.size() ? out.data() + got : tail;
        zip_uint64_t room = got < out.size() ? out.size() - got : sizeof tail;
        zip_int64_t n = zip_fread(f, dst, room);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        if (dst == tail) {  // more bytes than the directory announced
            ok = false;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    zip_fclose(f);
    if (!ok || got != out.size()) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace

CSkinArchive::~CSkinArchive() { Close(); }

std::string CSkinArchive::NormalizePath(std::string_view path) {
    std::string p(path);
    for (char& c : p) {
        if (c == '\\') c = '/';
    }
    // Loops because removing one prefix can expose another: "/./xml/res.xml" becomes
    // "./xml/res.xml", then "xml/res.xml". A leading "../" stays.
    for (;;) {
        if (p.rfind("./", 0) == 0) {
            p.erase(0, 2);
        } else if (!p.empty() && p.front() == '/') {
            p.erase(0, 1);
        } else {
            break;
        }
    }
    return p;
}

// The former archive is closed first, so a failed Open leaves none open.
bool CSkinArchive::Open(const void* data, std::size_t size, const std::string& password) {
    Close();
    if (!data || size == 0) {
        DuiTrace("skin archive: no bytes\n");
        return false;
    }
    zip_error_t err;
    zip_error_init(&err);
    // The 0 tells libzip not to free data. It does not copy the bytes either, so the caller must
    // keep them alive until Close.
    zip_source_t* src = zip_source_buffer_create(data, size, 0, &err);
    if (!src) {
        DuiTrace("skin archive: %s\n", zip_error_strerror(&err));
        zip_error_fini(&err);
        return false;
    }
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za) {
        DuiTrace("skin archive cannot be opened: %s\n", zip_error_strerror(&err));
        // A failed open leaves the source with the caller; after success the archive owns it and
        // zip_discard frees both.
        zip_source_free(src);
        zip_error_fini(&err);
        return false;
    }
    zip_error_fini(&err);
    if (zip_set_default_password(za, password.empty() ? nullptr : password.c_str()) != 0) {
        zip_discard(za);
        return false;
    }

    // Prove the password on the smallest non-empty entry (any entry when all are empty).
    zip_int64_t count = zip_get_num_entries(za, 0);
    zip_int64_t probe = -1;
    zip_uint64_t probeSize = std::numeric_limits<zip_uint64_t>::max();
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 || IsFolderName(st.name)) continue;
        // Empty entries rank behind the others: sizes 0, 900 and 40 select the 40-byte entry.
        zip_uint64_t rank = st.size == 0 ? std::numeric_limits<zip_uint64_t>::max() - 1 : st.size;
        if (probe < 0 || rank < probeSize) {
            probe = i;
            probeSize = rank;
        }
    }
    if (probe < 0) {
        DuiTrace("skin archive holds no file\n");
        zip_discard(za);
        return false;
    }
    std::string bytes;
    if (!ReadIndex(za, static_cast<zip_uint64_t>(probe), bytes)) {
        DuiTrace("skin archive: wrong password or damaged entry (%s)\n", zip_strerror(za));
        zip_discard(za);
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_zip = za;
    return true;
}

// Takes the lock itself, so Open calls it before locking. Clearing m_zip makes a repeated Close
// harmless.
void CSkinArchive::Close() {
    std::lock_guard lock(m_mutex);
    if (m_zip) {
        zip_discard(m_zip);
        m_zip = nullptr;
    }
}

bool CSkinArchive::IsOpen() const {
    std::lock_guard lock(m_mutex);
    return m_zip != nullptr;
}

// Returns -1 for a closed archive, an empty path, a folder or an unknown name. With flags 0 the
// match is case-sensitive.
long long CSkinArchive::FindIndex(const std::string& normalized) const {
    if (!m_zip || normalized.empty() || normalized.back() == '/') return -1;
    zip_int64_t idx = zip_name_locate(m_zip, normalized.c_str(), 0);
    return idx;
}

bool CSkinArchive::ReadEntry(std::string_view path, std::string& out) const {
    out.clear();
    // Held through the whole read, so Close on another thread cannot discard the archive
    // meanwhile.
    std::lock_guard lock(m_mutex);
    long long idx = FindIndex(NormalizePath(path));
    if (idx < 0) return false;
    return ReadIndex(m_zip, static_cast<zip_uint64_t>(idx), out);
}

bool CSkinArchive::ReadEntry(std::wstring_view path, std::string& out) const {
    // Takes no lock, as the overload it calls does.
    return ReadEntry(std::string_view(platform::WideToUtf8(path)), out);
}

// Only looks the name up; ReadEntry can still refuse the entry for its size or encryption method.
bool CSkinArchive::HasEntry(std::string_view path) const {
    std::lock_guard lock(m_mutex);
    return FindIndex(NormalizePath(path)) >= 0;
}

std::vector<std::string> CSkinArchive::EntryNames() const {
    std::vector<std::string> names;
    std::lock_guard lock(m_mutex);
    if (!m_zip) return names;
    zip_int64_t count = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* n = zip_get_name(m_zip, static_cast<zip_uint64_t>(i), 0);
        // Names are copied as stored, because libzip's pointers belong to the archive.
        if (n && !IsFolderName(n)) names.emplace_back(n);
    }
    return names;
}

}  // namespace DuiLib
