/*
 * Runs a function on a std::thread through two heap objects: a control block that lives until the
 * destructor, and a delegate that the new thread deletes after the call.
 */
#include "device/thread.h"

#include <system_error>

Thread::Thread(Invoker invoke, void (*func)(), void* object) {
    auto* delegate = new Delegate{invoke, func, object};
    // After a failed start no thread owns the delegate.
    if (!Start(delegate, &Thread::InvokeDelegate)) delete delegate;
}

Thread::~Thread() {
    if (!mBlock) return;
    // Joined first, because the thread reads its function and argument from the block.
    Join();
    delete mBlock;
}

bool Thread::Start(void* argument, StartFunction start) {
    mBlock = new ControlBlock;
    mBlock->argument = argument;
    mBlock->start = start;
    try {
        mBlock->handle = std::thread(&Thread::ThreadProc, mBlock);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

unsigned Thread::ThreadProc(ControlBlock* block) {
    block->start(block->argument);
    return 0;
}

unsigned Thread::InvokeDelegate(void* delegate) {
    auto* d = static_cast<Delegate*>(delegate);
    d->invoke(d->func, d->object);
    delete d;
    return 0;
}

void Thread::Join() {
    if (mBlock && mBlock->handle.joinable()) mBlock->handle.join();
}

bool Thread::Started() const { return mBlock && mBlock->handle.joinable(); }
