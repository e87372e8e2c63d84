// The single-precision numbers of the record layer: storing a value rounds it
// to the nearest single, ties to even, without undefined behaviour when the
// value is out of range.
#pragma once

#include <cfloat>
#include <cmath>
#include <limits>

namespace bbs {

inline float to_single(double value) {
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  // Past the largest single the value rounds to infinity, as a store would.
  if (value >= static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103))
    return std::numeric_limits<float>::infinity();
  if (value <= -(static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103)))
    return -std::numeric_limits<float>::infinity();
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

}  // namespace bbs
