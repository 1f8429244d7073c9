// The program's thread wrapper: runs a function of one argument (the owning object) on a
// new thread. Joining is explicit and waits without limit; the destructor joins too, so a
// Thread never leaves a thread running behind it.
#pragma once

#include <thread>

class Thread {
public:
    using StartFunction = unsigned (*)(void* argument);

    // Starts func(object) at once. If the system cannot create a thread, nothing runs and
    // Started() is false.
    template <class T>
    Thread(void (*func)(T*), T* object)
        : Thread(&Call<T>, reinterpret_cast<void (*)()>(func), static_cast<void*>(object)) {}
    ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Waits until the thread has ended. Does nothing when it was never started or is already
    // joined. Must not be called from the thread itself.
    void Join();

    bool Started() const;

private:
    using Invoker = void (*)(void (*func)(), void* object);

    // The function and object of the constructor; deleted by the thread once the function
    // has returned. func keeps its own type behind a generic function pointer; invoke casts
    // it back before the call.
    struct Delegate {
        Invoker invoke;
        void (*func)();
        void* object;
    };
    // What the running thread is given.
    struct ControlBlock {
        std::thread handle;
        void* argument = nullptr;
        StartFunction start = nullptr;
    };

    Thread(Invoker invoke, void (*func)(), void* object);

    template <class T>
    static void Call(void (*func)(), void* object) {
        reinterpret_cast<void (*)(T*)>(func)(static_cast<T*>(object));
    }

    // Creates the thread with the platform's default stack size. Returns false when the
    // system refused.
    bool Start(void* argument, StartFunction start);
    static unsigned ThreadProc(ControlBlock* block);
    static unsigned InvokeDelegate(void* delegate);

    ControlBlock* mBlock = nullptr;
};
