// A script that plays the user inside modal loops: steps run one after another from a
// timer while the code under test sits in its dialogs' loops; each waits until its
// condition holds, then acts once; an action that opens a dialog lets the next steps run
// inside that dialog's loop (see Tick). Play runs open() (which enters the first loop) with the script and
// a watchdog that closes the dialogs left open, so that a failing test ends.
#pragma once

#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <string>
#include <utility>
#include <vector>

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
    // watchdog (ms of wall time) closes windows of the given classes with 99.
    template <class Open>
    auto Play(Open open, std::vector<std::wstring> closeOnTimeout, int ms = 40000) {
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [this] { Tick(); });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            ADD_FAILURE() << "the script stopped at: " << Waiting();
            timer.stop();
            for (const std::wstring& cls : closeOnTimeout)
                while (DuiLib::WindowImplBase* w = smallwnd::FindWindowOfClass(cls)) {
                    w->Close(99);
                    smallwnd::Pump(5);
                    if (smallwnd::FindWindowOfClass(cls) == w) break;
                }
        });
        watchdog.start(ms);
        timer.start(2);
        auto result = open();
        timer.stop();
        watchdog.stop();
        EXPECT_TRUE(Done()) << "the script stopped at: " << Waiting();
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
    void Tick() {
        if (mInTick || mActPending || Done()) return;
        mInTick = true;
        const std::size_t n = mNext;
        const bool ready = mSteps[n].ready();
        if (ready) ++mNext;
        mInTick = false;
        if (!ready || !mSteps[n].act) return;
        mActPending = true;
        std::function<void()> act = mSteps[n].act;
        QTimer::singleShot(0, &mContext, [this, act] {
            mActPending = false;
            act();
        });
    }

    std::vector<Step> mSteps;
    std::size_t mNext = 0;
    bool mInTick = false;
    bool mActPending = false;
    QObject mContext;  // a pending action goes with the script
};

}  // namespace modal
