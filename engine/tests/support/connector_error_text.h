#pragma once

// What a connector or executor call ended with, as text a test can compare:
// the SorvoError's message, "(other error) " and the description for any
// other failure, or "(no error)".

#include <exception>
#include <functional>
#include <string>

#include "sorvo/error.h"

inline std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const SorvoError& e) {
    return e.message();
  } catch (const std::exception& e) {
    return std::string("(other error) ") + e.what();
  }
  return "(no error)";
}
