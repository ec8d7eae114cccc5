#ifndef CONVRT_TESTS_SUPPORT_SCOPED_LOCALE_H_
#define CONVRT_TESTS_SUPPORT_SCOPED_LOCALE_H_

#include <locale.h>

#include <clocale>

namespace convrt::testing {

/// The calling thread's character set (LC_CTYPE) for the life of the
/// object, as a program started with that locale would have it.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name) : locale_(newlocale(LC_CTYPE_MASK, name, nullptr)) {
    if (locale_ != nullptr) {
      previous_ = uselocale(locale_);
    }
  }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;
  ~ScopedLocale() {
    if (locale_ != nullptr) {
      uselocale(previous_);
      freelocale(locale_);
    }
  }
  /// Does the system have the locale?
  [[nodiscard]] bool available() const { return locale_ != nullptr; }

 private:
  locale_t locale_;
  locale_t previous_ = nullptr;
};

}  // namespace convrt::testing

#endif  // CONVRT_TESTS_SUPPORT_SCOPED_LOCALE_H_
