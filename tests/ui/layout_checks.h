// Checks of how a window or a menu is drawn, shared by the layout tests: whether every text
// shown fits the room its control leaves it (neither cut with an ellipsis nor clipped), and
// whether a dialog's title band lies where its title is.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QFontMetricsF>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "toolkit/combo_ui.h"
#include "toolkit/duilib.h"
#include "toolkit/edit_ui.h"
#include "toolkit/menu_wnd.h"
#include "toolkit/render_engine.h"

namespace layoutcheck {

inline std::string Narrow(const std::wstring& w) { return QString::fromStdWString(w).toStdString(); }

inline std::string Describe(DuiLib::CControlUI* c) {
    const RECT& r = c->GetPos();
    const std::string name =
        c->GetName().empty() ? std::string("<") + Narrow(c->GetClass()) + ">" : Narrow(c->GetName());
    return name + " [" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "]";
}

// The width and height a text needs in font, laid out in a room of roomWidth as the
// renderer lays it out with style (wrapped when the style breaks words), never cut.
inline SIZE TextExtent(const std::wstring& text, const QFont& font, UINT style, int roomWidth) {
    RECT rc{0, 0, roomWidth, 100000};
    DuiLib::CRenderEngine::DrawText(nullptr, rc, text, 0, font, (style & ~DT_END_ELLIPSIS) | DT_CALCRECT);
    SIZE need{rc.right - rc.left, rc.bottom - rc.top};
    if ((style & DT_END_ELLIPSIS) != 0 && (style & DT_WORDBREAK) == 0 && text.find(L'\n') == std::wstring::npos) {
        // One line cut with an ellipsis: its exact advance, as the ellipsis compares it.
        need.cx = std::max<LONG>(need.cx, static_cast<LONG>(std::ceil(
                                              QFontMetricsF(font).horizontalAdvance(QString::fromStdWString(text)))));
    }
    return need;
}

// What a text in a room needs and what it has, for a failure message.
inline std::string Shortfall(const SIZE& need, const RECT& room) {
    return "needs " + std::to_string(need.cx) + " x " + std::to_string(need.cy) + ", has " +
           std::to_string(room.right - room.left) + " x " + std::to_string(room.bottom - room.top);
}

// Expects text, shown in room with font and style, to fit whole; where names the control.
inline void ExpectFits(const std::wstring& text, const RECT& room, const QFont& font, UINT style,
                       const std::string& where) {
    if (text.empty()) return;
    const SIZE need = TextExtent(text, font, style, room.right - room.left);
    EXPECT_TRUE(need.cx <= room.right - room.left && need.cy <= room.bottom - room.top)
        << "\"" << Narrow(text) << "\" does not fit " << where << ": " << Shortfall(need, room);
}

// The rectangle a label leaves its text: its own less its text padding at the window's
// scale.
inline RECT TextRoom(DuiLib::CControlUI* c, const RECT& padding) {
    const DuiLib::CDPI* dpi = c->GetManager()->GetDPIObj();
    const RECT& r = c->GetPos();
    return RECT{r.left + dpi->Scale(padding.left), r.top + dpi->Scale(padding.top), r.right - dpi->Scale(padding.right),
                r.bottom - dpi->Scale(padding.bottom)};
}

// Expects text, were the label to show it, to fit the label.
inline void ExpectLabelFits(DuiLib::CLabelUI* label, const std::wstring& text, const std::string& context) {
    DuiLib::CPaintManagerUI* pm = label->GetManager();
    ExpectFits(text, TextRoom(label, label->GetTextPadding()), pm->GetFont(label->GetFont()), label->GetTextStyle(),
               Describe(label) + " " + context);
}

// Visible controls under root, containers included (a combo's items live in its drop-down).
inline void Shown(DuiLib::CControlUI* root, std::vector<DuiLib::CControlUI*>& out) {
    if (!root || !root->IsVisible()) return;
    out.push_back(root);
    if (root->GetInterface(L"Combo")) return;
    auto* box = static_cast<DuiLib::CContainerUI*>(root->GetInterface(L"Container"));
    if (!box) return;
    for (int i = 0; i < box->GetCount(); ++i) Shown(box->GetItemAt(i), out);
}

// Every text shown under root fits its control: labels, buttons, options, edits (their text,
// or their prompt while empty), list and header cells, and every item a combo may show.
// The number of texts looked at.
inline int ExpectTextsFit(DuiLib::CControlUI* root, const std::string& context) {
    std::vector<DuiLib::CControlUI*> shown;
    Shown(root, shown);
    int checked = 0;
    for (DuiLib::CControlUI* c : shown) {
        if (auto* combo = dynamic_cast<DuiLib::CComboUI*>(c)) {
            const DuiLib::TListInfoUI* info = combo->GetListInfo();
            const RECT room = TextRoom(combo, combo->GetTextPadding());
            const QFont font = combo->GetManager()->GetFont(info->nFont);
            for (int i = 0; i < combo->GetCount(); ++i) {
                ExpectFits(combo->GetItemAt(i)->GetText(), room, font,
                           (info->uTextStyle | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX) & ~DT_WORDBREAK,
                           Describe(combo) + " " + context);
                ++checked;
            }
            continue;
        }
        auto* label = dynamic_cast<DuiLib::CLabelUI*>(c);
        if (!label) continue;
        std::wstring text = label->GetText();
        if (auto* edit = dynamic_cast<DuiLib::CEditUI*>(c); edit && text.empty()) text = edit->GetPromptText();
        if (text.empty()) continue;
        ExpectLabelFits(label, text, context);
        ++checked;
    }
    return checked;
}

// A menu row's text starts after the icon column (28 layout units), keeps the room of the
// submenu arrow (22 units) free on the right and is cut with an ellipsis when longer.
constexpr int kMenuTextLeft = 28;
constexpr int kMenuArrowRoom = 22;

// Every item the menu window shows fits its row. The number of items looked at.
inline int ExpectMenuFits(DuiLib::CMenuWnd& menu, const std::string& context) {
    DuiLib::CPopupBodyUI* body = menu.GetBody();
    DuiLib::CPaintManagerUI& pm = menu.GetPaintManager();
    const DuiLib::CDPI* dpi = pm.GetDPIObj();
    const QFont font = pm.GetFont(menu.GetMenuUI()->GetListInfo()->nFont);
    int checked = 0;
    for (DuiLib::CControlUI* c : body->Items()) {
        auto* item = static_cast<DuiLib::CMenuElementUI*>(c->GetInterface(L"MenuElement"));
        if (!item || item->IsLine()) continue;
        const RECT& r = item->GetPos();
        const RECT room{r.left + dpi->Scale(kMenuTextLeft), r.top, r.right - dpi->Scale(kMenuArrowRoom), r.bottom};
        ExpectFits(item->GetText(), room, font, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS,
                   Describe(item) + " " + context);
        ++checked;
    }
    return checked;
}

// The largest difference of two colours in one channel.
inline int ColourDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

inline std::string ColourName(QRgb c) { return QColor(c).name().toStdString(); }

// The title band of a dialog's picture, along the column x (clear of every control): one
// colour from the window's top down to the bottom of the band, other than the body's; under
// the band the body's own colour at once (nearer the body's colour at the window's bottom
// than the band's), changing smoothly down to the bottom margin, so that the band ends
// where the title ends and no band or line crosses the body. bandBottom: the band's bottom
// edge (the window's caption); title: the title label's rectangle; margin: pixels kept
// clear of the window's edges and of the band's edge.
inline void ExpectTitleBand(const QImage& image, int x, int bandBottom, const RECT& title, int margin,
                            const std::string& context) {
    ASSERT_FALSE(image.isNull()) << context;
    ASSERT_GT(bandBottom, 2 * margin) << context;
    EXPECT_GE(title.top, 0) << context << ": the title starts above the window";
    EXPECT_LE(title.bottom, bandBottom) << context << ": the title reaches under its band";
    const QRgb band = image.pixel(x, (title.top + title.bottom) / 2);
    const QRgb body = image.pixel(x, image.height() - 1 - margin);
    EXPECT_GT(ColourDistance(band, body), 4) << context << ": the title band " << ColourName(band)
                                             << " has about the body's colour " << ColourName(body);
    for (int y = margin; y < bandBottom - margin; ++y) {
        if (image.pixel(x, y) == band) continue;
        ADD_FAILURE() << context << ": at x " << x << " the title band turns " << ColourName(image.pixel(x, y))
                      << " at y " << y << " (band " << ColourName(band) << ", bottom " << bandBottom << ")";
        break;
    }
    constexpr int kSmooth = 8;  // the most a body's shading changes from one row to the next
    QRgb above = image.pixel(x, bandBottom + margin);
    for (int y = bandBottom + margin; y < image.height() - 1 - margin; ++y) {
        const QRgb here = image.pixel(x, y);
        if (ColourDistance(here, body) >= ColourDistance(here, band)) {
            ADD_FAILURE() << context << ": at x " << x << " y " << y << " under the title band the window shows "
                          << ColourName(here) << ", nearer the band's " << ColourName(band) << " than the body's "
                          << ColourName(body) << " (band bottom " << bandBottom << ")";
            break;
        }
        if (ColourDistance(here, above) > kSmooth) {
            ADD_FAILURE() << context << ": at x " << x << " y " << y << " a line crosses the body: "
                          << ColourName(above) << " to " << ColourName(here) << " (band bottom " << bandBottom << ")";
            break;
        }
        above = here;
    }
}

}  // namespace layoutcheck
