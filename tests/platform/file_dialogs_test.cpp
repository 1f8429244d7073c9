// The file dialogs: the seam a window's file commands go through (an installed answer in
// place of the user), the case-blind name filters, and the real Qt dialog driven by keys
// on an offscreen desktop.
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/file_dialogs.h"
#include "platform/qt_file_dialogs.h"
#include "tests/platform/qt_test_app.h"

using platform::FileDialogRequest;
using platform::FileFilter;

namespace {

// A single filter entry with two patterns. The semicolon in the second string separates the
// patterns, while the comma in the first is just part of the text shown to the user.
const std::vector<FileFilter> kFirmwareFilter = {
    {L"VL42.10_MCU_UPG.bin,VL42.10_FLASH_UPG.bin", L"VL42.10_MCU_UPG.bin;VL42.10_FLASH_UPG.bin"}};

// ---- the seam -------------------------------------------------------------------------

class FileDialogAnswerTest : public ::testing::Test {
protected:
    // The answers installed by these tests capture local variables by reference. Leaving one
    // installed would let a later dialog call into a finished test, so it is cleared even when an
    // assertion ended the test early.
    void TearDown() override { platform::SetFileDialogAnswer(nullptr); }
};

TEST_F(FileDialogAnswerTest, TheAnswerReceivesTheWholeRequestAndItsPathComesBack) {
    std::vector<FileDialogRequest> seen;
    platform::SetFileDialogAnswer([&](const FileDialogRequest& r) {
        // Stores a copy, because the reference is only good for the duration of the call and the
        // checks run after it.
        seen.push_back(r);
        return std::wstring(L"/home/user/VL42.10_MCU_UPG.bin");
    });
    FileDialogRequest request;
    // A made-up handle that is compared but never used as a window.
    request.owner = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x42));
    request.title = L"Firmware";
    request.filters = kFirmwareFilter;
    request.initialDirectory = L"/home/user";
    request.initialFile = L"old.bin";
    EXPECT_EQ(platform::ShowOpenFileDialog(request), L"/home/user/VL42.10_MCU_UPG.bin");

    ASSERT_EQ(seen.size(), 1u);
    const FileDialogRequest& r = seen[0];
    EXPECT_EQ(r.kind, FileDialogRequest::Kind::Open);
    EXPECT_EQ(r.owner, request.owner);
    EXPECT_EQ(r.title, L"Firmware");
    ASSERT_EQ(r.filters.size(), 1u);
    EXPECT_EQ(r.filters[0].description, L"VL42.10_MCU_UPG.bin,VL42.10_FLASH_UPG.bin");
    EXPECT_EQ(r.filters[0].patterns, L"VL42.10_MCU_UPG.bin;VL42.10_FLASH_UPG.bin");
    EXPECT_EQ(r.initialDirectory, L"/home/user");
    EXPECT_EQ(r.initialFile, L"old.bin");
    EXPECT_TRUE(r.defaultExtension.empty());
}

// The request is given the opposite kind before each of the first two calls, so a function that
// merely passed the kind through would be caught.
TEST_F(FileDialogAnswerTest, OpenAndSaveSetTheKindWhateverTheRequestSaid) {
    std::vector<FileDialogRequest::Kind> kinds;
    platform::SetFileDialogAnswer([&](const FileDialogRequest& r) {
        kinds.push_back(r.kind);
        return std::wstring(L"/x");
    });
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    platform::ShowOpenFileDialog(request);
    request.kind = FileDialogRequest::Kind::Open;
    request.defaultExtension = L"spf";
    platform::ShowSaveFileDialog(request);
    // The request still says Open from before the save call. Recording Open here shows that
    // ShowFileDialog uses the kind as given, and that ShowSaveFileDialog did not write Save back
    // into the caller's request.
    platform::ShowFileDialog(request);
    EXPECT_EQ(kinds, (std::vector<FileDialogRequest::Kind>{FileDialogRequest::Kind::Open, FileDialogRequest::Kind::Save,
                                                           FileDialogRequest::Kind::Open}));
}

TEST_F(FileDialogAnswerTest, AnEmptyAnswerIsACancelledDialog) {
    int calls = 0;
    platform::SetFileDialogAnswer([&](const FileDialogRequest&) {
        ++calls;
        return std::wstring();
    });
    EXPECT_TRUE(platform::ShowSaveFileDialog({}).empty());
    // One call means that an empty answer is final and the dialog is not shown a second time.
    EXPECT_EQ(calls, 1);
}

// The extension is added after the answer comes back, so the rule also holds for installed answers
// and not just for the Qt dialog.
TEST_F(FileDialogAnswerTest, ASaveAnswerWithoutExtensionGetsTheDefaultOne) {
    struct Case {
        FileDialogRequest::Kind kind;
        const wchar_t* extension;
        const wchar_t* answer;
        const wchar_t* expected;
    };
    using K = FileDialogRequest::Kind;
    // The extension is looked for in the last path component only. In /home/my.dir/car that
    // component is "car", which has no dot, so .wpf is appended; /home/user/ has an empty last
    // component and is left alone.
    const Case cases[] = {
        {K::Save, L"spf", L"", L""},                                    // cancelled stays cancelled
        {K::Save, L"spf", L"/home/user/car", L"/home/user/car.spf"},    // a bare name
        {K::Save, L"spf", L"/home/user/car.spf", L"/home/user/car.spf"},
        {K::Save, L"spf", L"/home/user/car.wpf", L"/home/user/car.wpf"},  // another extension stays
        {K::Save, L"wpf", L"/home/my.dir/car", L"/home/my.dir/car.wpf"},  // a dot in a folder is no extension
        {K::Save, L"wpf", L"/home/user/", L"/home/user/"},              // no name at all
        {K::Save, L"", L"/home/user/car", L"/home/user/car"},           // no default extension
        {K::Open, L"spf", L"/home/user/car", L"/home/user/car"},        // open dialogs take the file as it is
    };
    for (const Case& c : cases) {
        // Replaces the answer of the previous row. The lambda refers to c, which lives until the
        // end of this round, and the call below happens within it.
        platform::SetFileDialogAnswer([&](const FileDialogRequest&) { return std::wstring(c.answer); });
        FileDialogRequest request;
        request.kind = c.kind;
        request.defaultExtension = c.extension;
        EXPECT_EQ(platform::ShowFileDialog(request), c.expected) << QString::fromWCharArray(c.answer).toStdString();
    }
}

// ---- case-blind patterns --------------------------------------------------------------

TEST(CaseBlindPattern, LettersTakeBothCasesAndWhatQtCannotReadBecomesAnyCharacter) {
    struct Case {
        const wchar_t* pattern;
        const char* expected;
    };
    // A letter becomes a set with its given case first, so "F" gives [Ff] and "f" gives [fF].
    // Inside a set the other case is added at the end: [A-F0-9] gains a-f. Characters that would
    // break the filter syntax, letters outside ASCII and unpaired brackets become "?", which
    // matches more than the original but never loses the intended name.
    const Case cases[] = {
        {L"", ""},
        {L"*", "*"},
        {L"*.*", "*.*"},
        {L"*.bin", "*.[bB][iI][nN]"},
        {L"*.SPF", "*.[Ss][Pp][Ff]"},
        {L"VL42.10_MCU_UPG.bin", "[Vv][Ll]42.10_[Mm][Cc][Uu]_[Uu][Pp][Gg].[bB][iI][nN]"},
        {L"a?c", "[aA]?[cC]"},
        {L"a b", "[aA]?[bB]"},        // a space would split the pattern in two
        {L"x(1).txt", "[xX]?1?.[tT][xX][tT]"},  // parentheses would end the pattern list
        {L"\u00e9t\u00e9.txt", "?[tT]?.[tT][xX][tT]"},
        {L"\u573a\u666f.spf", "??.[sS][pP][fF]"},
        {L"[ab]*", "[abAB]*"},
        {L"[!a]*", "[!aA]*"},
        {L"[a-f]?", "[a-fA-F]?"},
        {L"[A-F0-9]", "[A-F0-9a-f]"},
        {L"[Z-a]", "[Z-a]"},  // mixed cases: kept, no second range
        {L"[\u00e9]x", "?[xX]"},
        {L"[!]", "?"},
        {L"[]", "??"},
        {L"[abc", "?[aA][bB][cC]"},
        {L"a]", "[aA]?"},
        {L"v1.{a,b}", "[vV]1.{[aA],[bB]}"},
        {L"back\\slash", "[bB][aA][cC][kK]?[sS][lL][aA][sS][hH]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::CaseBlindPattern(c.pattern).toStdString(), c.expected)
            << "pattern " << QString::fromWCharArray(c.pattern).toStdString();
    }
}

// What the firmware chooser must show: both image names in any case, nothing else. Qt's
// own wildcard matching, compared case-sensitively, as a dialog may.
TEST(CaseBlindPattern, TheFirmwareNamesMatchInAnyCaseAndNothingElseDoes) {
    const QStringList filters = platform::QtNameFilters(kFirmwareFilter);
    ASSERT_EQ(filters.size(), 1);
    // Cuts the pattern list out of "description (patterns)". It searches for the last opening
    // parenthesis because a description may contain some of its own, then drops the closing one.
    const QString patterns = filters[0].mid(filters[0].lastIndexOf(QLatin1Char('(')) + 1).chopped(1);
    std::vector<QRegularExpression> matchers;
    for (const QString& p : patterns.split(QLatin1Char(' '))) {
        // The resulting expression is anchored at both ends and treats the dot literally. That is
        // why the .bak name, the x_ prefix and VL42x10 in the refused list do not match.
        matchers.emplace_back(QRegularExpression::wildcardToRegularExpression(p));
        ASSERT_TRUE(matchers.back().isValid()) << p.toStdString();
    }
    auto shown = [&](const char* name) {
        for (const QRegularExpression& m : matchers)
            if (m.match(QString::fromUtf8(name)).hasMatch()) return true;
        return false;
    };
    const char* accepted[] = {"VL42.10_MCU_UPG.bin", "vl42.10_mcu_upg.BIN", "VL42.10_FLASH_UPG.bin",
                              "vl42.10_flash_upg.bin", "Vl42.10_Flash_Upg.Bin"};
    const char* refused[] = {"VL42.10_MCU_UPG.bin.bak", "x_VL42.10_MCU_UPG.bin", "VL42x10_MCU_UPG.bin",
                             "VL42.10_BL_UPG.bin",      "MCU_UPG.bin",           "VL42.10_MCU_UPG.bi",
                             ""};
    for (const char* name : accepted) EXPECT_TRUE(shown(name)) << name;
    for (const char* name : refused) EXPECT_FALSE(shown(name)) << name;
}

TEST(QtNameFilters, OneFilterPerEntryInOrderWithTheDescriptionShownAsGiven) {
    struct Case {
        std::vector<FileFilter> filters;
        QStringList expected;
    };
    // Patterns are split at semicolons, trimmed, and dropped when blank: " ; ;*.a ;\t*.b " leaves
    // *.a and *.b. With no pattern at all the filter becomes "*", so everything is shown.
    // Descriptions pass through untouched, even an empty one.
    const Case cases[] = {
        {{}, {}},
        {{{L"\u573a\u666f\u914d\u7f6e\u6587\u4ef6(*.spf)", L"*.spf"}, {L"\u6240\u6709\u6587\u4ef6(*.*)", L"*.*"}},
         {QString::fromUtf8("场景配置文件(*.spf) (*.[sS][pP][fF])"), QString::fromUtf8("所有文件(*.*) (*.*)")}},
        {kFirmwareFilter,
         {QStringLiteral("VL42.10_MCU_UPG.bin,VL42.10_FLASH_UPG.bin ([Vv][Ll]42.10_[Mm][Cc][Uu]_[Uu][Pp][Gg].[bB][iI][nN] "
                         "[Vv][Ll]42.10_[Ff][Ll][Aa][Ss][Hh]_[Uu][Pp][Gg].[bB][iI][nN])")}},
        {{{L"Any", L""}}, {QStringLiteral("Any (*)")}},
        {{{L"Some", L" ; ;*.a ;\t*.b "}}, {QStringLiteral("Some (*.[aA] *.[bB])")}},
        {{{L"", L"*.c"}}, {QStringLiteral(" (*.[cC])")}},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::QtNameFilters(c.filters), c.expected);
}

// ---- the real dialog ------------------------------------------------------------------

class QtFileDialogTest : public ::testing::Test {
protected:
    // Widgets need a running QApplication, so it has to exist before the first test of this suite
    // creates a dialog.
    static void SetUpTestSuite() { qttest::EnsureApp(); }

    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        mPath = mDir.path().toStdString();
    }
    // The installed lookup captures a test's local variables and returns a pointer to its widget,
    // so it must not stay in place after the test.
    void TearDown() override { platform::SetQtWindowLookup(nullptr); }

    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before a dialog reads the folder.
    void Touch(const std::string& name) { std::ofstream(mPath + "/" + name) << "x"; }
    std::wstring Path(const std::string& name) const { return std::filesystem::path(mPath + "/" + name).wstring(); }

    // Runs script on the dialog once it is up, inside its modal loop, then shows the
    // request; returns what the dialog returned. script must close the dialog.
    std::wstring Run(const FileDialogRequest& request, const std::function<void(QFileDialog*)>& script) {
        bool ran = false;
        QTimer poll;
        poll.setInterval(10);
        // ShowFileDialog blocks until the dialog closes, so the script can only run from a timer
        // that fires inside the dialog's own event loop. The poll repeats until the active modal
        // widget is a file dialog.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || ran) return;
            // Set before the script runs, because a script that waits for events lets timers fire
            // again and would otherwise be entered a second time.
            ran = true;
            poll.stop();
            script(dialog);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the script left the dialog open";
                // Without this the modal loop would go on and the test would hang instead of
                // failing.
                dialog->reject();
            }
        });
        poll.start();
        // Anything else modal that comes up (a question the dialog should not ask) is a
        // failure; close it so the test ends instead of waiting for a user.
        QTimer watchdog;
        watchdog.setInterval(2000);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && !qobject_cast<QFileDialog*>(modal)) {
                ADD_FAILURE() << "an unexpected window came up: " << modal->metaObject()->className();
                modal->close();
            }
        });
        watchdog.start();
        // Both timers have to be running by now, as nothing after this line executes until the
        // dialog is closed.
        std::wstring result = platform::ShowFileDialog(request);
        EXPECT_TRUE(ran) << "no dialog came up";
        return result;
    }

    // The names the dialog lists in its folder, once it has read at least `expected` of
    // them (and a moment more, for any that should not be there).
    static std::set<std::string> Listed(QFileDialog* dialog, std::size_t expected) {
        // Finds the list by the object name used in Qt's own widget dialog. A native system dialog
        // has no such child, so the lookup would give null.
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        if (!list) {
            ADD_FAILURE() << "no file list";
            return {};
        }
        auto read = [list] {
            std::set<std::string> names;
            // The model covers the whole file system; the view's root index selects the folder
            // being shown, and rows are counted below it.
            const QModelIndex root = list->rootIndex();
            for (int r = 0; r < list->model()->rowCount(root); ++r) {
                const QModelIndex i = list->model()->index(r, 0, root);
                // A name that the filter rejects can still be present as a greyed-out row, so only
                // enabled rows count as listed.
                if (i.flags() & Qt::ItemIsEnabled) names.insert(i.data().toString().toStdString());
            }
            return names;
        };
        // The file system model fills in from a background thread, so the rows are not there as
        // soon as the dialog opens. The wait ends early once enough names have arrived and gives
        // up after five seconds.
        if (!QTest::qWaitFor([&] { return read().size() >= expected; }, 5000)) ADD_FAILURE() << "the folder was not read";
        QTest::qWait(100);
        return read();
    }

    // Enters a name and presses the accept button. A failed ASSERT only leaves this function, with
    // the dialog still open; Run then reports that and rejects the dialog.
    static void Type(QFileDialog* dialog, const QString& name) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        // Keys are inserted at the cursor and do not clear the field first, so the tests that type
        // a name leave initialFile empty.
        QTest::keyClicks(edit, name);
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(buttons, nullptr);
        // The accept button has a different role in each mode, and asking for the wrong one gives
        // null.
        QPushButton* accept = buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                               : QDialogButtonBox::Open);
        ASSERT_NE(accept, nullptr);
        QTest::mouseClick(accept, Qt::LeftButton);
    }

    // Deletes the folder and its files when the fixture is destroyed, after each test.
    QTemporaryDir mDir;
    std::string mPath;
};

TEST_F(QtFileDialogTest, TheFirmwareChooserListsBothImagesInAnyCaseAndReturnsTheChosenPath) {
    Touch("vl42.10_mcu_upg.BIN");
    Touch("VL42.10_FLASH_UPG.bin");
    // This file and the next must stay out of the list: one has the right extension but the wrong
    // name, the other a firmware name with something after it.
    Touch("other.bin");
    Touch("VL42.10_MCU_UPG.bin.bak");
    FileDialogRequest request;
    request.title = L"Choose firmware";
    request.filters = kFirmwareFilter;
    request.initialDirectory = Path("");
    const std::wstring chosen = Run(request, [&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose firmware"));
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link, which would make the plain strings differ.
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(mDir.path()).canonicalPath());
        EXPECT_EQ(Listed(dialog, 2), (std::set<std::string>{"vl42.10_mcu_upg.BIN", "VL42.10_FLASH_UPG.bin"}));
        Type(dialog, QStringLiteral("vl42.10_mcu_upg.BIN"));
    });
    // Path("") ends in a slash, so a returned string might contain a doubled separator. Comparing
    // as paths ignores that, where comparing strings would not.
    EXPECT_EQ(std::filesystem::path(chosen), std::filesystem::path(Path("vl42.10_mcu_upg.BIN")));
}

TEST_F(QtFileDialogTest, EscapeCancelsWithAnEmptyPath) {
    Touch("VL42.10_MCU_UPG.bin");
    FileDialogRequest request;
    request.filters = kFirmwareFilter;
    request.initialDirectory = Path("");
    // With a name already filled in, an empty result shows that cancelling discards it rather than
    // returning it.
    request.initialFile = L"VL42.10_MCU_UPG.bin";
    const std::wstring chosen = Run(request, [](QFileDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    EXPECT_TRUE(chosen.empty());
}

TEST_F(QtFileDialogTest, SaveOpensInTheCurrentDirectoryAndAddsTheDefaultExtension) {
    const std::filesystem::path before = std::filesystem::current_path();
    // The request names no initial directory, so the dialog has to fall back to this one. The
    // setting belongs to the whole process, hence it is put back once the dialog has closed.
    std::filesystem::current_path(mPath);
    Touch("old.spf");
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.filters = {{L"\u573a\u666f\u914d\u7f6e\u6587\u4ef6(*.spf)", L"*.spf"}, {L"\u6240\u6709\u6587\u4ef6(*.*)", L"*.*"}};
    request.defaultExtension = L"spf";
    const std::wstring chosen = Run(request, [&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(mDir.path()).canonicalPath());
        // The list shows the description alone (the first entry, selected).
        EXPECT_EQ(dialog->selectedNameFilter(), QString::fromUtf8("场景配置文件(*.spf)"));
        // Typed without an extension: "preset" has to come back as preset.spf.
        Type(dialog, QStringLiteral("preset"));
    });
    std::filesystem::current_path(before);
    EXPECT_EQ(std::filesystem::path(chosen), std::filesystem::path(Path("preset.spf")));
}

TEST_F(QtFileDialogTest, SavingOverAnExistingFileAsksNothing) {
    Touch("old.wpf");
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.filters = {{L"whole", L"*.wpf"}};
    request.initialDirectory = Path("");
    request.defaultExtension = L"wpf";
    // "old" becomes old.wpf, which exists. An overwrite question would be a modal window that is
    // no QFileDialog, so the watchdog in Run would report it as a failure.
    const std::wstring chosen = Run(request, [&](QFileDialog* dialog) { Type(dialog, QStringLiteral("old")); });
    EXPECT_EQ(std::filesystem::path(chosen), std::filesystem::path(Path("old.wpf")));
}

TEST_F(QtFileDialogTest, TheOwnersWidgetComesFromTheInstalledLookup) {
    // Declared ahead of both dialogs and the lookup that returns its address, so it is still alive
    // whenever a dialog uses it as parent.
    QWidget owner;
    owner.show();
    const HWND handle = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(7));
    std::vector<HWND> asked;
    platform::SetQtWindowLookup([&](HWND h) -> QWidget* {
        asked.push_back(h);
        return &owner;
    });
    FileDialogRequest request;
    request.owner = handle;
    request.initialDirectory = Path("");
    Run(request, [&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->parentWidget(), &owner);
        dialog->reject();
    });
    // The handle from the request must reach the lookup unchanged, and just once for one dialog.
    EXPECT_EQ(asked, std::vector<HWND>{handle});

    // No owner: the lookup is not asked and the dialog stands alone.
    asked.clear();
    // The lookup is still installed and would return the widget if asked, so a dialog without a
    // parent proves that a null owner bypasses it.
    request.owner = nullptr;
    Run(request, [&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->parentWidget(), nullptr);
        dialog->reject();
    });
    EXPECT_TRUE(asked.empty());
}

}  // namespace
