// CCircleProgressUI (layout tag "CircleProgress"): a progress control drawn as a ring.
// The background colour fills a disc inscribed in the control; the fore colour fills a
// pie of that disc from straight down, clockwise, over the part of the range the value
// has reached; a white disc 10 pixels inside leaves only the ring. Value, range and
// colours are the progress control's attributes.
#pragma once

#include "toolkit/progress_ui.h"

class CCircleProgressUI : public DuiLib::CProgressUI {
public:
    CCircleProgressUI() = default;
    ~CCircleProgressUI() override = default;

    LPCTSTR GetClass() const override { return L"CircleProgress"; }
    void PaintBkColor(HDC hDC) override;
    void PaintForeColor(HDC hDC) override;
    void PaintForeImage(HDC hDC) override;

    // The pie's sweep in whole degrees, 0 to 360: the value's share of the range, cut
    // towards zero. An empty range (maximum not above minimum) gives 0, a value outside
    // the range the nearer end.
    static int SweepDegrees(int value, int min, int max);
};
