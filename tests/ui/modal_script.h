// A script that plays the user inside modal loops: steps run one after another from a
// timer while the code under test sits in its dialogs' loops; each waits until its
// condition holds, then acts once; an action that opens a dialog lets the next steps run
// inside that dialog's loop (see Tick). Play runs open() (which enters the first loop) with
// the script, under a deadline in wall time: when it passes, the test fails naming the step
// waited on and the windows open, and the dialogs left open are closed so that the test
// ends. A modal loop of a window the script does not expect (see Play) fails the test at
// once and is closed the same way.
#pragma once

#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/deadline.h"
#include "tests/ui/small_wnd_support.h"

namespace modal {

class Script {
public:
    Script& Then(std::string what, std::function<bool()> ready, std::function<void()> act = {}) {
        mSteps.push_back({std::move(what), std::move(ready), std::move(act)});
        return *this;
    }
    bool Done() const { return mNext >= mSteps.size(); }
    std::string Waiting() const { return Done() ? "nothing" : mSteps[mNext].what; }

    // Runs open() with the script; fails when the script did not reach its end. The
    // windows of the given classes are those the script plays in: a modal loop of any other
    // window (but one a step has looked up, and the loading window, which the program
    // closes itself) fails the test. Past limit of wall time the test fails too; either way
    // the windows opened since the start are closed.
    template <class Open>
    auto Play(Open open, std::vector<std::wstring> windows, deadline::Limit limit = deadline::CurrentLimit(),
              std::source_location where = std::source_location::current()) {
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [this] { Tick(); });
        deadline::ModalGuard guard(std::move(windows));
        deadline::Watchdog watchdog([this] { return Waiting(); }, limit, where);
        watchdog.OnFail([&] { timer.stop(); });
        mGuard = &guard;
        mWatchdog = &watchdog;
        timer.start(2);
        auto result = open();
        timer.stop();
        mGuard = nullptr;
        mWatchdog = nullptr;
        if (!watchdog.Fired()) {
            EXPECT_TRUE(Done()) << "the script stopped at: " << Waiting();
        }
        return result;
    }

private:
    struct Step {
        std::string what;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    // A step's action runs from a timer of its own, after this tick has returned: an action
    // may then open a dialog whose modal loop runs inside it, and this timer (which Qt does
    // not fire again inside its own tick) goes on with the next steps from that loop. The
    // next step is not looked at before its action has started; since the action may still
    // be on its way to its effect, a step's condition should hold only once the action
    // before it has had its effect.
    // A step whose condition does not hold while a window nobody expects runs a modal loop
    // waits in vain: the test fails at once.
    void Tick() {
        if (mInTick || mActPending || Done()) return;
        mInTick = true;
        const std::size_t n = mNext;
        const bool ready = mGuard ? mGuard->Note(mSteps[n].ready) : mSteps[n].ready();
        if (ready) ++mNext;
        mInTick = false;
        if (!ready) {
            if (mGuard && mWatchdog)
                if (const std::string box = mGuard->Unexpected(); !box.empty())
                    mWatchdog->Abandon("a modal window the script does not expect: " + box);
            return;
        }
        if (!mSteps[n].act) return;
        mActPending = true;
        std::function<void()> act = mSteps[n].act;
        QTimer::singleShot(0, &mContext, [this, act] {
            mActPending = false;
            if (mGuard)
                mGuard->Note(act);
            else
                act();
        });
    }

    std::vector<Step> mSteps;
    std::size_t mNext = 0;
    bool mInTick = false;
    bool mActPending = false;
    deadline::ModalGuard* mGuard = nullptr;  // while Play runs
    deadline::Watchdog* mWatchdog = nullptr;
    QObject mContext;  // a pending action goes with the script
};

}  // namespace modal
