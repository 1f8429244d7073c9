// The selectable button: clicks notify and never select; the selected look (background,
// images cut from a state image, fore image) by state; disabling keeps the selected look.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "tests/ui/small_wnd_support.h"
#include "toolkit/image_loader.h"
#include "toolkit/sbutton_ui.h"
#include "ui/circle_progress_ui.h"

using namespace DuiLib;

namespace {

constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kGreen = 0xFF00FF00u;
constexpr QRgb kBlue = 0xFF0000FFu;
constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kYellow = 0xFFFFFF00u;

// The black background shows wherever a button draws nothing, which several tests rely on. The
// 10-pixel inset leaves a border free of buttons where the pointer can rest. The two state images
// are named in two ways, by file and by res with a restype, so both forms are read.
const wchar_t* kLayout = LR"(<Window size="300,170">
  <Font id="0" name="Sans" size="28" bold="true"/>
  <VerticalLayout bkcolor="#FF000000" inset="10,10,10,10" childpadding="10">
    <HorizontalLayout height="40" childpadding="10">
      <SButton name="plain" width="80" bkcolor="#FF0000FF"/>
      <SButton name="colored" width="80" bkcolor="#FF0000FF" selectedbkcolor="#FF00FF00"/>
      <SButton name="preset" width="80" selected="true" selectedbkcolor="#FFFFFF00"/>
    </HorizontalLayout>
    <HorizontalLayout height="40" childpadding="10">
      <SButton name="three" width="80" selectedstateimage="file='test/states.png'" selectedstatecount="3"/>
      <SButton name="two" width="80" selectedstateimage="res='test/states2.png' restype='png'" selectedstatecount="2"/>
      <CircleProgress name="ring" width="40" min="0" max="10" value="5"/>
    </HorizontalLayout>
    <SButton name="texted" height="40" text="WWWW" font="0" textcolor="#FF0000FF" disabledtextcolor="#FFFFFF00"
             selectedtextcolor="#FFFF0000" selectedhottextcolor="#FF00FF00"/>
  </VerticalLayout>
</Window>)";

// An image of 30-pixel parts side by side: red, green, blue, as many as asked.
std::string StatesPng(int parts) {
    // Three colours, so parts may be 3 at most.
    const QRgb colors[] = {kRed, kGreen, kBlue};
    QImage img(30 * parts, 30, QImage::Format_ARGB32);
    QPainter p(&img);
    for (int i = 0; i < parts; ++i) p.fillRect(30 * i, 0, 30, 30, QColor::fromRgba(colors[i]));
    // The painter has to finish with the image before it is saved.
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    // The length is given because PNG data contains zero bytes, at which a plain C string would
    // end.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

class SButtonTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { tktest::EnsureApp(); }

    void SetUp() override {
        std::string three = StatesPng(3), two = StatesPng(2);
        // The images are captured by value, since the shared loader keeps this reader after SetUp
        // has returned. An unknown path is answered with false.
        CImageLoader::Shared().SetReader([three, two](const std::wstring& path, std::string& bytes) {
            if (path == L"test/states.png") {
                bytes = three;
            } else if (path == L"test/states2.png") {
                bytes = two;
            } else {
                return false;
            }
            return true;
        });
        wnd = new smallwnd::ProgramWnd(kLayout);
        HWND h = wnd->Create(nullptr, L"test", WS_POPUP | WS_VISIBLE, 0, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tktest::WidgetOf(h)));
        // Gives the controls their positions, from which the tests work out where to click and
        // which pixel to read.
        wnd->GetPaintManager().UpdateLayout();
    }

    void TearDown() override {
        if (wnd->GetHWND()) wnd->DestroyWindow();
        delete wnd;
        // The loader is shared and outlives the test, so its reader is taken out again.
        CImageLoader::Shared().SetReader({});
        QCoreApplication::processEvents();
    }

    // Null when the name is unknown or the control does not answer to the SButton interface; the
    // tests check for it before use.
    CSButtonUI* Button(const wchar_t* name) {
        CControlUI* c = wnd->Find(name);
        return c ? static_cast<CSButtonUI*>(c->GetInterface(L"SButton")) : nullptr;
    }
    // The colour at the middle of a control, as the window paints it now.
    QRgb MiddleOf(CControlUI* c) {
        // Rendered afresh on each call, so a state change shows without waiting for a paint event.
        QImage img = wnd->GetPaintManager().RenderToImage();
        QPoint m = tktest::Center(c);
        // The alpha is forced to full, so that only red, green and blue decide the comparison with
        // the opaque test colours.
        return img.pixel(m.x(), m.y()) | 0xFF000000u;
    }
    QWidget* Widget() { return tktest::WidgetOf(wnd->GetHWND()); }

    smallwnd::ProgramWnd* wnd = nullptr;
};

TEST_F(SButtonTest, TagsMakeTheProgramsControls) {
    CSButtonUI* plain = Button(L"plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->GetClass(), L"SButtonUI");
    // The control answers to the plain button's interface too, so code that looks for a Button
    // still finds it.
    EXPECT_NE(plain->GetInterface(L"Button"), nullptr);
    CControlUI* ring = wnd->Find(L"ring");
    ASSERT_NE(ring, nullptr);
    EXPECT_STREQ(ring->GetClass(), L"CircleProgress");
    EXPECT_NE(ring->GetInterface(L"Progress"), nullptr);
    EXPECT_EQ(CreateProgramControl(L"NoSuchTag"), nullptr);
    EXPECT_EQ(CreateProgramControl(nullptr), nullptr);
}

TEST_F(SButtonTest, ClicksNotifyButNeverChangeTheSelection) {
    CSButtonUI* b = Button(L"plain");
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->IsSelected());
    tktest::ClickControl(wnd->GetHWND(), b);
    EXPECT_FALSE(b->IsSelected());
    // The flag and the state bit are two views of the selection and have to agree, so both are
    // checked after each change.
    EXPECT_EQ(b->GetButtonState() & UISTATE_SELECTED, 0u);

    b->Selected(true);
    EXPECT_TRUE(b->IsSelected());
    EXPECT_NE(b->GetButtonState() & UISTATE_SELECTED, 0u);
    tktest::ClickControl(wnd->GetHWND(), b);
    EXPECT_TRUE(b->IsSelected());
    EXPECT_EQ(wnd->NotesOf(L"click"), (std::vector<std::wstring>{L"plain", L"plain"}));
    // Selected(true) above changed the selection, and even that sends no note.
    EXPECT_TRUE(wnd->NotesOf(L"selectchanged").empty());

    b->Selected(false);
    EXPECT_EQ(b->GetButtonState() & UISTATE_SELECTED, 0u);
    // The layout's "selected" attribute selects.
    EXPECT_TRUE(Button(L"preset")->IsSelected());
}

TEST_F(SButtonTest, SelectedBackgroundReplacesTheNormalOne) {
    CSButtonUI* plain = Button(L"plain");
    CSButtonUI* colored = Button(L"colored");
    ASSERT_TRUE(plain && colored);
    EXPECT_EQ(MiddleOf(plain), kBlue);
    EXPECT_EQ(MiddleOf(colored), kBlue);
    plain->Selected(true);
    colored->Selected(true);
    // Without a selected colour no background is drawn at all: the black behind shows.
    EXPECT_EQ(MiddleOf(plain), kBlack);
    EXPECT_EQ(MiddleOf(colored), kGreen);
    EXPECT_EQ(MiddleOf(Button(L"preset")), kYellow);
}

TEST_F(SButtonTest, StateImageIsCutIntoNormalHotAndPushedParts) {
    CSButtonUI* three = Button(L"three");
    CSButtonUI* two = Button(L"two");
    ASSERT_TRUE(three && two);
    // Not selected: the button's own look (no images: the black behind).
    EXPECT_EQ(MiddleOf(three), kBlack);
    three->Selected(true);
    two->Selected(true);
    EXPECT_EQ(MiddleOf(three), kRed);
    EXPECT_EQ(MiddleOf(two), kRed);
    // The image is 90 pixels wide and the count is 3, so each part is 30 wide: 0 to 30, 30 to 60,
    // 60 to 90. The source gives left, top, right and bottom, and the layout's file= comes back as
    // res= with an empty restype.
    EXPECT_EQ(three->GetSelectedImage(), L"res='test/states.png' restype='' dest='0,0,0,0' source='0,0,30,30'");
    EXPECT_EQ(three->GetSelectedHotImage(), L"res='test/states.png' restype='' dest='0,0,0,0' source='30,0,60,30'");
    EXPECT_EQ(three->GetSelectedPushedImage(), L"res='test/states.png' restype='' dest='0,0,0,0' source='60,0,90,30'");
    // 60 pixels in two parts: the pushed image starts at 30, just where the hot one does.
    EXPECT_EQ(two->GetSelectedPushedImage(), L"res='test/states2.png' restype='png' dest='0,0,0,0' source='30,0,60,30'");

    struct Case {
        CSButtonUI* button;
        QRgb hot;
        QRgb pushed;
    };
    // With two parts hot and pushed share the second half.
    for (const Case& c : {Case{three, kGreen, kBlue}, Case{two, kGreen, kGreen}}) {
        SCOPED_TRACE(QString::fromStdWString(c.button->GetName()).toStdString());
        QPoint m = tktest::Center(c.button);
        QTest::mouseMove(Widget(), m);
        // The state is asserted before the colour, so that a failure tells a missed mouse event
        // from a wrong picture.
        ASSERT_NE(c.button->GetButtonState() & UISTATE_HOT, 0u);
        EXPECT_EQ(MiddleOf(c.button), c.hot);
        QTest::mousePress(Widget(), Qt::LeftButton, Qt::NoModifier, m);
        ASSERT_NE(c.button->GetButtonState() & UISTATE_PUSHED, 0u);
        EXPECT_EQ(MiddleOf(c.button), c.pushed);
        // Pressed and released on the same button, this counts as a click, which the list of notes
        // after the loop expects once for each button.
        QTest::mouseRelease(Widget(), Qt::LeftButton, Qt::NoModifier, m);
        // The point lies in the layout's 10-pixel inset, off every button, so the hot state ends
        // and the normal part returns.
        QTest::mouseMove(Widget(), QPoint(2, 2));
        EXPECT_EQ(MiddleOf(c.button), kRed);
        EXPECT_TRUE(c.button->IsSelected());
    }
    EXPECT_EQ(wnd->NotesOf(L"click"), (std::vector<std::wstring>{L"three", L"two"}));

    // A new state image is cut afresh.
    three->SetSelectedStateImage(L"file='test/states2.png'");
    // The count has to follow the image: 60 pixels in two parts gives 30 each, while the old count
    // of 3 would give 20.
    three->SetSelectedStateCount(2);
    EXPECT_EQ(MiddleOf(three), kRed);
    EXPECT_EQ(three->GetSelectedHotImage(), L"res='test/states2.png' restype='' dest='0,0,0,0' source='30,0,60,30'");
}

TEST_F(SButtonTest, DisablingAHotSelectedButtonKeepsTheSelectedLook) {
    CSButtonUI* three = Button(L"three");
    ASSERT_NE(three, nullptr);
    three->Selected(true);
    QTest::mouseMove(Widget(), tktest::Center(three));
    ASSERT_EQ(MiddleOf(three), kGreen);
    three->SetEnabled(false);
    // The whole state is compared and not one bit, so the hot bit must be gone although the
    // pointer has not moved.
    EXPECT_EQ(three->GetButtonState(), UISTATE_SELECTED);
    EXPECT_EQ(MiddleOf(three), kRed);
    EXPECT_TRUE(three->IsSelected());

    // Not selected, disabling drops every state.
    CSButtonUI* plain = Button(L"plain");
    QTest::mouseMove(Widget(), tktest::Center(plain));
    ASSERT_NE(plain->GetButtonState() & UISTATE_HOT, 0u);
    plain->SetEnabled(false);
    EXPECT_EQ(plain->GetButtonState(), 0u);
    // A click on a disabled button sends nothing.
    tktest::ClickControl(wnd->GetHWND(), plain);
    EXPECT_TRUE(wnd->NotesOf(L"click").empty());
}

// Which of the test colours the text of a control is drawn in: the pixels of the control
// that are close to each.
struct TextInk {
    int red = 0, green = 0, blue = 0, yellow = 0;
};
TextInk InkOf(const QImage& img, const RECT& rc) {
    TextInk ink;
    // The right and bottom edges of the rectangle lie outside it, as usual for a RECT.
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x) {
            QRgb p = img.pixel(x, y);
            // The limit of 200 leaves out the glyphs' soft edges, which blend into the black. A
            // pixel counts for one colour at most: 255, 255, 0 is yellow and neither red nor
            // green.
            bool r = qRed(p) > 200, g = qGreen(p) > 200, b = qBlue(p) > 200;
            ink.red += r && !g && !b;
            ink.green += g && !r && !b;
            ink.blue += b && !r && !g;
            ink.yellow += r && g && !b;
        }
    return ink;
}

TEST_F(SButtonTest, SelectedTextColoursByState) {
    CSButtonUI* b = Button(L"texted");
    ASSERT_NE(b, nullptr);
    // Each call renders the window again, so the results below belong to the state at that moment.
    auto ink = [&] { return InkOf(wnd->GetPaintManager().RenderToImage(), b->GetPos()); };
    TextInk normal = ink();
    // More than 20 pixels is enough to prove the colour without depending on the exact shape of
    // the glyphs.
    EXPECT_GT(normal.blue, 20);
    EXPECT_EQ(normal.red, 0);

    b->Selected(true);
    TextInk selected = ink();
    EXPECT_GT(selected.red, 20);
    EXPECT_EQ(selected.blue, 0);

    QTest::mouseMove(Widget(), tktest::Center(b));
    TextInk hot = ink();
    EXPECT_GT(hot.green, 20);
    EXPECT_EQ(hot.red, 0);

    // The pointer is still on the button and it is still selected, so this shows the disabled
    // colour winning over both selected ones.
    b->SetEnabled(false);
    TextInk disabled = ink();
    EXPECT_GT(disabled.yellow, 20);
    EXPECT_EQ(disabled.green + disabled.red, 0);
}

TEST_F(SButtonTest, AttributesRejectBadValues) {
    CSButtonUI* b = Button(L"plain");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->SetAttribute(L"SelectedTextColor", L"#FF112233"));
    std::wstring v;
    ASSERT_TRUE(b->GetAttribute(L"selectedtextcolor", v));
    EXPECT_EQ(v, L"#FF112233");
    // A colour name is not accepted, and the refusal leaves the earlier value in place, as the
    // next read shows.
    EXPECT_FALSE(b->SetAttribute(L"selectedtextcolor", L"blue"));
    ASSERT_TRUE(b->GetAttribute(L"selectedtextcolor", v));
    EXPECT_EQ(v, L"#FF112233");
    EXPECT_FALSE(b->SetAttribute(L"selectedfont", L"x"));
    EXPECT_FALSE(b->SetAttribute(L"selected", L"maybe"));
    EXPECT_FALSE(b->IsSelected());
    EXPECT_TRUE(b->SetAttribute(L"hottextcolor", L"#FF445566"));
    // The eight digits are read as alpha, red, green and blue, in that order.
    EXPECT_EQ(b->GetHotTextColor(), 0xFF445566u);
}

}  // namespace
