// Render threads that live across global set-ups, as a host's do: every round, each renders
// one frame, all starting at the same moment.
#pragma once

#include <atomic>
#include <barrier>
#include <functional>
#include <thread>
#include <vector>

namespace kavel_gl_test {

class RenderPool {
  public:
    // frame(thread number, round) runs on each thread in every round.
    RenderPool(int threads, std::function<void(int, int)> frame);
    ~RenderPool();
    RenderPool(const RenderPool&) = delete;
    RenderPool& operator=(const RenderPool&) = delete;

    // Runs one round and returns when every thread has finished its frame.
    void RunRound();

  private:
    std::function<void(int, int)> frame_;
    std::barrier<> start_;
    std::barrier<> finish_;
    std::atomic<bool> stopping_{false};
    int round_ = 0;
    std::vector<std::thread> threads_;
};

}  // namespace kavel_gl_test
