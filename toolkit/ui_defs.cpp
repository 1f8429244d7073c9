/*
 * Portable versions of the Windows rectangle helpers and of MulDiv, working only on their
 * arguments. The intersection and union treat a rectangle without width or height as empty.
 */
#include "toolkit/ui_defs.h"

#include <algorithm>
#include <cstdint>

bool PtInRect(const RECT* rc, POINT pt) {
    return rc && pt.x >= rc->left && pt.x < rc->right && pt.y >= rc->top && pt.y < rc->bottom;
}

bool IsRectEmpty(const RECT* rc) { return !rc || rc->right <= rc->left || rc->bottom <= rc->top; }

bool IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
    // Built in a local first, so dst may be the same rectangle as a or b.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *dst = RECT{0, 0, 0, 0};
        return false;
    }
    *dst = r;
    return true;
}

bool UnionRect(RECT* dst, const RECT* a, const RECT* b) {
    // An empty rectangle adds nothing, so its coordinates must not stretch the result.
    if (IsRectEmpty(a)) {
        *dst = *b;
    } else if (IsRectEmpty(b)) {
        *dst = *a;
    } else {
        *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
    }
    return !IsRectEmpty(dst);
}

void OffsetRect(RECT* rc, int dx, int dy) {
    rc->left += dx;
    rc->right += dx;
    rc->top += dy;
    rc->bottom += dy;
}

void InflateRect(RECT* rc, int dx, int dy) {
    rc->left -= dx;
    rc->right += dx;
    rc->top -= dy;
    rc->bottom += dy;
}

void SetRect(RECT* rc, int l, int t, int r, int b) { *rc = RECT{l, t, r, b}; }

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    std::int64_t num = static_cast<std::int64_t>(a) * b;
    std::int64_t den = c;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // Adding half the divisor to the magnitude rounds halves away from zero: 5 * 1 / 2 gives 3 and
    // -5 * 1 / 2 gives -3.
    std::int64_t q = (num >= 0) ? (num + den / 2) / den : -((-num + den / 2) / den);
    return static_cast<int>(q);
}
