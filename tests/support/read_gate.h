#ifndef CONVRT_TESTS_SUPPORT_READ_GATE_H_
#define CONVRT_TESTS_SUPPORT_READ_GATE_H_

#include <functional>
#include <string>
#include <thread>

namespace convrt::testing {

/// Holds every read of one file until the test has seen it: each read by
/// any process waits until `before_read(n)` has run for it (n = 1 for the
/// first), so a test can change the world at a known point of a program's
/// reading. Needs fanotify's permission events, which only a privileged
/// user may ask for: `available()` says whether they could be had.
class ReadGate {
 public:
  ReadGate(const std::string& path, std::function<void(int read)> before_read);
  ~ReadGate();
  ReadGate(const ReadGate&) = delete;
  ReadGate& operator=(const ReadGate&) = delete;

  [[nodiscard]] bool available() const { return fd_ >= 0; }
  /// Why not, when not.
  [[nodiscard]] const std::string& fault() const { return fault_; }

 private:
  void answer();

  int fd_ = -1;
  int stop_[2] = {-1, -1};  ///< A pipe whose closing ends `answer`.
  std::string fault_;
  std::function<void(int)> before_read_;
  std::thread thread_;
};

}  // namespace convrt::testing

#endif  // CONVRT_TESTS_SUPPORT_READ_GATE_H_
