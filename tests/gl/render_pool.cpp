/*
 * Workers and the caller meet at start_ and then at finish_, each barrier counting threads + 1, so
 * RunRound releases all frames at once and returns after every one ends; the destructor sets
 * stopping_ before a last start.
 */
#include "tests/gl/render_pool.h"

namespace kavel_gl_test {

RenderPool::RenderPool(int threads, std::function<void(int, int)> frame)
    : frame_(std::move(frame)), start_(threads + 1), finish_(threads + 1) {
    for (int number = 0; number < threads; ++number) {
        threads_.emplace_back([this, number] {
            for (;;) {
                start_.arrive_and_wait();
                if (stopping_) {
                    return;
                }
                frame_(number, round_);
                finish_.arrive_and_wait();
            }
        });
    }
}

RenderPool::~RenderPool() {
    stopping_ = true;
    start_.arrive_and_wait();
    for (auto& thread : threads_) {
        thread.join();
    }
}

void RenderPool::RunRound() {
    start_.arrive_and_wait();
    finish_.arrive_and_wait();
    // Changed only while every worker waits at start_, so no frame sees it move.
    ++round_;
}

}  // namespace kavel_gl_test
