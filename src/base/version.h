#ifndef CONVRT_BASE_VERSION_H_
#define CONVRT_BASE_VERSION_H_

namespace convrt::base {

/// The version every program shows, from the build.
inline constexpr const char* kVersion = CONVRT_VERSION;

}  // namespace convrt::base

#endif  // CONVRT_BASE_VERSION_H_
