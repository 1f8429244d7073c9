/*
 * Shows open and save dialogs and returns the chosen absolute path, or an empty string when there
 * is none. ShowFileDialog first asks an installed answer function and builds a Qt dialog only
 * without one. Name filters are split at semicolons and each pattern is rewritten to match both
 * cases of ASCII letters. The answer function and the window lookup are shared by all calls and
 * have no lock.
 */
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <optional>

#include "platform/qt_file_dialogs.h"

namespace platform {

namespace {

// An empty function, the initial state, means that the real dialog is shown.
FileDialogAnswer& Answer() {
    static FileDialogAnswer answer;
    return answer;
}

QtWindowLookup& WindowLookup() {
    static QtWindowLookup lookup;
    return lookup;
}

// Characters besides ASCII letters and digits that Qt reads as part of a pattern in a
// name filter "description (patterns)". '(' and ')' and ' ' are not among them.
constexpr std::wstring_view kPatternPunctuation = L"_.,*?+;#-[]@{}/!<>$%&=^~:|";

bool IsLower(wchar_t c) { return c >= L'a' && c <= L'z'; }
bool IsUpper(wchar_t c) { return c >= L'A' && c <= L'Z'; }
bool IsAsciiLetter(wchar_t c) { return IsLower(c) || IsUpper(c); }

// Expects an ASCII letter: whatever is not lower case is shifted as if it were upper case.
wchar_t OtherCase(wchar_t c) { return IsLower(c) ? c - L'a' + L'A' : c - L'A' + L'a'; }

// Letters are left out because callers expand them to both cases. The brackets do count here, so
// callers exclude them where they would be read as set syntax.
bool KeptAsIs(wchar_t c) {
    return (c >= L'0' && c <= L'9') || kPatternPunctuation.find(c) != std::wstring_view::npos;
}

// A set "[...]" (without its brackets) with both cases of its letters, or nothing when it
// holds a character Qt would not read. A range of letters of one case ("a-f") brings the
// same range in the other case; any other range stays as it is.
std::optional<QString> CaseBlindSet(std::wstring_view inside) {
    auto readable = [](wchar_t c) { return IsAsciiLetter(c) || (KeptAsIs(c) && c != L'['); };
    QString out;
    QString otherCase;
    std::size_t k = 0;
    // The negation sign stays in front and the other-case letters are appended at the end, so it
    // covers them too: "!ab" becomes "[!abAB]".
    if (!inside.empty() && (inside[0] == L'!' || inside[0] == L'^')) out += QChar(static_cast<char16_t>(inside[k++]));
    if (k == inside.size()) return std::nullopt;  // a negation of nothing
    for (; k < inside.size(); ++k) {
        const wchar_t c = inside[k];
        if (!readable(c)) return std::nullopt;
        // Takes three characters as one range, so "a-f" becomes "[a-fA-F]" and "0-9x" becomes
        // "[0-9xX]".
        if (k + 2 < inside.size() && inside[k + 1] == L'-') {
            const wchar_t last = inside[k + 2];
            if (!readable(last)) return std::nullopt;
            out += QChar(static_cast<char16_t>(c)) + QLatin1Char('-') + QChar(static_cast<char16_t>(last));
            const bool sameCase = (IsLower(c) && IsLower(last)) || (IsUpper(c) && IsUpper(last));
            if (sameCase && c <= last) {
                otherCase += QChar(static_cast<char16_t>(OtherCase(c))) + QLatin1Char('-') +
                             QChar(static_cast<char16_t>(OtherCase(last)));
            }
            // Together with the loop's own step this moves past all three characters of the range.
            k += 2;
            continue;
        }
        out += QChar(static_cast<char16_t>(c));
        if (IsAsciiLetter(c)) otherCase += QChar(static_cast<char16_t>(OtherCase(c)));
    }
    return QLatin1Char('[') + out + otherCase + QLatin1Char(']');
}

std::wstring_view Trimmed(std::wstring_view text) {
    while (!text.empty() && (text.front() == L' ' || text.front() == L'\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\t')) text.remove_suffix(1);
    // The result is a view into the caller's text, which must outlive it.
    return text;
}

// A save dialog's answer with the default extension added to a name that has none, as the
// desktop's dialog adds it to a typed name.
std::wstring WithDefaultExtension(const FileDialogRequest& request, std::wstring path) {
    if (request.kind != FileDialogRequest::Kind::Save || request.defaultExtension.empty() || path.empty()) return path;
    const std::size_t slash = path.find_last_of(L'/');
    const std::wstring_view name = std::wstring_view(path).substr(slash == std::wstring::npos ? 0 : slash + 1);
    // Any dot in the last path component counts as an extension, so "notes.v2" and ".profile" stay
    // as they are. Dots in directory names do not count: "/a.b/notes" with "txt" becomes
    // "/a.b/notes.txt". A path that ends in a slash has no name to extend.
    if (name.empty() || name.find(L'.') != std::wstring_view::npos) return path;
    return path + L"." + request.defaultExtension;
}

// A null owner gives a dialog without a parent. An owner that the lookup cannot resolve falls back
// to the active window, which may be null as well.
QWidget* OwnerWidget(HWND owner) {
    if (!owner) return nullptr;
    if (WindowLookup()) {
        if (QWidget* w = WindowLookup()(owner)) return w;
    }
    return QApplication::activeWindow();
}

}  // namespace

// Rewrites a pattern one character at a time: "*.t?t" becomes "*.[tT]?[tT]". Whatever cannot be
// written in a Qt filter turns into '?', so the result may match more names than the original but
// does not lose any of its characters' positions.
QString CaseBlindPattern(std::wstring_view pattern) {
    QString out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const wchar_t c = pattern[i];
        if (c == L'[') {
            const std::size_t close = pattern.find(L']', i + 1);
            if (close != std::wstring_view::npos && close > i + 1) {
                // A set that Qt could not read stands for any one character.
                out += CaseBlindSet(pattern.substr(i + 1, close - i - 1)).value_or(QStringLiteral("?"));
                i = close;
                continue;
            }
            out += QLatin1Char('?');  // a lone '[' is no set; '?' matches it
        } else if (IsAsciiLetter(c)) {
            out += QLatin1Char('[');
            out += QChar(static_cast<char16_t>(c));
            out += QChar(static_cast<char16_t>(OtherCase(c)));
            out += QLatin1Char(']');
        } else if (KeptAsIs(c) && c != L']') {
            out += QChar(static_cast<char16_t>(c));
        } else {
            // Spaces, parentheses, letters outside ASCII and a stray ']' end up here. A space must
            // not pass through, since it separates patterns in the finished filter.
            out += QLatin1Char('?');
        }
    }
    return out;
}

// Gives one Qt filter per entry, in the same order. "Text" with "*.txt; *.md" becomes "Text
// (*.[tT][xX][tT] *.[mM][dD])".
QStringList QtNameFilters(const std::vector<FileFilter>& filters) {
    QStringList out;
    for (const FileFilter& f : filters) {
        QStringList patterns;
        std::wstring_view rest = f.patterns;
        while (true) {
            const std::size_t semi = rest.find(L';');
            const std::wstring_view one = Trimmed(rest.substr(0, semi));
            if (!one.empty()) patterns << CaseBlindPattern(one);
            // Tested only after the piece is handled, so the text behind the last semicolon is not
            // lost.
            if (semi == std::wstring_view::npos) break;
            rest.remove_prefix(semi + 1);
        }
        // An entry with no usable pattern shows all files.
        if (patterns.isEmpty()) patterns << QStringLiteral("*");
        out << QString::fromStdWString(f.description) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

void SetQtWindowLookup(QtWindowLookup lookup) { WindowLookup() = std::move(lookup); }

void SetFileDialogAnswer(FileDialogAnswer answer) { Answer() = std::move(answer); }

std::wstring ShowOpenFileDialog(FileDialogRequest request) {
    // The request is a copy, so the kind is set here whatever the caller put in, and the caller's
    // object stays unchanged.
    request.kind = FileDialogRequest::Kind::Open;
    return ShowFileDialog(request);
}

std::wstring ShowSaveFileDialog(FileDialogRequest request) {
    request.kind = FileDialogRequest::Kind::Save;
    return ShowFileDialog(request);
}

std::wstring ShowFileDialog(const FileDialogRequest& request) {
    // Comes before the application check, so an installed answer works without a QApplication. It
    // gets the same default extension that a save dialog would add.
    if (Answer()) return WithDefaultExtension(request, Answer()(request));
    // A widget cannot be created without a QApplication, so the caller gets the same empty result
    // as for a cancelled dialog.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return {};

    const bool save = request.kind == FileDialogRequest::Kind::Save;
    QFileDialog dialog(OwnerWidget(request.owner));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The list shows the descriptions; the case-blind patterns are no reading matter.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // The dialog accepts an existing file without asking, so any question about overwriting is up
    // to the caller.
    if (save) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.title.empty()) dialog.setWindowTitle(QString::fromStdWString(request.title));

    const QStringList nameFilters = QtNameFilters(request.filters);
    if (!nameFilters.isEmpty()) {
        dialog.setNameFilters(nameFilters);
        dialog.selectNameFilter(nameFilters.front());
    }
    dialog.setDirectory(request.initialDirectory.empty() ? QDir::currentPath()
                                                         : QString::fromStdWString(request.initialDirectory));
    if (!request.initialFile.empty()) dialog.selectFile(QString::fromStdWString(request.initialFile));
    if (save && !request.defaultExtension.empty()) dialog.setDefaultSuffix(QString::fromStdWString(request.defaultExtension));

    // Runs a nested event loop, so timers and posted events are still handled while the dialog is
    // open.
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return {};
    return QFileInfo(chosen.front()).absoluteFilePath().toStdWString();
}

}  // namespace platform
