// A mutex with priority inheritance: a thread that holds it runs at the
// priority of the highest thread waiting for it. The multimedia timer's
// thread runs ahead of ordinary work, so every lock it shares with the
// user-interface or audio thread is one of these: a holder preempted by
// some other busy thread can no longer keep the timer waiting.
#pragma once

#include <pthread.h>

namespace plat {

class PiMutex {
public:
    PiMutex() {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT);
        pthread_mutex_init(&mutex_, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    ~PiMutex() { pthread_mutex_destroy(&mutex_); }
    PiMutex(const PiMutex&) = delete;
    PiMutex& operator=(const PiMutex&) = delete;

    void lock() { pthread_mutex_lock(&mutex_); }
    bool try_lock() { return pthread_mutex_trylock(&mutex_) == 0; }
    void unlock() { pthread_mutex_unlock(&mutex_); }

private:
    pthread_mutex_t mutex_;
};

}  // namespace plat
