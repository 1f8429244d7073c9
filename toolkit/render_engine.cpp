/*
 * Draws the toolkit's colours, lines, text, curves and skin images through the QPainter passed as
 * hDC, and keeps no drawing state of its own. An image string is parsed into a TImageDrawInfo, its
 * rectangles are scaled and placed within the control, and the picture is then painted whole or as
 * nine pieces. Rectangles exclude their right and bottom edges. Methods that change the painter's
 * pen, clip or hints save and restore it, so callers get it back as it was. Measuring text needs
 * no painter.
 */
#include "toolkit/render_engine.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <vector>

#include "toolkit/image_loader.h"

namespace DuiLib {

namespace {

// Colours carry alpha in the top byte, and this keeps it.
QColor Argb(DWORD color) { return QColor::fromRgba(color); }
// Drops the alpha and draws solid, so a text colour of 0x00FF0000 is visible red, not transparent.
QColor Opaque(DWORD color) { return QColor::fromRgb(color & 0x00FFFFFFu); }

// Built from width and height because a QRect made from two corner points would include the right
// and bottom edges.
QRect ToQRect(const RECT& rc) { return QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top); }

QPen MakePen(DWORD color, double width, int style) {
    QPen pen(Argb(color));
    pen.setWidthF(width > 0 ? width : 1.0);
    // Dash lengths are counted in pen widths: at width 2, a dash is 6 pixels with a gap of 2. Flat
    // caps keep those gaps open; square caps would add half a width at both ends and close them.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    if (style == PS_DASH) {
        pen.setDashPattern({3.0, 1.0});
    } else if (style == PS_DOT) {
        pen.setDashPattern({1.0, 1.0});
    }
    return pen;
}

// Rounds halves away from zero, so a value and its negative scale alike: 5 at 150 percent gives 8,
// and -5 gives -8.
int ScaleValue(int v, int scalePercent) {
    long long p = static_cast<long long>(v) * scalePercent;
    return static_cast<int>(p >= 0 ? (p + 50) / 100 : -((-p + 50) / 100));
}

// Each edge is scaled by itself, not the width, so two rectangles that share an edge still meet
// after rounding.
RECT ScaleRect(const RECT& rc, int scalePercent) {
    return RECT{ScaleValue(rc.left, scalePercent), ScaleValue(rc.top, scalePercent), ScaleValue(rc.right, scalePercent),
                ScaleValue(rc.bottom, scalePercent)};
}

// Strips the '&' prefixes the way DrawText shows them: "&&" is '&', "&x" is x
// (underlined: its index goes to underline, -1 when none).
std::wstring StripPrefixes(const std::wstring& text, int& underline) {
    std::wstring out;
    underline = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "A&&B &File" becomes "A&B File" with underline 4, the place of F in the result. Just the
        // first prefixed character is recorded, and a lone '&' at the very end is dropped.
        if (text[i] == L'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != L'&' && underline < 0) underline = static_cast<int>(out.size());
        } else if (text[i] == L'&') {
            continue;
        }
        out += text[i];
    }
    return out;
}

// Lays text out in lines of at most width pixels (wrapping at words when wrap is set,
// at line feeds always). Returns the lines' texts in order.
std::vector<QString> BreakLines(const QString& text, const QFont& font, int width, bool wrap) {
    std::vector<QString> lines;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString& para : paragraphs) {
        // An empty paragraph is kept as an empty line, so blank lines in the text still take up
        // height.
        if (!wrap || para.isEmpty()) {
            lines.push_back(para);
            continue;
        }
        QTextLayout layout(para, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            // A width of at least 1 lets the layout go on even when the rectangle has none.
            line.setLineWidth(std::max(1, width));
            // Blanks left at a wrap point are cut off, as they would count in the line's width and
            // shift centred or right-aligned text. A piece made of blanks alone keeps one.
            QString piece = para.mid(line.textStart(), line.textLength());
            while (piece.size() > 1 && piece.back().isSpace()) piece.chop(1);
            lines.push_back(piece);
        }
        layout.endLayout();
    }
    return lines;
}

// Reads one number at pos and moves pos past it and the blanks around it. From " -12 ,5" it gives
// -12 and stops at the comma. On failure out is left alone, but pos may have moved.
bool ParseInt(const std::wstring& s, std::size_t& pos, int& out) {
    while (pos < s.size() && s[pos] == L' ') ++pos;
    bool neg = false;
    if (pos < s.size() && (s[pos] == L'-' || s[pos] == L'+')) neg = s[pos++] == L'-';
    if (pos >= s.size() || !std::iswdigit(s[pos])) return false;
    long long v = 0;
    while (pos < s.size() && std::iswdigit(s[pos])) {
        v = v * 10 + (s[pos++] - L'0');
        // Stopping above a million keeps long digit strings from overflowing.
        if (v > 1000000) return false;
    }
    out = static_cast<int>(neg ? -v : v);
    while (pos < s.size() && s[pos] == L' ') ++pos;
    return true;
}

// Needs exactly four numbers with commas between them and nothing after; rc is written only when
// the whole text fits that form.
bool ParseRect(const std::wstring& s, RECT& rc) {
    int v[4];
    std::size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        if (!ParseInt(s, pos, v[i])) return false;
        if (i < 3) {
            if (pos >= s.size() || s[pos] != L',') return false;
            ++pos;
        }
    }
    if (pos != s.size()) return false;
    rc = RECT{v[0], v[1], v[2], v[3]};
    return true;
}

bool ParseBool(const std::wstring& s, bool& out) {
    if (s == L"true") {
        out = true;
    } else if (s == L"false") {
        out = false;
    } else {
        return false;
    }
    return true;
}

// Takes up to eight hex digits, with '#' or "0x" in front if wanted. Digits fill from the right
// and short forms aren't widened: "#FF8000" gives 0x00FF8000, with alpha 0.
bool ParseColor(std::wstring s, DWORD& out) {
    if (!s.empty() && s[0] == L'#') s.erase(0, 1);
    if (s.size() > 2 && s[0] == L'0' && (s[1] == L'x' || s[1] == L'X')) s.erase(0, 2);
    if (s.empty() || s.size() > 8) return false;
    DWORD v = 0;
    for (wchar_t c : s) {
        if (!std::iswxdigit(c)) return false;
        v = v * 16 + static_cast<DWORD>(std::iswdigit(c) ? c - L'0' : (std::towlower(c) - L'a' + 10));
    }
    out = v;
    return true;
}

// Writes only the attributes it finds, so a second call on the same info overrides the first one's
// values. A failure can leave info half changed, so the caller passes a copy. Text that is empty
// or blank succeeds and changes nothing.
bool ApplyAttributes(const std::wstring& text, TImageDrawInfo& info) {
    if (text.find(L'=') == std::wstring::npos) {
        // A bare file name (blanks around it ignored).
        std::size_t b = text.find_first_not_of(L' ');
        if (b == std::wstring::npos) return true;
        std::size_t e = text.find_last_not_of(L' ');
        info.file = text.substr(b, e - b + 1);
        return true;
    }
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && std::iswspace(text[pos])) ++pos;
        if (pos >= text.size()) break;
        std::size_t eq = text.find(L'=', pos);
        if (eq == std::wstring::npos) return false;
        std::wstring key = text.substr(pos, eq - pos);
        while (!key.empty() && key.back() == L' ') key.pop_back();
        pos = eq + 1;
        while (pos < text.size() && text[pos] == L' ') ++pos;
        // A value must be quoted, and the closing quote must match the opening one, so a value in
        // double quotes may contain a single quote.
        if (pos >= text.size() || (text[pos] != L'\'' && text[pos] != L'"')) return false;
        wchar_t quote = text[pos++];
        std::size_t end = text.find(quote, pos);
        if (end == std::wstring::npos) return false;
        std::wstring value = text.substr(pos, end - pos);
        pos = end + 1;
        // Both keys name the picture, and the later one wins.
        if (key == L"file" || key == L"res") {
            info.file = value;
        } else if (key == L"restype") {
            info.resType = value;
        } else if (key == L"dest") {
            // "0,0,0,0" is the form written for "no destination": the whole control.
            if (!ParseRect(value, info.dest)) return false;
            // An all-zero rectangle also clears a destination set by an earlier call.
            info.hasDest = !(info.dest == RECT{0, 0, 0, 0});
        } else if (key == L"source") {
            if (!ParseRect(value, info.source)) return false;
            info.hasSource = !(info.source == RECT{0, 0, 0, 0});
        } else if (key == L"corner") {
            if (!ParseRect(value, info.corner)) return false;
        } else if (key == L"hole") {
            if (!ParseBool(value, info.hole)) return false;
        } else if (key == L"xtiled") {
            if (!ParseBool(value, info.xtiled)) return false;
        } else if (key == L"ytiled") {
            if (!ParseBool(value, info.ytiled)) return false;
        } else if (key == L"fade") {
            std::size_t p = 0;
            int f = 0;
            // The whole value must be a number from 0 to 255; anything else makes the image string
            // fail.
            if (!ParseInt(value, p, f) || p != value.size() || f < 0 || f > 255) return false;
            info.fade = f;
        } else if (key == L"mask") {
            if (!ParseColor(value, info.mask)) return false;
        }
        // Other keys (res, restype, ...) name nothing this toolkit uses.
    }
    return true;
}

void DrawPiece(QPainter* p, const QImage& image, const QRect& dst, const QRect& src, bool xtiled, bool ytiled) {
    // Empty pieces are normal here: a nine-part image with no left corner yields a column of width
    // 0. The test also keeps the tile steps above zero, so the loops below end.
    if (dst.width() <= 0 || dst.height() <= 0 || src.width() <= 0 || src.height() <= 0) return;
    if (!xtiled && !ytiled) {
        p->drawImage(dst, image, src);
        return;
    }
    // An axis that isn't tiled gets one step as long as the target and is stretched. A 10 by 20
    // source tiled across a 25 by 40 target gives three copies of 10 by 40 at 0, 10 and 20, the
    // last cut to 5 by the clip.
    const int stepX = xtiled ? src.width() : dst.width();
    const int stepY = ytiled ? src.height() : dst.height();
    p->save();
    p->setClipRect(dst, Qt::IntersectClip);
    for (int y = dst.top(); y < dst.top() + dst.height(); y += stepY) {
        for (int x = dst.left(); x < dst.left() + dst.width(); x += stepX) {
            p->drawImage(QRect(x, y, stepX, stepY), image, src);
        }
    }
    p->restore();
}

}  // namespace

void CRenderEngine::DrawColor(HDC hDC, const RECT& rc, DWORD color) {
    // A colour with alpha 0 paints nothing, so it serves as "no colour".
    if (!hDC || (color >> 24) == 0 || rc.right <= rc.left || rc.bottom <= rc.top) return;
    hDC->fillRect(ToQRect(rc), Argb(color));
}

void CRenderEngine::DrawLine(HDC hDC, const RECT& rc, int size, DWORD color, int style) {
    if (!hDC) return;
    hDC->save();
    hDC->setRenderHint(QPainter::Antialiasing, false);
    hDC->setPen(MakePen(color, std::max(1, size), style));
    // The rectangle serves as two end points, so it may be flat or run backwards, and no check for
    // an empty one is made.
    hDC->drawLine(rc.left, rc.top, rc.right, rc.bottom);
    hDC->restore();
}

void CRenderEngine::DrawRect(HDC hDC, const RECT& rc, int size, DWORD color, int style) {
    if (!hDC || rc.right <= rc.left || rc.bottom <= rc.top) return;
    // Limits the thickness to half of each side, rounded up. A 10 by 6 rectangle with size 4 gets
    // min(4, 5, 3) = 3, and the strips fill it.
    const int s = std::min({std::max(1, size), (rc.right - rc.left + 1) / 2, (rc.bottom - rc.top + 1) / 2});
    if (style != PS_DASH && style != PS_DOT) {
        // Four strips inside the rectangle.
        const int w = rc.right - rc.left;
        const int h = rc.bottom - rc.top;
        QColor c = Argb(color);
        hDC->fillRect(QRect(rc.left, rc.top, w, s), c);
        hDC->fillRect(QRect(rc.left, rc.bottom - s, w, s), c);
        // The side strips start below the top strip and end above the bottom one, so a translucent
        // colour isn't laid twice on the corners.
        hDC->fillRect(QRect(rc.left, rc.top + s, s, h - 2 * s), c);
        hDC->fillRect(QRect(rc.right - s, rc.top + s, s, h - 2 * s), c);
        return;
    }
    hDC->save();
    hDC->setRenderHint(QPainter::Antialiasing, false);
    hDC->setPen(MakePen(color, s, style));
    hDC->setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the path moves in by half the thickness. With size 2 on 0
    // to 20 it runs from 1 to 19, and the stroke stays within the rectangle.
    const double half = s / 2.0;
    hDC->drawRect(QRectF(rc.left + half, rc.top + half, rc.right - rc.left - s, rc.bottom - rc.top - s));
    hDC->restore();
}

// Follows the DT_ flags in a fixed order: clean the text, break it into lines, shorten them,
// measure, and then either return the size or draw. Measuring therefore sees the same wrapped and
// shortened lines as an ellipsis drawing does.
void CRenderEngine::DrawText(HDC hDC, RECT& rc, const std::wstring& text, DWORD color, const QFont& font, UINT style) {
    const bool single = (style & DT_SINGLELINE) != 0;
    const bool wrap = !single && (style & DT_WORDBREAK) != 0;
    const bool ellipsis = (style & DT_END_ELLIPSIS) != 0;
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;

    std::wstring shown = text;
    int underline = -1;
    if (!(style & DT_NOPREFIX)) shown = StripPrefixes(shown, underline);
    // Removing carriage returns turns a CR LF pair into a single line break.
    shown.erase(std::remove(shown.begin(), shown.end(), L'\r'), shown.end());
    // With line feeds turned into blanks, BreakLines returns exactly one line for single-line
    // text.
    if (single) std::replace(shown.begin(), shown.end(), L'\n', L' ');

    QFontMetrics fm(font);
    QString qtext = QString::fromStdWString(shown);
    std::vector<QString> lines = BreakLines(qtext, font, width, wrap);
    if (ellipsis && width > 0) {
        // Keep the lines that fit; the last shown line ends in an ellipsis when text is cut.
        std::size_t fit = lines.size();
        if (!single && height > 0) {
            // A height of 50 with a line spacing of 20 leaves room for 2 lines. At least one is
            // kept however low the rectangle is, and a height of 0 sets no limit.
            fit = std::max<std::size_t>(1, static_cast<std::size_t>(height / std::max(1, fm.lineSpacing())));
            fit = std::min(fit, lines.size());
        }
        for (std::size_t i = 0; i < fit; ++i) {
            QString line = lines[i];
            if (i + 1 == fit && fit < lines.size()) {
                QStringList rest;
                // Joining the leftover lines lets the last visible line fill its width before the
                // ellipsis, instead of ending at its old wrap point.
                for (std::size_t j = i; j < lines.size(); ++j) rest << lines[j];
                line = rest.join(QLatin1Char(' ')) + QChar(0x2026);
                // Force the elision when the joined rest happens to fit.
                if (fm.horizontalAdvance(line) <= width) {
                    lines[i] = line;
                    continue;
                }
            }
            lines[i] = fm.elidedText(line, Qt::ElideRight, width);
        }
        lines.resize(fit);
    }

    // Skipped when measuring, so DT_CALCRECT reports the height of the full text. When drawing,
    // the first line stays even if it is higher than the rectangle.
    if ((style & DT_EDITCONTROL) && !single && !(style & DT_CALCRECT) && height > 0) {
        // As an edit control shows it: no partly visible last line.
        const std::size_t whole = std::max<std::size_t>(1, static_cast<std::size_t>(height / std::max(1, fm.lineSpacing())));
        if (lines.size() > whole) lines.resize(whole);
    }

    int textWidth = 0;
    for (const QString& l : lines) textWidth = std::max(textWidth, fm.horizontalAdvance(l));
    const int lineHeight = fm.height();
    // The last line needs no gap below it: three lines of height 16 and spacing 18 take 16 + 2 *
    // 18 = 52 pixels.
    const int textHeight = lines.empty() ? 0 : lineHeight + static_cast<int>(lines.size() - 1) * fm.lineSpacing();

    // Changes just the right and bottom edges; the width passed in has already served for
    // wrapping. This comes before the test of hDC, so a caller can measure with none. Empty text
    // gives an empty rectangle.
    if (style & DT_CALCRECT) {
        rc.right = rc.left + (qtext.isEmpty() ? 0 : textWidth);
        rc.bottom = rc.top + (qtext.isEmpty() ? 0 : textHeight);
        return;
    }
    if (!hDC || qtext.isEmpty()) return;

    int y = rc.top;
    if (style & DT_VCENTER) {
        // Centres several lines as a block too. Text higher than the rectangle starts above it and
        // is cut equally at both ends by the clip.
        y = rc.top + (height - textHeight) / 2;
    } else if (style & DT_BOTTOM) {
        y = rc.bottom - textHeight;
    }

    hDC->save();
    // Intersecting keeps the clip the caller had set, so text can't spill past a parent's edge.
    hDC->setClipRect(ToQRect(rc), Qt::IntersectClip);
    hDC->setFont(font);
    hDC->setPen(Opaque(color));
    const int charIndex = 0;
    for (const QString& l : lines) {
        const int lw = fm.horizontalAdvance(l);
        int x = rc.left;
        if (style & DT_CENTER) {
            x = rc.left + (width - lw) / 2;
        } else if (style & DT_RIGHT) {
            x = rc.right - lw;
        }
        // QPainter places text by its baseline, hence the ascent added to the line's top.
        hDC->drawText(QPoint(x, y + fm.ascent()), l);
        // The underline position counts from the start of the whole text, so it is used only when
        // there is one line. A value of -1 fails the test.
        if (lines.size() == 1 && underline >= charIndex && underline < charIndex + l.size()) {
            const int ux = x + fm.horizontalAdvance(l.left(underline - charIndex));
            const int uw = fm.horizontalAdvance(l.at(underline - charIndex));
            const int uy = y + fm.ascent() + fm.underlinePos();
            hDC->fillRect(QRect(ux, uy, std::max(1, uw), std::max(1, fm.lineWidth())), Opaque(color));
        }
        y += fm.lineSpacing();
    }
    hDC->restore();
}

// The changes in modify are applied after image and win over it. Work is done on a copy, so info
// keeps its old content when either string is malformed or no file is named.
bool CRenderEngine::ParseImageString(const std::wstring& image, const std::wstring& modify, TImageDrawInfo& info) {
    TImageDrawInfo parsed;
    if (!ApplyAttributes(image, parsed) || !ApplyAttributes(modify, parsed) || parsed.file.empty()) return false;
    info = parsed;
    return true;
}

bool CRenderEngine::DrawImageString(HDC hDC, const RECT& rcItem, const RECT& rcPaint, const std::wstring& image,
                                    const std::wstring& modify, int scalePercent, CImageLoader* loader) {
    if (!hDC) return false;
    TImageDrawInfo info;
    if (!ParseImageString(image, modify, info)) return false;
    if (scalePercent <= 0) scalePercent = 100;
    CImageLoader& l = loader ? *loader : CImageLoader::Shared();
    // Fetched for the given scale, which is why the source rectangle and the corners below are
    // scaled before they are applied to it.
    const QImage* img = l.GetImage(info.file, scalePercent, info.mask);
    if (!img) return false;

    RECT dest = rcItem;
    if (info.hasDest) {
        // The destination is relative to the control. At 150 percent, a left of 10 and a right of
        // 60 in a control starting at 100 give 115 to 190.
        RECT d = ScaleRect(info.dest, scalePercent);
        dest = RECT{rcItem.left + d.left, rcItem.top + d.top, rcItem.left + d.right, rcItem.top + d.bottom};
        // Cutting the right or bottom edge makes the target smaller but leaves the source as it
        // is, so the picture is squeezed, not cropped.
        dest.right = std::min(dest.right, rcItem.right);
        dest.bottom = std::min(dest.bottom, rcItem.bottom);
    }
    if (dest.right <= dest.left || dest.bottom <= dest.top) return false;

    RECT source{0, 0, img->width(), img->height()};
    if (info.hasSource) {
        source = ScaleRect(info.source, scalePercent);
        // The left and top are limited first, then serve as the lower limits for the right and
        // bottom, so the result can't turn inside out. For an image 64 wide, 50 to 80 becomes 50
        // to 64.
        source.left = std::clamp(source.left, 0, img->width());
        source.top = std::clamp(source.top, 0, img->height());
        source.right = std::clamp(source.right, source.left, img->width());
        source.bottom = std::clamp(source.bottom, source.top, img->height());
    }
    DrawImage(hDC, *img, dest, rcPaint, source, ScaleRect(info.corner, scalePercent), info.fade, info.hole,
              info.xtiled, info.ytiled);
    return true;
}

void CRenderEngine::DrawImage(HDC hDC, const QImage& image, const RECT& dest, const RECT& rcPaint, const RECT& source,
                              const RECT& corner, int fade, bool hole, bool xtiled, bool ytiled) {
    if (!hDC || image.isNull() || fade <= 0) return;
    // Nothing outside both the repaint area and the target is touched, and the work ends here if
    // they don't meet.
    QRect clip = ToQRect(rcPaint).intersected(ToQRect(dest));
    if (clip.isEmpty()) return;
    hDC->save();
    hDC->setClipRect(clip, Qt::IntersectClip);
    hDC->setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Multiplies the opacity already set, so a fade of 128 on a painter at one half gives about a
    // quarter.
    if (fade < 255) hDC->setOpacity(hDC->opacity() * fade / 255.0);

    const int cl = std::max(0, corner.left), ct = std::max(0, corner.top);
    const int cr = std::max(0, corner.right), cb = std::max(0, corner.bottom);
    // These are the cut positions of a three by three grid. Corners keep their size in source and
    // target: a target from 0 to 100 with corners 8 and 6 is cut at 0, 8, 94 and 100. If the
    // target is narrower than its corners, the middle comes out negative and DrawPiece skips it.
    const int sx[4] = {source.left, source.left + cl, source.right - cr, source.right};
    const int sy[4] = {source.top, source.top + ct, source.bottom - cb, source.bottom};
    const int dx[4] = {dest.left, dest.left + cl, dest.right - cr, dest.right};
    const int dy[4] = {dest.top, dest.top + ct, dest.bottom - cb, dest.bottom};
    if (cl + cr + ct + cb == 0) {
        DrawPiece(hDC, image, ToQRect(dest), ToQRect(source), xtiled, ytiled);
    } else {
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                const bool centre = row == 1 && col == 1;
                if (centre && hole) continue;
                // A QRect made from two points includes both, so 1 is taken off the right and
                // bottom to keep neighbouring pieces from overlapping.
                QRect d(QPoint(dx[col], dy[row]), QPoint(dx[col + 1] - 1, dy[row + 1] - 1));
                QRect s(QPoint(sx[col], sy[row]), QPoint(sx[col + 1] - 1, sy[row + 1] - 1));
                // Tiling applies to the centre alone; the edge strips are stretched.
                DrawPiece(hDC, image, d, s, centre && xtiled, centre && ytiled);
            }
        }
    }
    hDC->restore();
}

void CRenderEngine::DrawBeziers(HDC hDC, const POINT* points, int count, DWORD color, float width, int dashStyle) {
    if (!hDC || !points || count < 4) return;
    // One start point, then three points per segment: 7 points make two segments, and an eighth
    // would be ignored.
    const int segments = (count - 1) / 3;
    QPainterPath path(QPointF(points[0].x, points[0].y));
    for (int s = 0; s < segments; ++s) {
        const POINT* p = points + 1 + 3 * s;
        path.cubicTo(QPointF(p[0].x, p[0].y), QPointF(p[1].x, p[1].y), QPointF(p[2].x, p[2].y));
    }
    hDC->save();
    hDC->setRenderHint(QPainter::Antialiasing, true);
    hDC->setPen(MakePen(color, width, dashStyle));
    // A path is filled with the current brush, so without this the curve's inside would be painted
    // too.
    hDC->setBrush(Qt::NoBrush);
    hDC->drawPath(path);
    hDC->restore();
}

// Writes 3 * (count - 1) + 1 points as x, y pairs and returns their number, so outXY must hold
// twice that many doubles. The curve passes through every given point; a tension of 0 makes
// straight lines.
int CRenderEngine::CardinalToBezier(const POINT* points, int count, float tension, double* outXY) {
    if (!points || count < 2 || !outXY) return 0;
    const double k = tension / 3.0;
    int n = 0;
    auto put = [&](double x, double y) {
        outXY[2 * n] = x;
        outXY[2 * n + 1] = y;
        ++n;
    };
    put(points[0].x, points[0].y);
    for (int i = 0; i + 1 < count; ++i) {
        const POINT& a = points[i];
        const POINT& b = points[i + 1];
        // The first and last points have no outer neighbour and stand in for it. With (0,0),
        // (30,30), (60,0) and tension 0.5, k is 1/6 and the first segment's control points are
        // (5,5) and (20,30).
        const POINT& prev = i > 0 ? points[i - 1] : a;
        const POINT& next = i + 2 < count ? points[i + 2] : b;
        put(a.x + k * (b.x - prev.x), a.y + k * (b.y - prev.y));
        put(b.x - k * (next.x - a.x), b.y - k * (next.y - a.y));
        put(b.x, b.y);
    }
    return n;
}

void CRenderEngine::DrawCurve(HDC hDC, const POINT* points, int count, DWORD color, float width, float tension,
                              int dashStyle) {
    if (!hDC || !points || count < 2) return;
    // Three points give 7 curve points, so 14 doubles.
    std::vector<double> xy(static_cast<std::size_t>(3 * (count - 1) + 1) * 2);
    const int n = CardinalToBezier(points, count, tension, xy.data());
    QPainterPath path(QPointF(xy[0], xy[1]));
    // Index 0 is the start point; each round takes two control points and an end point.
    for (int i = 1; i + 2 < n; i += 3) {
        path.cubicTo(QPointF(xy[2 * i], xy[2 * i + 1]), QPointF(xy[2 * i + 2], xy[2 * i + 3]),
                     QPointF(xy[2 * i + 4], xy[2 * i + 5]));
    }
    hDC->save();
    hDC->setRenderHint(QPainter::Antialiasing, true);
    hDC->setPen(MakePen(color, width, dashStyle));
    hDC->setBrush(Qt::NoBrush);
    hDC->drawPath(path);
    hDC->restore();
}

void CRenderEngine::FillPie(HDC hDC, int x, int y, int w, int h, float startAngle, float sweepAngle, DWORD color,
                            bool antialias) {
    if (!hDC || w <= 0 || h <= 0 || sweepAngle == 0.0f) return;
    hDC->save();
    hDC->setRenderHint(QPainter::Antialiasing, antialias);
    hDC->setPen(Qt::NoPen);
    hDC->setBrush(Argb(color));
    // Qt counts angles anticlockwise in sixteenths of a degree.
    const int start = static_cast<int>(std::lround(-startAngle * 16.0));
    // Both signs are turned because angles here run clockwise: a start of 90 and a sweep of 45
    // become -1440 and -720. A sweep beyond a full turn is cut to one.
    const int span = static_cast<int>(std::lround(-std::clamp(sweepAngle, -360.0f, 360.0f) * 16.0));
    hDC->drawPie(QRectF(x, y, w, h), start, span);
    hDC->restore();
}

void CRenderEngine::FillEllipse(HDC hDC, int x, int y, int w, int h, DWORD color, bool antialias) {
    if (!hDC || w <= 0 || h <= 0) return;
    hDC->save();
    hDC->setRenderHint(QPainter::Antialiasing, antialias);
    hDC->setPen(Qt::NoPen);
    hDC->setBrush(Argb(color));
    // No pen is set, so the shape covers just the given box, without an outline around it.
    hDC->drawEllipse(QRectF(x, y, w, h));
    hDC->restore();
}

void CRenderEngine::DrawPolyline(HDC hDC, const POINT* points, int count, DWORD color, float width, int dashStyle) {
    if (!hDC || !points || count < 2) return;
    std::vector<QPointF> pts;
    pts.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) pts.emplace_back(points[i].x, points[i].y);
    hDC->save();
    hDC->setRenderHint(QPainter::Antialiasing, true);
    hDC->setPen(MakePen(color, width, dashStyle));
    // The line stays open and isn't filled, so no brush has to be cleared first.
    hDC->drawPolyline(pts.data(), count);
    hDC->restore();
}

}  // namespace DuiLib
