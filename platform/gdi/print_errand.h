// Work for printing done on a thread of its own, so that the window's thread
// can wait for it with a bound and walk away when the print server hangs.
//
// The thread owns what it works on: the work takes its inputs by value, and
// its result and the cancel flag live in a state shared by the thread and the
// Errand, freed by whichever lets go last. A thread that is left behind thus
// touches nothing but that state, whoever has ended meanwhile.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace gdi {

// How many errands have been started and neither had their result taken nor
// been let go of: while there are any, the program is not idle (it waits for
// the print server as it would wait for a call to return).
inline std::atomic<int> errandsAwaited{0};

template <class Result>
class Errand {
public:
    // Starts work(cancel), which returns a Result and should stop soon once
    // `cancel` becomes true. Where no thread can be made, it runs here.
    template <class Work>
    explicit Errand(Work work) : state_(std::make_shared<State>()) {
        ++errandsAwaited;
        auto run = [state = state_, work = std::make_shared<Work>(std::move(work))] {
            Result result = (*work)(state->cancel);
            std::lock_guard<std::mutex> lock(state->m);
            state->result = std::move(result);
            state->done = true;
            state->cv.notify_all();
        };
        try {
            std::thread(run).detach();  // a copy: `run` stays whole if no thread can be made
        } catch (const std::system_error&) {
            run();
        }
    }
    ~Errand() {
        GiveUp();
        Settle();
    }
    Errand(const Errand&) = delete;
    Errand& operator=(const Errand&) = delete;

    bool Done() const {
        std::lock_guard<std::mutex> lock(state_->m);
        return state_->done;
    }

    // Waits up to `wait`; whether the work is done.
    bool WaitFor(std::chrono::milliseconds wait) const {
        std::unique_lock<std::mutex> lock(state_->m);
        return state_->cv.wait_for(lock, wait, [&] { return state_->done; });
    }

    // The result, once Done.
    Result Take() {
        Settle();
        std::lock_guard<std::mutex> lock(state_->m);
        return std::move(state_->result);
    }

    // Asks the work to stop; it ends in its own time.
    void GiveUp() { state_->cancel = true; }

private:
    void Settle() {
        if (!settled_) --errandsAwaited;
        settled_ = true;
    }

    struct State {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        Result result{};
        std::atomic<bool> cancel{false};
    };
    std::shared_ptr<State> state_;
    bool settled_ = false;
};

}  // namespace gdi
