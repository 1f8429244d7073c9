/*
 * Loads the skin index and the language tables from XML, looks texts up by key and fills
 * printf-like patterns with typed arguments. Input given as a path or as XML text goes through
 * ReadDocument and ParseXml before it reaches the image, path or language tables. Replacement
 * patterns for keys with registered conversions are compared by AcceptText before they are stored
 * or shown, and FormatText checks the arguments against the pattern again before formatting.
 * Lookups share the current language index, which LoadLanguage and SetLanguage move. A file reader
 * must be set before anything is loaded by path, and ExpectFormat affects only texts that are
 * checked after it.
 */
#include "toolkit/resource_manager.h"

#include <QString>
#include <QXmlStreamReader>

#include <cstdio>
#include <cwchar>
#include <memory>

#include "toolkit/dui_trace.h"

namespace DuiLib {

namespace {

// Keys whose values the program uses as printf formats, with the conversions each must
// have, in order.
struct FormatKey {
    const wchar_t* key;
    // One kind letter per conversion, as ParseFormatConversions produces them: d for the integer
    // group, f for the real group, s for strings. Order counts, so for "ds" a text with "%s %d"
    // yields "sd" and is refused.
    const wchar_t* conversions;
};
constexpr FormatKey kProgramFormats[] = {
    {L"${update_tips}", L"dddd"},          // current major, minor, required major, minor
    {L"${load_scene_tips1}", L"ds"},       // scene number, scene name
    {L"${load_scene_tips2}", L"d"},        // scene number
    {L"${save_scene_overwrite}", L"d"},    // scene number
    {L"${same_name_tips}", L"sds"},        // new name, scene number, that scene's name
    {L"${update_progress_mcu}", L"d"},     // percent
    {L"${update_progress_flash}", L"d"},   // percent
};

constexpr int kMaxXmlDepth = 64;
// Upper limit for a width and for a precision alike. FormatOne sizes its buffer from it, so the
// two must change together.
constexpr std::size_t kMaxFormatWidth = 1023;

struct XmlNode {
    QString name;
    std::vector<std::pair<QString, QString>> attributes;
    std::vector<std::unique_ptr<XmlNode>> children;

    // Returns the first attribute whose name matches without regard to case, or null when there is
    // none. An attribute present with an empty value gives a non-null pointer to an empty string,
    // so callers test for both. The pointer belongs to the node.
    const QString* Attribute(const char* attrName) const {
        for (const auto& a : attributes) {
            if (a.first.compare(QLatin1String(attrName), Qt::CaseInsensitive) == 0) return &a.second;
        }
        return nullptr;
    }
};

// Parses a whole document into a tree; null when it is not well-formed, has no root or
// nests deeper than kMaxXmlDepth.
std::unique_ptr<XmlNode> ParseXml(const std::string& bytes) {
    // fromRawData does not copy, so bytes must outlive the reader. The nodes take their own
    // strings through toString, which lets the returned tree outlive bytes.
    QXmlStreamReader reader(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    std::unique_ptr<XmlNode> root;
    std::vector<XmlNode*> stack;
    while (!reader.atEnd()) {
        QXmlStreamReader::TokenType t = reader.readNext();
        if (t == QXmlStreamReader::StartElement) {
            // The stack holds the open elements: 64 nested levels are accepted and the 65th ends
            // the parse. The limit also bounds the recursion when the nested unique_ptr nodes are
            // destroyed.
            if (static_cast<int>(stack.size()) >= kMaxXmlDepth) return nullptr;
            auto node = std::make_unique<XmlNode>();
            node->name = reader.name().toString();
            for (const QXmlStreamAttribute& a : reader.attributes()) {
                node->attributes.emplace_back(a.qualifiedName().toString(), a.value().toString());
            }
            // Taken before the move. The node itself stays at this address when a children vector
            // grows, because only the owning pointers are moved, so the raw pointers on the stack
            // remain valid.
            XmlNode* raw = node.get();
            if (stack.empty()) {
                if (root) return nullptr;  // a second root
                root = std::move(node);
            } else {
                stack.back()->children.push_back(std::move(node));
            }
            stack.push_back(raw);
        } else if (t == QXmlStreamReader::EndElement) {
            if (!stack.empty()) stack.pop_back();
        }
    }
    // atEnd is also true after an error, so leaving the loop does not yet mean the document was
    // complete.
    if (reader.hasError() || !root) return nullptr;
    return root;
}

// Turns the four visible characters {\n} into one line feed, in place. The search resumes just
// after the inserted character, so "a{\n}b" shrinks from six characters to three.
void ReplaceLineBreaks(std::wstring& text) {
    static const std::wstring kBreak = L"{\\n}";
    std::size_t pos = 0;
    while ((pos = text.find(kBreak, pos)) != std::wstring::npos) {
        text.replace(pos, kBreak.size(), 1, L'\n');
        pos += 1;
    }
}

std::string Narrow(const std::wstring& w) { return QString::fromStdWString(w).toStdString(); }

// One conversion of a format.
struct Conversion {
    std::wstring flags;
    // -1 means not given, for width and precision. A precision of 0 is a real value: "%.f" sets
    // it, and FormatOne then passes it on.
    int width = -1;
    int precision = -1;
    // conv is the letter as written and picks the output form; kind is the argument group it
    // belongs to, so x, u and c all have kind d.
    wchar_t conv = 0;
    wchar_t kind = 0;  // 'd', 'f', 's'
};

// Parses the conversion after a '%' at format[pos] (pos just past the '%'). Advances pos
// past it. Returns false on anything the formatter does not accept.
bool ParseConversion(std::wstring_view format, std::size_t& pos, Conversion& piece) {
    // Reads past the end give a null character, since a view need not be null-terminated. wcschr
    // also finds the terminator of its search string, which is why the flag loop tests for null
    // separately.
    auto at = [&](std::size_t i) -> wchar_t { return i < format.size() ? format[i] : L'\0'; };
    while (std::wcschr(L"-+ #0", at(pos)) && at(pos) != L'\0') piece.flags += format[pos++];
    // Without a digit the target keeps its value and the parse goes on. The limit is tested after
    // each digit, so a long run of digits fails before v can overflow; 1023 passes and 1024 fails.
    auto number = [&](int& out) {
        if (!(at(pos) >= L'0' && at(pos) <= L'9')) return true;
        long v = 0;
        while (at(pos) >= L'0' && at(pos) <= L'9') {
            v = v * 10 + (format[pos++] - L'0');
            if (v > static_cast<long>(kMaxFormatWidth)) return false;
        }
        out = static_cast<int>(v);
        return true;
    };
    if (!number(piece.width)) return false;
    if (at(pos) == L'.') {
        ++pos;
        piece.precision = 0;
        if (!number(piece.precision)) return false;
    }
    // Length modifiers: accepted and ignored (the argument kinds decide).
    if (at(pos) == L'h' || at(pos) == L'l') {
        wchar_t m = format[pos++];
        if (at(pos) == m) ++pos;
    }
    wchar_t c = at(pos);
    // The format ended inside a conversion, as in "50%". A literal percent sign has to be written
    // "%%".
    if (c == L'\0') return false;
    ++pos;
    piece.conv = c;
    if (std::wcschr(L"diuxXoc", c)) {
        piece.kind = L'd';
    } else if (std::wcschr(L"fFeEgG", c)) {
        piece.kind = L'f';
    } else if (c == L's') {
        piece.kind = L's';
    } else {
        // Other letters are refused, among them n and p. So is '*' as a width, which arrives here
        // as an unknown letter, so no conversion can consume a second argument.
        return false;
    }
    return true;
}

// Walks the format from left to right and hands out literal stretches and conversions; either
// callback may be null. "%%" is delivered as a literal of its own. A bad conversion stops the walk
// with false after the earlier pieces were already delivered, so a caller that builds output must
// validate first, as FormatText does.
bool ForEachPiece(std::wstring_view format, const std::function<void(std::wstring_view)>& literal,
                  const std::function<void(const Conversion&)>& conversion) {
    std::size_t pos = 0;
    while (pos < format.size()) {
        std::size_t pct = format.find(L'%', pos);
        if (pct == std::wstring_view::npos) {
            if (literal) literal(format.substr(pos));
            break;
        }
        if (pct > pos && literal) literal(format.substr(pos, pct - pos));
        pos = pct + 1;
        if (pos < format.size() && format[pos] == L'%') {
            if (literal) literal(L"%");
            ++pos;
            continue;
        }
        Conversion piece;
        if (!ParseConversion(format, pos, piece)) return false;
        if (conversion) conversion(piece);
    }
    return true;
}

// Fills with blanks up to the width, on the right with the '-' flag and otherwise on the left. A
// longer body is left uncut.
std::wstring Pad(std::wstring body, const Conversion& piece) {
    if (piece.width > 0 && body.size() < static_cast<std::size_t>(piece.width)) {
        std::size_t fill = static_cast<std::size_t>(piece.width) - body.size();
        if (piece.flags.find(L'-') != std::wstring::npos) {
            body.append(fill, L' ');
        } else {
            body.insert(0, fill, L' ');
        }
    }
    return body;
}

std::wstring FormatOne(const Conversion& piece, const CFormatArg& arg) {
    // Strings are cut and padded here instead of by swprintf, so their length is not bound by buf.
    // With "%5.3s", "Stage" is cut to "Sta" and padded to two blanks and "Sta".
    if (piece.kind == L's') {
        std::wstring s = arg.GetString();
        if (piece.precision >= 0 && s.size() > static_cast<std::size_t>(piece.precision)) s.resize(piece.precision);
        return Pad(std::move(s), piece);
    }
    // The pattern is rebuilt from the parsed parts, so its length modifier matches the type passed
    // below: "%5hd" becomes "%5lld" and receives a long long.
    std::wstring f = L"%" + piece.flags;
    if (piece.width >= 0) f += std::to_wstring(piece.width);
    if (piece.precision >= 0) f += L"." + std::to_wstring(piece.precision);
    // Room for the longest number: a value up to 1e300 has 301 digits before the point, and with
    // the sign, the point and 1023 decimals that makes 1326 characters, below the 1423 available.
    wchar_t buf[kMaxFormatWidth + 400];
    int n = -1;
    if (piece.kind == L'f') {
        double v = arg.GetKind() == CFormatArg::Kind::Real ? arg.GetReal() : static_cast<double>(arg.GetInt());
        if (piece.conv == L'f' || piece.conv == L'F') {
            // Very large values would need hundreds of digits; they are shown in exponent form.
            if (v > 1e300 || v < -1e300) {
                f += L'e';
            } else {
                f += piece.conv;
            }
        } else {
            f += piece.conv;
        }
        n = std::swprintf(buf, sizeof buf / sizeof buf[0], f.c_str(), v);
    } else if (piece.conv == L'c') {
        f += L"lc";
        n = std::swprintf(buf, sizeof buf / sizeof buf[0], f.c_str(), static_cast<wint_t>(arg.GetInt()));
    } else {
        long long v = arg.GetInt();
        if (piece.conv == L'd' || piece.conv == L'i') {
            f += L"ll";
            f += piece.conv;
            n = std::swprintf(buf, sizeof buf / sizeof buf[0], f.c_str(), v);
        } else {
            // Unsigned conversions read a 32-bit value when it fits, as for a C int.
            unsigned long long u = (v >= INT32_MIN && v <= static_cast<long long>(UINT32_MAX))
                                       ? static_cast<unsigned long long>(static_cast<std::uint32_t>(v))
                                       : static_cast<unsigned long long>(v);
            f += L"ll";
            f += piece.conv;
            n = std::swprintf(buf, sizeof buf / sizeof buf[0], f.c_str(), u);
        }
    }
    // swprintf reports failure as a negative count; the conversion then contributes no text.
    return n < 0 ? std::wstring() : std::wstring(buf, static_cast<std::size_t>(n));
}

}  // namespace

// Collects the kind letters in order: "%d%% of %5.1f" gives "df". On a malformed format it returns
// false and leaves conversions unchanged.
bool ParseFormatConversions(std::wstring_view format, std::wstring& conversions) {
    std::wstring out;
    bool ok = ForEachPiece(format, nullptr, [&](const Conversion& s) { out += s.kind; });
    if (!ok) return false;
    conversions = std::move(out);
    return true;
}

// Formats in two passes: the first validates the format and matches the argument count and kinds,
// the second builds the text. An integer may fill a real conversion, but a real may not fill an
// integer one. On failure out is empty. As out is cleared first, format must not be a view of it.
bool FormatText(std::wstring_view format, const std::vector<CFormatArg>& args, std::wstring& out,
                std::size_t maxChars) {
    out.clear();
    std::wstring conv;
    if (!ParseFormatConversions(format, conv) || conv.size() != args.size()) return false;
    for (std::size_t i = 0; i < conv.size(); ++i) {
        CFormatArg::Kind k = args[i].GetKind();
        bool fits = (conv[i] == L'd' && k == CFormatArg::Kind::Integer) ||
                    (conv[i] == L'f' && (k == CFormatArg::Kind::Real || k == CFormatArg::Kind::Integer)) ||
                    (conv[i] == L's' && k == CFormatArg::Kind::String);
        if (!fits) return false;
    }
    std::wstring result;
    std::size_t next = 0;
    // The format already passed the first pass, so the result needs no test and next stays within
    // args. next advances even when the text is full, to stay in step with the conversions. With
    // maxChars 10, "Scene %d: %s" with 7 and "Stage" grows to 14 characters and is then cut to
    // "Scene 7: S".
    ForEachPiece(
        format, [&](std::wstring_view lit) { if (result.size() < maxChars) result.append(lit); },
        [&](const Conversion& s) { if (result.size() < maxChars) result += FormatOne(s, args[next]); ++next; });
    if (result.size() > maxChars) result.resize(maxChars);
    out = std::move(result);
    return true;
}

CResourceManager* CResourceManager::GetInstance() {
    static CResourceManager instance;
    return &instance;
}

CResourceManager::CResourceManager() { Reset(); }

CResourceManager::~CResourceManager() = default;

// Returns to the freshly constructed state except for the file reader, which is kept. Expectations
// added through ExpectFormat are lost, leaving those of kProgramFormats, and the query interface
// has to be set again.
void CResourceManager::Reset() {
    mCurrentLanguage = 0;
    mLanguageCount = 0;
    for (int i = 0; i < kMaxLanguages; ++i) {
        mLanguageNames[i].clear();
        mLanguageTables[i].clear();
    }
    mQueryInterface = nullptr;
    mImageTable.clear();
    mXmlTable.clear();
    m_expectedFormats.clear();
    for (const FormatKey& f : kProgramFormats) m_expectedFormats[f.key] = f.conversions;
}

void CResourceManager::SetFileReader(FileReader reader) { m_fileReader = std::move(reader); }

// Fails when no reader is set. bytes is emptied beforehand, so earlier content does not survive a
// failed read.
bool CResourceManager::ReadFile(const std::wstring& path, std::string& bytes) const {
    bytes.clear();
    return m_fileReader && m_fileReader(path, bytes);
}

// A first character of '<' marks the argument as the document itself, converted to UTF-8. Anything
// else is taken as a path, even XML that starts with a blank.
bool CResourceManager::ReadDocument(const std::wstring& xmlOrFile, std::string& bytes) const {
    if (!xmlOrFile.empty() && xmlOrFile.front() == L'<') {
        bytes = QString::fromStdWString(xmlOrFile).toStdString();
        return true;
    }
    if (!ReadFile(xmlOrFile, bytes)) {
        DuiTrace("skin file %s cannot be read\n", Narrow(xmlOrFile).c_str());
        return false;
    }
    return true;
}

// Adds to the tables without clearing them, so over several calls the first path for an id wins as
// well. An index that parses but holds no usable entry still returns true.
bool CResourceManager::LoadResource(const std::wstring& xmlOrFile, const wchar_t* /*type*/) {
    std::string bytes;
    if (!ReadDocument(xmlOrFile, bytes)) return false;
    std::unique_ptr<XmlNode> root = ParseXml(bytes);
    if (!root) {
        // The argument may be a whole document, so the trace shows just its first 64 characters.
        DuiTrace("skin index %s does not parse\n", Narrow(xmlOrFile.substr(0, 64)).c_str());
        return false;
    }
    std::vector<const XmlNode*> pending{root.get()};
    // Depth first, in document order.
    while (!pending.empty()) {
        const XmlNode* node = pending.back();
        pending.pop_back();
        if (!node->children.empty()) {
            // Pushed in reverse so that the first child is popped first. Document order matters
            // because emplace below keeps the first path of a duplicate id. An element with
            // children counts as a group and is not registered, whatever its name.
            for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) pending.push_back(it->get());
            continue;
        }
        std::map<std::wstring, std::wstring>* table = nullptr;
        if (node->name.compare(QLatin1String("Image"), Qt::CaseInsensitive) == 0) {
            table = &mImageTable;
        } else if (node->name.compare(QLatin1String("Xml"), Qt::CaseInsensitive) == 0) {
            table = &mXmlTable;
        }
        if (!table) continue;
        const QString* id = node->Attribute("id");
        const QString* path = node->Attribute("path");
        if (!id || !path || id->isEmpty() || path->isEmpty()) continue;
        table->emplace(id->toStdWString(), path->toStdWString());  // the first path stays
    }
    return true;
}

std::wstring CResourceManager::GetImagePath(const std::wstring& id) const {
    auto it = mImageTable.find(id);
    return it == mImageTable.end() ? std::wstring() : it->second;
}

std::wstring CResourceManager::GetXmlPath(const std::wstring& id) const {
    auto it = mXmlTable.find(id);
    return it == mXmlTable.end() ? std::wstring() : it->second;
}

void CResourceManager::ExpectFormat(const std::wstring& key, const std::wstring& conversions) {
    m_expectedFormats[key] = conversions;
}

// Keys without a registered format pass unchecked, so their texts may contain bare percent signs.
// For the others the kind letters must match exactly: where "d" is expected, "%d%%" passes, while
// "%d%" is invalid and refused.
bool CResourceManager::AcceptText(const std::wstring& key, const std::wstring& value) const {
    auto it = m_expectedFormats.find(key);
    if (it == m_expectedFormats.end()) return true;
    std::wstring conv;
    bool parsed = ParseFormatConversions(value, conv);
    if (parsed && conv == it->second) return true;
    DuiTrace("language entry %s refused: its conversions \"%s\" are not the expected \"%s\"\n",
             Narrow(key).c_str(), parsed ? Narrow(conv).c_str() : "(invalid)", Narrow(it->second).c_str());
    return false;
}

bool CResourceManager::LoadLanguage(const std::wstring& xmlOrFile, const std::wstring& languageName) {
    std::string bytes;
    if (!ReadDocument(xmlOrFile, bytes)) return false;
    std::unique_ptr<XmlNode> root = ParseXml(bytes);
    if (!root) {
        DuiTrace("language file %s does not parse\n", Narrow(xmlOrFile.substr(0, 64)).c_str());
        return false;
    }
    // Checked before anything is changed, so a failed load leaves the tables, the names and the
    // current language as they were.
    if (mLanguageCount >= kMaxLanguages) {
        DuiTrace("language %s not loaded: %d tables already\n", Narrow(languageName).c_str(), mLanguageCount);
        return false;
    }
    int index = mLanguageCount;
    // The new table becomes current at once, which ReloadText below relies on. A name loaded
    // before gets a second slot and is not merged.
    mCurrentLanguage = index;
    mLanguageNames[index] = languageName;
    ++mLanguageCount;
    std::map<std::wstring, std::wstring>& table = mLanguageTables[index];
    for (const auto& child : root->children) {
        if (child->name.compare(QLatin1String("Text"), Qt::CaseInsensitive) != 0 || child->attributes.empty()) continue;
        const QString* id = child->Attribute("id");
        const QString* value = child->Attribute("value");
        if (!id || !value || id->isEmpty()) continue;  // never borrows a neighbour's id or value
        std::wstring key = id->toStdWString();
        std::wstring text = value->toStdWString();
        if (!AcceptText(key, text)) {
            // A refused entry also removes an accepted one with the same key from earlier in the
            // file. GetText then asks the query interface or shows the key. Among accepted
            // duplicates the last one wins.
            table.erase(key);
            continue;
        }
        table[key] = std::move(text);
    }
    ReloadText();
    return true;
}

// Compares names without regard to case and runs through the whole list, so of two tables with the
// same name the later one is chosen. An unknown name leaves the current language unchanged.
void CResourceManager::SetLanguage(const std::wstring& languageName) {
    QString wanted = QString::fromStdWString(languageName);
    for (int i = 0; i < mLanguageCount; ++i) {
        if (QString::fromStdWString(mLanguageNames[i]).compare(wanted, Qt::CaseInsensitive) == 0) mCurrentLanguage = i;
    }
}

std::wstring CResourceManager::GetLanguage() const {
    // The index is meaningful only once a table exists; from then on it stays below
    // mLanguageCount.
    return mLanguageCount == 0 ? std::wstring() : mLanguageNames[mCurrentLanguage];
}

std::size_t CResourceManager::GetTextCount() const {
    return mLanguageCount == 0 ? 0 : mLanguageTables[mCurrentLanguage].size();
}

void CResourceManager::SetTextQueryInterface(IQueryControlText* query) { mQueryInterface = query; }

// Lets the query interface override texts of the current table. A null answer or one with the
// wrong conversions keeps the loaded text. Only values are assigned, so the iteration stays valid;
// SetLanguage does not trigger this pass.
void CResourceManager::ReloadText() {
    if (!mQueryInterface || mLanguageCount == 0) return;
    for (auto& [key, text] : mLanguageTables[mCurrentLanguage]) {
        const wchar_t* answer = mQueryInterface->QueryControlText(key.c_str(), nullptr);
        if (answer && AcceptText(key, answer)) text = answer;
    }
}

std::wstring CResourceManager::GetText(const wchar_t* id, const wchar_t* type) {
    if (!id || !*id) return std::wstring();
    return GetText(std::wstring(id), type);
}

std::wstring CResourceManager::GetText(const std::wstring& id, const wchar_t* type) {
    if (id.empty()) return std::wstring();
    // An id that does not start with "${" is literal text and comes back unchanged, with its {\n}
    // marks left in place.
    if (id.compare(0, 2, L"${") != 0) return id;
    std::wstring result = id;
    bool found = false;
    if (mLanguageCount > 0) {
        const auto& table = mLanguageTables[mCurrentLanguage];
        auto it = table.find(id);
        if (it != table.end()) {
            result = it->second;
            found = true;
        }
    }
    // Asked only when the current table lacks the key; other languages are not searched. An
    // accepted answer is stored, so the next lookup finds it in the table. Without a loaded
    // language there is nowhere to store it and the interface is asked again.
    if (!found && mQueryInterface) {
        const wchar_t* answer = mQueryInterface->QueryControlText(id.c_str(), type);
        if (answer && AcceptText(id, answer)) {
            result = answer;
            if (mLanguageCount > 0) mLanguageTables[mCurrentLanguage][id] = result;
        }
    }
    // Done on the returned copy, so the table keeps the raw {\n} marks.
    ReplaceLineBreaks(result);
    return result;
}

std::wstring CResourceManager::Format(const std::wstring& key, const std::vector<CFormatArg>& args,
                                      std::size_t maxChars) {
    std::wstring text = GetText(key);
    std::wstring out;
    if (FormatText(text, args, out, maxChars)) return out;
    DuiTrace("text %s cannot be formatted with %zu arguments\n", Narrow(key).c_str(), args.size());
    // When the arguments do not fit the text, the key itself is shown. This also happens for an
    // unknown "${...}" key given arguments, since GetText returns the key and it has no
    // conversions. The key is not cut to maxChars.
    std::wstring shown = key;
    ReplaceLineBreaks(shown);
    return shown;
}

}  // namespace DuiLib
