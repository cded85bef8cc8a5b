#pragma once

// What an AI planning or process-runner call ended with, as text a test can
// compare: the SorvoError's message, "cancelled" for SorvoCancelled, or
// "no error". Any other exception passes through.

#include <functional>
#include <string>

#include "sorvo/error.h"

namespace ai_test {

inline std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const SorvoError& e) {
    return e.what();
  } catch (const SorvoCancelled&) {
    return "cancelled";
  }
  return "no error";
}

}  // namespace ai_test
