// IEqualizerView: what the equaliser manager asks of the main window's curve control
// ("equalizer"), so that manager/ knows the control only through this interface.
//
// The curve control implements it and hands it out from GetInterface(kEqualizerViewInterface);
// the manager finds the control by name and asks for that interface once, when it binds
// the window's controls. Everything here runs on the user-interface thread.
#pragma once

#include "manager/profile.h"

inline constexpr const wchar_t* kEqualizerViewInterface = L"EqualizerView";

class IEqualizerView {
public:
    // The bands of the current output (count of them, 31 or 11) as they are to be shown,
    // and the band shown as selected (-1 for none). The view copies them.
    virtual void SetEqData(const EqBand* bands, int count, int currentBand) = 0;
    // The crossover handles of the current output, in Hz.
    virtual void setCurEqHpLp(int hpFreq, int lpFreq) = 0;
    // count rows of kCurvePoints frequencies (Hz) and gains (dB), row-major; the row drawn
    // as the current one; one show flag per row. The view copies them and repaints.
    virtual void SetCurves(const double* freqs, const double* gains, int count, int currentCurve,
                           const int* visible) = 0;
    // true: a band point moves in frequency and gain (parametric mode); false: in gain only.
    virtual void SetDragAllDirection(bool on) = 0;

    // What the view's notifications refer to: its bands as the user left them ("equalizer_eq",
    // the band index being the control's user data), and its handles ("equalizer_hp",
    // "equalizer_lp"). The bands stay valid until the next SetEqData.
    virtual const EqBand* GetEqData() const = 0;
    virtual int GetHpFreq() const = 0;
    virtual int GetLpFreq() const = 0;

protected:
    ~IEqualizerView() = default;
};
