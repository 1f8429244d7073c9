/*
 * Checks the language tables and skin index of CResourceManager and the checked formatting of
 * FormatText. The manager is one shared instance, so the fixture resets it around each test and
 * collects trace lines in a list that tests can search. Small XML literals serve most tests; the
 * last fixture opens the embedded archive and installs a reader, so that the same calls load by
 * path. Loading a language also makes it current, so a test that needs the other table calls
 * SetLanguage afterwards. The FormatText tests use no manager.
 */
#include "toolkit/resource_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/resources.h"
#include "skin/skin_password.h"
#include "toolkit/dui_trace.h"
#include "toolkit/skin_archive.h"

namespace {

using DuiLib::CFormatArg;
using DuiLib::CResourceManager;

// The sink is a plain function with no object of its own, so the lines go to one shared list,
// which the fixture clears before each test.
std::vector<std::string>& TraceLines() {
    static std::vector<std::string> lines;
    return lines;
}
void RecordTrace(const char* line) { TraceLines().emplace_back(line); }

// The doubled backslash is C++ spelling: the value holds a brace, a backslash, an n and a brace,
// not a line feed.
const wchar_t* kChinese =
    L"<Language>"
    L"<Text id=\"${tips}\" value=\"提示\"/>"
    L"<Text id=\"${two_lines}\" value=\"a{\\n}b\"/>"
    L"<Text id=\"${dup}\" value=\"first\"/>"
    L"<Text id=\"${dup}\" value=\"second\"/>"
    L"</Language>";
// The root has another name here and one element is in capitals, yet both documents load: element
// and attribute names match in either case.
const wchar_t* kEnglish =
    L"<lang>"
    L"<TEXT ID=\"${tips}\" VALUE=\"Notice\"/>"
    L"<Text id=\"${update_progress_mcu}\" value=\"MCU %d%%\"/>"
    L"<Text id=\"${load_scene_tips1}\" value=\"Load scene %d (%s)?\"/>"
    L"<Group><Text id=\"${nested}\" value=\"ignored\"/></Group>"
    L"</lang>";

class ResourceManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        rm = CResourceManager::GetInstance();
        // The instance outlives each test, so a table left by an earlier one would change what is
        // current and how many tables still fit.
        rm->Reset();
        rm->SetFileReader(nullptr);
        TraceLines().clear();
        DuiLib::SetTraceSink(&RecordTrace);
    }
    void TearDown() override {
        DuiLib::SetTraceSink(nullptr);
        rm->Reset();
        // A reader may hold a pointer into the test object, as the one in SkinFilesTest does, so
        // it must go before that object is destroyed.
        rm->SetFileReader(nullptr);
    }
    void LoadBoth() {
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(rm->LoadLanguage(kChinese, L"cn_zh"));
        ASSERT_TRUE(rm->LoadLanguage(kEnglish, L"en"));
    }
    CResourceManager* rm = nullptr;
};

TEST_F(ResourceManagerTest, LooksUpInTheCurrentTableAndSwitches) {
    EXPECT_EQ(L"", rm->GetLanguage());
    LoadBoth();
    EXPECT_EQ(L"en", rm->GetLanguage());  // the last table loaded is current
    EXPECT_EQ(L"Notice", rm->GetText(L"${tips}"));
    // The name is matched without regard to case, and GetLanguage then reports the spelling used
    // at loading.
    rm->SetLanguage(L"CN_ZH");
    EXPECT_EQ(L"cn_zh", rm->GetLanguage());
    EXPECT_EQ(L"提示", rm->GetText(L"${tips}"));
    rm->SetLanguage(L"fr");  // unknown: nothing changes
    EXPECT_EQ(L"提示", rm->GetText(L"${tips}"));
}

TEST_F(ResourceManagerTest, OnlyTextsBeginningWithTheKeyMarkAreLookedUp) {
    LoadBoth();
    EXPECT_EQ(L"%d Hz", rm->GetText(L"%d Hz"));
    // The mark must be the very first character: one leading space makes this ordinary text, which
    // is returned unchanged.
    EXPECT_EQ(L" ${tips}", rm->GetText(L" ${tips}"));
    EXPECT_EQ(L"a{\\n}b", rm->GetText(L"a{\\n}b"));  // no line-break rule outside keys
    EXPECT_EQ(L"", rm->GetText(static_cast<const wchar_t*>(nullptr)));
    EXPECT_EQ(L"", rm->GetText(L""));
}

TEST_F(ResourceManagerTest, MissesShowTheKeyAndStoreNothing) {
    LoadBoth();
    // A lookup that inserted an entry for an unknown key, as operator[] of a map does, would raise
    // this count.
    const std::size_t before = rm->GetTextCount();
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(L"${no_such_key}", rm->GetText(L"${no_such_key}"));
    EXPECT_EQ(L"${Tips}", rm->GetText(L"${Tips}"));  // keys compare case-sensitively
    EXPECT_EQ(L"${nested}", rm->GetText(L"${nested}"));  // only direct children of the root
    EXPECT_EQ(before, rm->GetTextCount());
}

TEST_F(ResourceManagerTest, LineBreaksAndDuplicates) {
    LoadBoth();
    rm->SetLanguage(L"cn_zh");
    // The four characters {, \, n and } become a single line feed.
    EXPECT_EQ(L"a\nb", rm->GetText(L"${two_lines}"));
    // In a language table the later of two equal ids wins; the skin index keeps the first.
    EXPECT_EQ(L"second", rm->GetText(L"${dup}"));
}

TEST_F(ResourceManagerTest, AThirdTableAndBadDocumentsAreRefused) {
    EXPECT_FALSE(rm->LoadLanguage(L"<Language><Text id=\"${tips}\"", L"cn_zh"));
    EXPECT_FALSE(rm->LoadLanguage(L"lan/lan_cn.xml", L"cn_zh"));  // no file reader
    // Neither refused load left a table behind or changed the current language.
    EXPECT_EQ(L"", rm->GetLanguage());
    LoadBoth();
    // The two tables are taken by cn_zh and en, so a third name finds no room and the current
    // table stays as it was.
    EXPECT_FALSE(rm->LoadLanguage(kChinese, L"third"));
    EXPECT_EQ(L"en", rm->GetLanguage());
    EXPECT_EQ(L"Notice", rm->GetText(L"${tips}"));
}

TEST_F(ResourceManagerTest, ATextElementWithoutIdOrValueIsSkipped) {
    // The incomplete elements follow a complete one, so a value carried over from it would show up
    // as "A" under the second key.
    ASSERT_TRUE(rm->LoadLanguage(L"<L>"
                                 L"<Text id=\"${a}\" value=\"A\"/>"
                                 L"<Text id=\"${b}\"/>"
                                 L"<Text value=\"orphan\"/>"
                                 L"<Text/>"
                                 L"</L>",
                                 L"en"));
    EXPECT_EQ(L"A", rm->GetText(L"${a}"));
    EXPECT_EQ(L"${b}", rm->GetText(L"${b}"));  // never the previous element's value
    EXPECT_EQ(1u, rm->GetTextCount());
}

TEST_F(ResourceManagerTest, FormatsCheckedValues) {
    LoadBoth();
    // The key is looked up first and the value found is then filled: "MCU %d%%" with 42 gives "MCU
    // 42%", the doubled sign becoming one.
    EXPECT_EQ(L"MCU 42%", rm->Format(L"${update_progress_mcu}", 42));
    EXPECT_EQ(L"Load scene 3 (Home)?", rm->Format(L"${load_scene_tips1}", 3, L"Home"));
    // Arguments that do not fit the value's conversions give the key, never a misread.
    EXPECT_EQ(L"${load_scene_tips1}", rm->Format(L"${load_scene_tips1}", L"Home", 3));
    EXPECT_EQ(L"${update_progress_mcu}", rm->Format(L"${update_progress_mcu}"));
    // Literal formats pass through the same checks.
    EXPECT_EQ(L"-12dB", rm->Format(L"%ddB", -12));
    EXPECT_EQ(L"1000 Hz 5.80 Q 3.5 dB", rm->Format(L"%d Hz %s Q %.1f dB", 1000, L"5.80", 3.5));
}

TEST_F(ResourceManagerTest, AValueWithOtherConversionsThanItsKeyExpectsIsRefusedAtLoad) {
    // The first value asks for text where its key expects a number, and the third uses %n. The
    // middle one has the four integers its key expects and is kept, with &lt; read as <.
    ASSERT_TRUE(rm->LoadLanguage(L"<L>"
                                 L"<Text id=\"${update_progress_mcu}\" value=\"MCU %s\"/>"
                                 L"<Text id=\"${update_tips}\" value=\"v%d.%d &lt; v%d.%d\"/>"
                                 L"<Text id=\"${load_scene_tips2}\" value=\"scene %n\"/>"
                                 L"</L>",
                                 L"en"));
    // A refused value is not stored, so the lookup misses and shows the key.
    EXPECT_EQ(L"${update_progress_mcu}", rm->GetText(L"${update_progress_mcu}"));
    EXPECT_EQ(L"${update_progress_mcu}", rm->Format(L"${update_progress_mcu}", 5));
    EXPECT_EQ(L"${load_scene_tips2}", rm->Format(L"${load_scene_tips2}", 5));
    EXPECT_EQ(L"v1.3 < v1.6", rm->Format(L"${update_tips}", 1, 3, 1, 6));
    // One trace line for each refused value; the accepted value between them must add none.
    int refused = 0;
    for (const std::string& l : TraceLines()) refused += l.find("refused") != std::string::npos;
    EXPECT_EQ(2, refused);
}

TEST_F(ResourceManagerTest, QueryInterfaceAnswersMissesAndIsStored) {
    // Knows one key and answers null for the rest. The returned literal lives as long as the
    // program, and the counter shows whether the manager asked at all.
    struct Query : DuiLib::IQueryControlText {
        const wchar_t* QueryControlText(const wchar_t* key, const wchar_t*) override {
            ++calls;
            return std::wstring(key) == L"${extra}" ? L"Extra" : nullptr;
        }
        int calls = 0;
    } query;
    LoadBoth();
    rm->SetTextQueryInterface(&query);
    const std::size_t before = rm->GetTextCount();
    EXPECT_EQ(L"Extra", rm->GetText(L"${extra}"));
    EXPECT_EQ(L"${other}", rm->GetText(L"${other}"));
    // One more, not two: the answer for ${extra} was stored, the null for ${other} was not.
    EXPECT_EQ(before + 1, rm->GetTextCount());
    const int calls = query.calls;
    EXPECT_EQ(L"Extra", rm->GetText(L"${extra}"));  // now found in the table
    EXPECT_EQ(calls, query.calls);
    // query is a local object, so the manager must drop its pointer before the test returns.
    rm->SetTextQueryInterface(nullptr);
}

TEST(FormatText, RejectsWhatIsNoSafeFormat) {
    std::wstring out;
    const std::vector<CFormatArg> one{CFormatArg(1)};
    // Refused forms: a write through a pointer, a width taken from an argument, a numbered
    // argument, a pointer, a % with nothing after it, an unknown letter and a width of 2000. A
    // width of 1000 is accepted in the next test.
    for (const wchar_t* bad : {L"%n", L"%*d", L"%1$d", L"%p", L"%", L"50%", L"%q", L"%2000d"}) {
        EXPECT_FALSE(DuiLib::FormatText(bad, one, out)) << std::wstring(bad).size();
        EXPECT_TRUE(out.empty());
    }
    EXPECT_FALSE(DuiLib::FormatText(L"%d %d", one, out));             // too few arguments
    EXPECT_FALSE(DuiLib::FormatText(L"%d", {CFormatArg(1.5)}, out));  // a real for an integer
    EXPECT_TRUE(DuiLib::FormatText(L"%.2f", one, out));               // an integer for a real
    EXPECT_EQ(L"1.00", out);
    // %5s pads "ab" on the left to five, %-3d pads 7 on the right to three, %03d fills 5 with
    // zeros, and %x writes 255 as ff. The final %% uses no argument, so four are enough.
    EXPECT_TRUE(DuiLib::FormatText(L"%5s|%-3d|%03d|%x|%%", {CFormatArg(L"ab"), CFormatArg(7), CFormatArg(5),
                                                          CFormatArg(255)},
                                   out));
    EXPECT_EQ(L"   ab|7  |005|ff|%", out);
}

TEST(FormatText, BoundsTheResult) {
    std::wstring out;
    const std::wstring longName(5000, L'x');
    // A result that is too long is cut at the limit, and the call still succeeds.
    ASSERT_TRUE(DuiLib::FormatText(L"<%s>", {CFormatArg(longName)}, out, 100));
    EXPECT_EQ(100u, out.size());
    ASSERT_TRUE(DuiLib::FormatText(L"%1000d", {CFormatArg(1)}, out, 1023));
    EXPECT_EQ(1000u, out.size());
    // Plain %f would write 309 digits, a point and six decimals, 316 characters in all; the result
    // must stay far shorter.
    ASSERT_TRUE(DuiLib::FormatText(L"%f", {CFormatArg(1e308)}, out));
    EXPECT_LT(out.size(), 40u);
}

TEST_F(ResourceManagerTest, SkinIndexMapsIdsToPathsFirstOneWins) {
    ASSERT_TRUE(rm->LoadResource(L"<Res>"
                                 L"<Xml id=\"XML_MSG\" path=\"xml/msg.xml\"/>"
                                 L"<Group><IMAGE ID=\"close\" PATH=\"images/close.png\"/>"
                                 L"<Xml id=\"XML_MSG\" path=\"xml/other.xml\"/></Group>"
                                 L"<Xml id=\"XML_PARENT\" path=\"xml/p.xml\"><Xml id=\"XML_CHILD\" path=\"xml/c.xml\"/></Xml>"
                                 L"<Xml path=\"xml/no_id.xml\"/>"
                                 L"</Res>"));
    EXPECT_EQ(L"xml/msg.xml", rm->GetXmlPath(L"XML_MSG"));
    EXPECT_EQ(L"images/close.png", rm->GetImagePath(L"close"));
    // Images and XML files are looked up apart, so an image's id finds nothing here.
    EXPECT_EQ(L"", rm->GetXmlPath(L"close"));
    EXPECT_EQ(L"", rm->GetXmlPath(L"XML_PARENT"));  // an element with children is descended into
    EXPECT_EQ(L"xml/c.xml", rm->GetXmlPath(L"XML_CHILD"));
    EXPECT_FALSE(rm->LoadResource(L"<Res><Xml"));
    // The broken document was refused as a whole, and the index loaded before it still answers.
    EXPECT_EQ(L"xml/msg.xml", rm->GetXmlPath(L"XML_MSG"));
}

// The skin's own files, read from the embedded archive as the program reads them.
class SkinFilesTest : public ResourceManagerTest {
protected:
    // The base fixture sets the reader to null, so it must run before the reader is installed
    // here.
    void SetUp() override {
        ResourceManagerTest::SetUp();
        auto bytes = platform::FindResource("ZIPRES", "IDR_ZIPRES");
        ASSERT_TRUE(archive.Open(bytes.data(), bytes.size(), VL42_SKIN_PASSWORD));
        rm->SetFileReader([this](const std::wstring& path, std::string& out) {
            return archive.ReadEntry(std::wstring_view(path), out);
        });
    }
    DuiLib::CSkinArchive archive;
};

TEST_F(SkinFilesTest, TheIndexAndBothTablesLoadWithoutRefusals) {
    ASSERT_TRUE(rm->LoadResource(L"xml\\res.xml"));
    EXPECT_EQ(L"xml/msg.xml", rm->GetXmlPath(L"XML_MSG"));
    ASSERT_TRUE(rm->LoadLanguage(L"lan/lan_cn.xml", L"cn_zh"));
    const std::size_t chinese = rm->GetTextCount();
    ASSERT_TRUE(rm->LoadLanguage(L"lan/lan_en.xml", L"en"));
    // The count covers only the current table. If it added both up, it would have grown with the
    // second load.
    EXPECT_EQ(chinese, rm->GetTextCount());
    // The shipped files should give no trace output, so each line counts as a failure and is
    // shown.
    for (const std::string& l : TraceLines()) ADD_FAILURE() << l;

    // Both tables hold the same keys' count, and the formats fill in both languages.
    for (const wchar_t* lang : {L"cn_zh", L"en"}) {
        rm->SetLanguage(lang);
        EXPECT_NE(L"${confirm}", rm->GetText(L"${confirm}"));
        // Format gives back the key when a value is missing or its conversions do not fit, so any
        // other result shows that the text was found and filled.
        EXPECT_NE(L"${update_tips}", rm->Format(L"${update_tips}", 1, 3, 1, 6));
        EXPECT_NE(L"${same_name_tips}", rm->Format(L"${same_name_tips}", L"Home", 2, L"Home"));
        EXPECT_NE(std::wstring::npos, rm->GetText(L"${update_tips}").find(L'\n'));
    }
    rm->SetLanguage(L"cn_zh");
    EXPECT_EQ(L"提示", rm->GetText(L"${tips}"));  // read as UTF-8
    rm->SetLanguage(L"en");
    EXPECT_EQ(L"Notice", rm->GetText(L"${tips}"));
    EXPECT_EQ(L"Updating the MCU firmware: 7%", rm->Format(L"${update_progress_mcu}", 7));
}

}  // namespace
