// What the tests of windows set up around them: the program's real skin (the embedded
// archive, its index and both language tables), the toolkit's diagnostic lines recorded
// (a layout must build without any: no unknown tag, attribute or value, no missing image),
// and a plain owner window for the dialogs to open over.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "skin/skin_password.h"
#include "tests/toolkit/toolkit_test_util.h"
#include "toolkit/duilib.h"

namespace testsupport {

// Opens the embedded skin archive and loads its index and both language tables into a
// resource manager emptied first.
inline void LoadSkin() {
    auto bytes = platform::FindResource("ZIPRES", "IDR_ZIPRES");
    ASSERT_TRUE(DuiLib::CPaintManagerUI::SetResourceZip(bytes.data(), bytes.size(), VL42_SKIN_PASSWORD));
    DuiLib::CResourceManager* rm = DuiLib::CResourceManager::GetInstance();
    rm->Reset();
    ASSERT_TRUE(rm->LoadResource(L"xml\\res.xml"));
    ASSERT_TRUE(rm->LoadLanguage(L"lan/lan_cn.xml", L"cn_zh"));
    ASSERT_TRUE(rm->LoadLanguage(L"lan/lan_en.xml", L"en"));
}

// Records the toolkit's diagnostic lines for its lifetime.
class TraceRecorder {
public:
    TraceRecorder() {
        Store().clear();
        DuiLib::SetTraceSink(&Record);
    }
    ~TraceRecorder() { DuiLib::SetTraceSink(nullptr); }
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    const std::vector<std::string>& Lines() const { return Store(); }
    // Fails the test once for each line recorded so far.
    void ExpectNone() const {
        for (const std::string& line : Store()) ADD_FAILURE() << "toolkit: " << line;
    }

private:
    static std::vector<std::string>& Store() {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Record(const char* line) { Store().emplace_back(line); }
};

// A plain shown window (400 x 300 layout units) for the dialogs to open over; dpi 0 keeps
// the window's own.
inline std::unique_ptr<tktest::RecordingWnd> OpenOwnerWindow(int dpi = 0) {
    auto owner = std::make_unique<tktest::RecordingWnd>(
        LR"(<Window size="400,300"><VerticalLayout bkcolor="#FF202020"/></Window>)");
    EXPECT_NE(owner->Create(nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT),
              nullptr);
    if (dpi) owner->GetPaintManager().SetDPI(dpi);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(tktest::WidgetOf(owner->GetHWND())));
    return owner;
}

}  // namespace testsupport
