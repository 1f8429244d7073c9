// Bounds on the waits of the user-interface and end-to-end tests, in wall-clock time.
//
// A wait that never ends would otherwise hold its test until ctest kills it, saying
// nothing of what it waited for. Every wait of the fixtures (WaitUntil, the user scripts'
// Play, the modal drivers) runs under a Watchdog: when its deadline passes, in real time
// whatever clock the program runs on, the test fails at the place of the wait, naming the
// step waited on, the windows open (class and title) and what the fixtures report (the
// last frames the virtual processor received), and the windows opened since the wait
// began are closed, so that the modal loops they hold end and the test goes on to its end.
//
// A ModalGuard follows the modal loops a script's steps run in: a modal window that the
// script has no step for fails the test at once, instead of holding the loop until the
// deadline.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/duilib.h"

namespace deadline {

using Limit = std::chrono::milliseconds;

// How long one wait may take in wall-clock time. Far above what any wait needs on a loaded
// machine under the sanitizers; well below ctest's limit of a test, so that the test's own
// report of the wait comes first.
inline constexpr Limit kLimit{60000};

namespace detail {
inline Limit& CurrentLimit() {
    static Limit limit = kLimit;
    return limit;
}
}  // namespace detail

// The limit a wait gets unless it is given its own.
inline Limit CurrentLimit() { return detail::CurrentLimit(); }

// Sets the limit of the waits begun in its lifetime (the tests of the fixtures themselves
// wait on what never comes, with a short one).
class ScopedLimit {
public:
    explicit ScopedLimit(Limit limit) : mPrevious(detail::CurrentLimit()) { detail::CurrentLimit() = limit; }
    ~ScopedLimit() { detail::CurrentLimit() = mPrevious; }
    ScopedLimit(const ScopedLimit&) = delete;
    ScopedLimit& operator=(const ScopedLimit&) = delete;

private:
    Limit mPrevious;
};

// What a fixture adds to the report of a failed wait, for the fixture's lifetime.
class ScopedReport {
public:
    explicit ScopedReport(std::function<std::string()> report) : mReport(std::move(report)) { All().push_back(this); }
    ~ScopedReport() { All().erase(std::remove(All().begin(), All().end(), this), All().end()); }
    ScopedReport(const ScopedReport&) = delete;
    ScopedReport& operator=(const ScopedReport&) = delete;

    static std::string Collect() {
        std::string out;
        for (const ScopedReport* r : All())
            if (r->mReport) out += r->mReport() + "\n";
        return out;
    }

private:
    static std::vector<ScopedReport*>& All() {
        static std::vector<ScopedReport*> all;
        return all;
    }
    std::function<std::string()> mReport;
};

inline std::string Narrow(const std::wstring& w) { return QString::fromStdWString(w).toStdString(); }

// A window as the reports name it: its class, its title in quotes (the text of its
// "MessageTitle" where its layout shows one, as the program's dialogs do) and the text of
// its "MessageText" in brackets where it has one.
inline std::string Describe(HWND h) {
    DuiLib::CWindowWnd* w = DuiLib::CWindowWnd::FromHandle(h);
    if (!w) return "(a window gone)";
    std::wstring title = w->GetTitle();
    std::string text;
    if (auto* impl = dynamic_cast<DuiLib::WindowImplBase*>(w)) {
        DuiLib::CPaintManagerUI& pm = impl->GetPaintManager();
        if (DuiLib::CControlUI* label = pm.FindControl(L"MessageTitle"); label && !label->GetRawText().empty())
            title = label->GetRawText();
        if (DuiLib::CControlUI* label = pm.FindControl(L"MessageText")) text = " [" + Narrow(label->GetRawText()) + "]";
    }
    return Narrow(w->GetClassName()) + " \"" + Narrow(title) + "\"" + text;
}

// The live windows, oldest first.
inline std::string OpenWindows() {
    if (!QCoreApplication::instance() || !DuiLib::IsUiThread()) return "windows open: (not on the user-interface thread)";
    std::string out;
    for (HWND h : DuiLib::detail::AllWindows()) out += (out.empty() ? "" : "; ") + Describe(h);
    return "windows open: " + (out.empty() ? std::string("none") : out);
}

// The last count frames a virtual processor received (since its recording was last
// cleared): group, sub-command, operation type and the first payload bytes, in hex.
template <class Processor>
std::string LastFrames(const Processor& processor, std::size_t count = 12) {
    const auto frames = processor.ReceivedFrames();
    const std::size_t first = frames.size() > count ? frames.size() - count : 0;
    std::string out = "last frames the processor received (" + std::to_string(frames.size() - first) + " of " +
                      std::to_string(frames.size()) + "):";
    char buffer[16];
    for (std::size_t i = first; i < frames.size(); ++i) {
        const auto& f = frames[i];
        std::snprintf(buffer, sizeof buffer, " %02X/%02X/%02X", f.group, f.subCommand, f.opType);
        out += buffer;
        const std::size_t shown = std::min<std::size_t>(f.payload.size(), 8);
        for (std::size_t b = 0; b < shown; ++b) {
            std::snprintf(buffer, sizeof buffer, "%c%02X", b == 0 ? '[' : ' ', f.payload[b]);
            out += buffer;
        }
        if (shown) out += f.payload.size() > shown ? " ...]" : "]";
        out += i + 1 < frames.size() ? ";" : "";
    }
    return out;
}

// Everything a failed wait tells besides its step.
inline std::string Diagnostics() { return OpenWindows() + "\n" + ScopedReport::Collect(); }

// The bound of one wait. Its timer fires also inside modal loops entered meanwhile; a wait
// that polls asks Check. Either fails the test once, then closes the windows opened since
// the start (a posted close with 99 first, destroyed when still there a moment later) so
// that the loops they run end. OnFail runs first (a script stops); OnUnwind replaces the
// closing (a whole program run is ended its own way).
class Watchdog {
public:
    using Clock = std::chrono::steady_clock;

    explicit Watchdog(std::function<std::string()> what, Limit limit = CurrentLimit(),
                      std::source_location where = std::source_location::current())
        : mWhat(std::move(what)), mLimit(limit), mWhere(where), mStart(Clock::now()) {
        if (!QCoreApplication::instance()) return;
        mBefore = DuiLib::detail::AllWindows();
        mTimer.setSingleShot(true);
        mTimer.setTimerType(Qt::PreciseTimer);
        // A timer may fire a little early: then it is set again for what is left.
        QObject::connect(&mTimer, &QTimer::timeout, [this] {
            if (!Check()) mTimer.start(std::chrono::ceil<Limit>(mLimit - (Clock::now() - mStart)) + Limit(1));
        });
        mTimer.start(std::max<Limit>(mLimit, Limit(1)));
        QObject::connect(&mCloser, &QTimer::timeout, [this] { CloseNewWindows(); });
    }
    ~Watchdog() {
        mTimer.stop();
        mCloser.stop();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void OnFail(std::function<void()> fn) { mOnFail = std::move(fn); }
    void OnUnwind(std::function<void()> fn) { mOnUnwind = std::move(fn); }

    bool Passed() const { return Clock::now() - mStart >= mLimit; }
    // True once this watchdog has failed the test.
    bool Fired() const { return mFired; }
    Limit GetLimit() const { return mLimit; }

    // Fails the test when the deadline has passed; true when it has failed it (now or before).
    bool Check() {
        if (!mFired && Passed()) {
            const auto seconds = std::chrono::duration<double>(mLimit).count();
            char limit[32];
            std::snprintf(limit, sizeof limit, "%g", seconds);
            Fail(std::string("waited ") + limit + " s of wall time in vain for: " + mWhat());
        }
        return mFired;
    }
    // Fails the test now with why (nothing will answer what the test waits in).
    void Abandon(const std::string& why) {
        if (!mFired) Fail(why + " (while waiting for: " + mWhat() + ")");
    }

private:
    void Fail(const std::string& message) {
        mFired = true;
        mTimer.stop();
        ADD_FAILURE_AT(mWhere.file_name(), static_cast<int>(mWhere.line())) << message << "\n" << Diagnostics();
        if (mOnFail) mOnFail();
        if (mOnUnwind) {
            mOnUnwind();
            return;
        }
        CloseNewWindows();
        mCloser.start(250);
    }
    // The windows opened since the start, newest first: each is sent a close with 99 and, when
    // still there at the next round, destroyed.
    void CloseNewWindows() {
        std::vector<HWND> now = DuiLib::detail::AllWindows();
        bool any = false;
        for (auto it = now.rbegin(); it != now.rend(); ++it) {
            if (std::find(mBefore.begin(), mBefore.end(), *it) != mBefore.end()) continue;
            DuiLib::CWindowWnd* w = DuiLib::CWindowWnd::FromHandle(*it);
            if (!w) continue;
            any = true;
            if (mClosed.insert(*it).second)
                w->Close(99);
            else
                w->DestroyWindow();
        }
        if (!any) mCloser.stop();
    }

    std::function<std::string()> mWhat;
    Limit mLimit;
    std::source_location mWhere;
    Clock::time_point mStart;
    std::vector<HWND> mBefore;
    std::set<HWND> mClosed;
    std::function<void()> mOnFail;
    std::function<void()> mOnUnwind;
    QTimer mTimer;
    QTimer mCloser;
    bool mFired = false;
};

// The modal loops a script runs in, each with the window that entered it (the newest
// window opened since the guard began when the loop was first seen: a dialog is made just
// before its loop starts). A
// loop is expected when its window's class was declared, or was looked up by the script's
// steps while the guard was noting (Note around the steps' conditions and actions; the
// fixtures' window look-ups call Looked), or when the window is one the fixture answers
// itself (Answered). The loading window is always expected: the program closes it itself.
class ModalGuard {
public:
    explicit ModalGuard(std::vector<std::wstring> expected)
        : mBase(QThread::currentThread()->loopLevel()),
          mBefore(DuiLib::detail::AllWindows()),
          mExpected(expected.begin(), expected.end()) {
        mExpected.insert(L"LoadingWnd");
    }
    ~ModalGuard() {
        if (Current() == this) Current() = nullptr;
    }
    ModalGuard(const ModalGuard&) = delete;
    ModalGuard& operator=(const ModalGuard&) = delete;

    // Runs fn with the window look-ups it makes counted as expected windows.
    template <class Fn>
    auto Note(Fn&& fn) {
        struct Scope {
            ModalGuard* previous;
            explicit Scope(ModalGuard* self) : previous(Current()) { Current() = self; }
            ~Scope() { Current() = previous; }
        } scope(this);
        return fn();
    }
    // Called by the fixtures' window look-ups.
    static void Looked(const std::wstring& cls) {
        if (ModalGuard* g = Current()) g->mExpected.insert(cls);
    }
    void Answered(HWND h) { mAnswered.insert(h); }

    // The description of a modal loop's window nothing expects (the outermost of them), or
    // empty. Call it from the script's tick, once a step's condition has been asked while
    // the loops run, so that a step that waits for the window has looked it up.
    std::string Unexpected() {
        Follow();
        for (HWND h : mLoops) {
            DuiLib::CWindowWnd* w = h ? DuiLib::CWindowWnd::FromHandle(h) : nullptr;
            if (!w || mAnswered.count(h) || mExpected.count(w->GetClassName())) continue;
            return Describe(h);
        }
        return {};
    }

private:
    static ModalGuard*& Current() {
        static ModalGuard* current = nullptr;
        return current;
    }
    // Keeps one entry for each loop above the base: the window that entered it, or null
    // while none is known (the window of a loop that is ending has gone already).
    void Follow() {
        const std::size_t depth = static_cast<std::size_t>(std::max(0, QThread::currentThread()->loopLevel() - mBase));
        // A window's loop ends when the window goes: the loops from a gone one on are new.
        for (std::size_t i = 0; i < mLoops.size(); ++i)
            if (mLoops[i] && !DuiLib::CWindowWnd::FromHandle(mLoops[i])) {
                mLoops.resize(i);
                break;
            }
        mLoops.resize(depth, nullptr);
        // Loops whose window is not known yet take the newest windows opened since the guard
        // began that no loop holds, the innermost loop the newest.
        const std::vector<HWND> all = DuiLib::detail::AllWindows();
        auto candidate = all.rbegin();
        for (std::size_t i = mLoops.size(); i-- > 0;) {
            if (mLoops[i]) continue;
            for (; candidate != all.rend(); ++candidate)
                if (std::find(mBefore.begin(), mBefore.end(), *candidate) == mBefore.end() &&
                    std::find(mLoops.begin(), mLoops.end(), *candidate) == mLoops.end())
                    break;
            if (candidate == all.rend()) break;
            mLoops[i] = *candidate++;
        }
    }

    int mBase;
    std::vector<HWND> mBefore;  // open when the guard began: none of its loops is theirs
    std::set<std::wstring> mExpected;
    std::set<HWND> mAnswered;
    std::vector<HWND> mLoops;
};

}  // namespace deadline
