/*
 * Loads the whole file into lines on each call and keeps nothing between calls, so a getter sees
 * what is on disk at that moment. Both getters go through lookup, which returns the first matching
 * value, and then convert it or fall back to the default. The writer walks the lines itself,
 * because it needs the position of an entry and not just its value. It changes or adds a single
 * entry and hands the joined text to WriteFileReplacing.
 */
#include "platform/ini_file.h"

#include <cwctype>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/codepage.h"
#include "platform/file_util.h"

namespace {

std::wstring trim(const std::wstring& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::iswspace(s[b])) ++b;
    while (e > b && std::iswspace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// The lengths are compared first, so the loop can index both strings with one counter. Case
// folding with towlower follows the current C locale.
bool sameName(const std::wstring& a, const wchar_t* b) {
    std::wstring bb = b;
    if (a.size() != bb.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(bb[i])) return false;
    }
    return true;
}

// Splits at each newline and drops one carriage return before it, so "a\r\nb" gives "a" and "b".
// An empty file gives an empty list, which callers can tell from nullopt for a file that could not
// be read.
std::optional<std::vector<std::wstring>> readLines(const wchar_t* path) {
    std::string bytes;
    if (!platform::ReadWholeFile(platform::WideToUtf8(path), bytes)) return std::nullopt;
    std::wstring text = platform::Utf8ToWide(bytes);
    std::vector<std::wstring> lines;
    std::wstring line;
    for (wchar_t c : text) {
        if (c == L'\n') {
            if (!line.empty() && line.back() == L'\r') line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    // Keeps a last line that has no newline. A text that ends in a newline adds no empty line
    // here, so repeated rewrites do not make the file grow.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// "[name]" -> name
std::optional<std::wstring> sectionName(const std::wstring& line) {
    std::wstring t = trim(line);
    // The length check comes first because front and back need a non-empty string. "[ Main ]"
    // gives "Main", and "[]" gives an empty name, which is still a section header.
    if (t.size() >= 2 && t.front() == L'[' && t.back() == L']') return trim(t.substr(1, t.size() - 2));
    return std::nullopt;
}

std::optional<std::wstring> lookup(const wchar_t* section, const wchar_t* key, const wchar_t* path) {
    auto lines = readLines(path);
    if (!lines) return std::nullopt;
    bool inSection = false;
    for (const auto& line : *lines) {
        if (auto name = sectionName(line)) {
            inSection = sameName(*name, section);
            continue;
        }
        if (!inSection) continue;
        // Only the first '=' separates, so "a=b=c" is key "a" with value "b=c". Lines without '='
        // are skipped.
        auto eq = line.find(L'=');
        if (eq == std::wstring::npos) continue;
        if (sameName(trim(line.substr(0, eq)), key)) return trim(line.substr(eq + 1));
    }
    return std::nullopt;
}

}  // namespace

int GetPrivateProfileIntW(const wchar_t* section, const wchar_t* key, int defaultValue, const wchar_t* path) {
    auto value = lookup(section, key, path);
    if (!value) return defaultValue;
    const std::wstring& v = *value;
    std::size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == L'-' || v[i] == L'+')) negative = v[i++] == L'-';
    long long n = 0;
    for (; i < v.size() && v[i] >= L'0' && v[i] <= L'9'; ++i) {
        n = n * 10 + (v[i] - L'0');
        // Capping after each digit keeps the next multiplication in range and the result within
        // int: "99999999999" gives 2147483647, and with a minus sign -2147483647.
        if (n > 0x7FFFFFFFLL) n = 0x7FFFFFFFLL;
    }
    return static_cast<int>(negative ? -n : n);
}

std::wstring GetPrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                                      const wchar_t* path) {
    auto value = lookup(section, key, path);
    return value ? *value : std::wstring(defaultValue ? defaultValue : L"");
}

bool WritePrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* value, const wchar_t* path) {
    std::vector<std::wstring> lines = readLines(path).value_or(std::vector<std::wstring>{});
    std::wstring entry = std::wstring(key) + L"=" + value;

    bool inSection = false, sectionSeen = false, done = false;
    // Index just below the last non-blank line of the section. With "[A]", "x=1", a blank line and
    // "[B]", a new key for A goes in at index 2, above the blank line that separates the sections.
    std::size_t insertAt = 0;
    for (std::size_t i = 0; i < lines.size() && !done; ++i) {
        if (auto name = sectionName(lines[i])) {
            if (inSection) break;  // end of our section: insert below its last entry
            inSection = sameName(*name, section);
            if (inSection) {
                sectionSeen = true;
                insertAt = i + 1;
            }
            continue;
        }
        if (!inSection) continue;
        auto eq = lines[i].find(L'=');
        if (eq != std::wstring::npos && sameName(trim(lines[i].substr(0, eq)), key)) {
            lines[i] = entry;
            done = true;
        } else if (!trim(lines[i]).empty()) {
            insertAt = i + 1;
        }
    }
    if (!done) {
        if (sectionSeen) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
        } else {
            lines.push_back(L"[" + std::wstring(section) + L"]");
            lines.push_back(entry);
        }
    }
    std::wstring text;
    // Each line gets a plain newline, so carriage returns removed by readLines do not come back.
    for (const auto& l : lines) text += l + L"\n";
    return platform::WriteFileReplacing(platform::WideToUtf8(path), platform::WideToUtf8(text));
}
