#ifndef CONVRT_BASE_EXIT_STATUS_H_
#define CONVRT_BASE_EXIT_STATUS_H_

namespace convrt::base {

/// Exit statuses of the converter and the inspector.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  ///< The message says why.
inline constexpr int kExitUsage = 2;    ///< Bad arguments.
inline constexpr int kExitInterrupted = 130;

}  // namespace convrt::base

#endif  // CONVRT_BASE_EXIT_STATUS_H_
