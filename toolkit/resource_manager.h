// The toolkit's resource manager: the skin index (image and layout ids to archive paths,
// read from "xml\\res.xml") and the two language tables through which every text that
// begins with "${" is looked up at the moment it is shown.
//
// Language files: one root element; each direct child named "Text" (any case) carries
// "id" (the whole key, braces included, e.g. "${tips}") and "value" (the text); attribute
// names in any case. "{\n}" (brace, backslash, n, brace) in a value is a line break.
//
// Keys whose values serve as printf formats have a known list of conversions (see
// ExpectFormat); a table entry with other conversions is refused at load with a trace
// line, so the key itself is shown in its place and never used as a format.
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace DuiLib {

// Answers texts the tables lack; null for "no text". The pointer must stay valid until the
// call returns (the manager copies it at once).
class IQueryControlText {
public:
    virtual const wchar_t* QueryControlText(const wchar_t* key, const wchar_t* type) = 0;

protected:
    ~IQueryControlText() = default;
};

// One argument of a formatted text: an integer, a floating value or a wide string.
class CFormatArg {
public:
    enum class Kind { Integer, Real, String };
    CFormatArg(int v) : m_kind(Kind::Integer), m_int(v) {}
    CFormatArg(unsigned v) : m_kind(Kind::Integer), m_int(v) {}
    CFormatArg(long v) : m_kind(Kind::Integer), m_int(v) {}
    CFormatArg(unsigned long v) : m_kind(Kind::Integer), m_int(static_cast<long long>(v)) {}
    CFormatArg(long long v) : m_kind(Kind::Integer), m_int(v) {}
    CFormatArg(double v) : m_kind(Kind::Real), m_real(v) {}
    CFormatArg(const wchar_t* v) : m_kind(Kind::String), m_str(v ? v : L"") {}
    CFormatArg(const std::wstring& v) : m_kind(Kind::String), m_str(v) {}

    Kind GetKind() const { return m_kind; }
    long long GetInt() const { return m_int; }
    double GetReal() const { return m_real; }
    const std::wstring& GetString() const { return m_str; }

private:
    Kind m_kind;
    long long m_int = 0;
    double m_real = 0.0;
    std::wstring m_str;
};

// The conversions of a printf-style format in order, one letter each: 'd' for an integer
// conversion (d i u x X o c), 'f' for a floating one (f F e E g G), 's' for a string (s, ls;
// always a wide string here). "%%" is a literal percent and adds nothing. Flags "-+ #0",
// a decimal width and a decimal precision are allowed; length modifiers (h hh l ll) are
// accepted and ignored. Returns false for anything else ('*', '$' positions, %n, %p, a
// lone '%' at the end): such a text is never used as a format.
bool ParseFormatConversions(std::wstring_view format, std::wstring& conversions);

// Formats format with args into out, at most maxChars characters (a longer result is cut
// at maxChars). Returns false, out emptied, when the format does not parse or its
// conversions do not match the kinds of args in number and order (an integer argument
// also serves a floating conversion, never the other way round).
bool FormatText(std::wstring_view format, const std::vector<CFormatArg>& args, std::wstring& out,
                std::size_t maxChars = 1023);

class CResourceManager {
public:
    // The process's manager, created at first use.
    static CResourceManager* GetInstance();

    // Reads a whole skin file by path ("xml/main.xml", "lan/lan_cn.xml") as bytes; false
    // when it cannot be read. The paint manager sets it when the skin archive opens.
    using FileReader = std::function<bool(const std::wstring& path, std::string& bytes)>;
    void SetFileReader(FileReader reader);
    // Reads through the reader set above; false when none is set.
    bool ReadFile(const std::wstring& path, std::string& bytes) const;

    // --- Skin index ---

    // Fills the image and layout tables from an index document: xmlOrFile is the XML text
    // itself when it begins with '<', else a file name read through the file reader
    // ("xml\\res.xml" and "xml/res.xml" name the same entry). Elements "Image" and "Xml"
    // (any case) with "id" and "path" add id -> path; an element with children is descended
    // into; the first path given for an id stays. type is unused (resource-type slot).
    // Returns false when the document cannot be read or parsed; the tables keep what
    // they had.
    bool LoadResource(const std::wstring& xmlOrFile, const wchar_t* type = nullptr);

    // The path recorded for an image or layout id; empty when the index lacks it.
    std::wstring GetImagePath(const std::wstring& id) const;
    std::wstring GetXmlPath(const std::wstring& id) const;

    // --- Language tables ---

    // Loads one language file (XML text when it begins with '<', else a file read through
    // the file reader, UTF-8) as a new table named languageName and makes it current.
    // False, nothing changed, when the document does not parse or has no root, or two
    // tables are already loaded. A "Text" element without an id or a value is skipped.
    // A later element with the same id overwrites an earlier one.
    bool LoadLanguage(const std::wstring& xmlOrFile, const std::wstring& languageName);

    // Makes current every table whose name equals languageName ignoring case (the last such
    // wins); an unknown name changes nothing. Nothing is repainted here.
    void SetLanguage(const std::wstring& languageName);

    // The current table's name; empty before any table is loaded.
    std::wstring GetLanguage() const;

    // The shown text of id: "" for null or empty; id unchanged when it does not begin with
    // "${"; otherwise the current table's text (or the query interface's answer, which is
    // then stored), or id itself on a miss; every "{\n}" becomes a line feed.
    std::wstring GetText(const wchar_t* id, const wchar_t* type = nullptr);
    std::wstring GetText(const std::wstring& id, const wchar_t* type = nullptr);

    // GetText(key) used as a format with args, bounded to maxChars characters. When the
    // text's conversions do not match args, the trace gets a line and the result is the
    // key itself (after "{\n}" replacement), never a misread format.
    std::wstring Format(const std::wstring& key, const std::vector<CFormatArg>& args,
                        std::size_t maxChars = 1023);
    template <class... Args>
    std::wstring Format(const std::wstring& key, const Args&... args) {
        return Format(key, std::vector<CFormatArg>{CFormatArg(args)...});
    }

    // The conversions (ParseFormatConversions letters, e.g. L"ds") a key's value must have
    // because the program uses it as a format. Loads check entries against it. The keys
    // the program formats are registered at construction; this adds or changes one.
    void ExpectFormat(const std::wstring& key, const std::wstring& conversions);

    // The query interface (may be null) and the re-query of every current key through it.
    void SetTextQueryInterface(IQueryControlText* query);
    void ReloadText();

    // Number of entries in the current table (0 with no table); for diagnostics and tests.
    std::size_t GetTextCount() const;

    // Forgets every table, the index and the expected formats' additions; for tests.
    void Reset();

    ~CResourceManager();

private:
    CResourceManager();
    CResourceManager(const CResourceManager&) = delete;
    CResourceManager& operator=(const CResourceManager&) = delete;

    bool ReadDocument(const std::wstring& xmlOrFile, std::string& bytes) const;
    bool AcceptText(const std::wstring& key, const std::wstring& value) const;

    static constexpr int kMaxLanguages = 2;

    int mCurrentLanguage = 0;
    int mLanguageCount = 0;
    std::wstring mLanguageNames[kMaxLanguages];
    std::map<std::wstring, std::wstring> mLanguageTables[kMaxLanguages];
    IQueryControlText* mQueryInterface = nullptr;
    std::map<std::wstring, std::wstring> mImageTable;
    std::map<std::wstring, std::wstring> mXmlTable;
    std::map<std::wstring, std::wstring> m_expectedFormats;
    FileReader m_fileReader;
};

}  // namespace DuiLib
