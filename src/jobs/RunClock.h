#pragma once
#include <chrono>

namespace drivecopy {

// How long a run has been moving data, on a clock that no change of the
// system's time moves, for the outcome line's time and average rate.
class RunClock {
 public:
  using Duration = std::chrono::steady_clock::duration;
  RunClock() : start_(std::chrono::steady_clock::now()) {}
  Duration Elapsed() const { return std::chrono::steady_clock::now() - start_; }

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace drivecopy
