// The layout builder with the program's own controls: any layout text is built into a
// window (as a panel below its root, the way windows add layouts of their own), laid out
// and painted at two screen scales, then the window goes. Nothing may read or write out of
// bounds, overflow, or leak: a refused child, a refused attribute and a broken document
// all end with every control freed.
//
// Input: one byte of options (bit 0..1: the scale 100, 125, 150 or 200 %), then the
// layout text (UTF-8).
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/codepage.h"
#include "platform/resources.h"
#include "skin/skin_password.h"
#include "tests/fuzz/fuzz_support.h"
#include "toolkit/duilib.h"
#include "ui/program_controls.h"

namespace {

using namespace DuiLib;

// The window the layouts are built into: an empty column, as every window's layout has.
class HostWnd : public WindowImplBase {
public:
    CControlUI* CreateControl(LPCTSTR pstrClass) override { return CreateProgramControl(pstrClass); }

protected:
    LPCTSTR GetWindowClassName() const override { return L"FuzzHostWnd"; }
    std::wstring GetSkinFile() override {
        return LR"(<Window size="320,240"><VerticalLayout name="host" bkcolor="#FF202020"/></Window>)";
    }
};

// Painting is skipped for a client area no real screen has (the image would take
// gigabytes); the layout still runs.
constexpr long kMaxPaintSide = 4096;

void LayOutAndPaint(CPaintManagerUI& pm) {
    pm.UpdateLayout();
    const SIZE client = pm.GetClientSize();
    if (client.cx <= kMaxPaintSide && client.cy <= kMaxPaintSide) pm.RenderToImage();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The toolkit as the program sets it up: the embedded skin with its index (so layouts
    // paint the skin's images) and both language tables.
    CPaintManagerUI::SetInstance(nullptr);
    const auto skin = platform::FindResource("ZIPRES", "IDR_ZIPRES");
    fuzz::Check(CPaintManagerUI::SetResourceZip(skin.data(), skin.size(), VL42_SKIN_PASSWORD), "the skin opens");
    CResourceManager* rm = CResourceManager::GetInstance();
    fuzz::Check(rm->LoadResource(L"xml\\res.xml"), "the skin index loads");
    rm->LoadLanguage(L"lan/lan_cn.xml", L"cn_zh");
    rm->LoadLanguage(L"lan/lan_en.xml", L"en");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const int kDpi[] = {96, 120, 144, 192};
    const int dpi = kDpi[data[0] & 3];
    const std::wstring layout =
        platform::Utf8ToWide(std::string(reinterpret_cast<const char*>(data + 1), size - 1));

    HostWnd wnd;
    fuzz::Check(wnd.Create(nullptr, L"fuzz", WS_POPUP, 0) != nullptr, "the host window opens");
    CPaintManagerUI& pm = wnd.GetPaintManager();
    CControlUI* host = pm.FindControl(L"host");
    fuzz::Check(host != nullptr, "the host column is there");

    // The builder reads a layout text only when it begins with '<'; anything else is a
    // layout id or a skin path (the skin's own layouts are seeds already).
    if (!layout.empty() && layout.front() == L'<') {
        CDialogBuilder builder;
        builder.Create(layout, nullptr, &wnd, &pm, host);
        LayOutAndPaint(pm);
        pm.SetDPI(dpi);
        LayOutAndPaint(pm);
    }
    wnd.DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
