#pragma once

#include <string>
#include <vector>

namespace Relaunch {

// Starts `program` with `arguments` once this process has ended, so the
// new copy never runs beside the old one: a detached helper waits for the
// end of a pipe that only this process holds open, then executes the
// program. False when the helper could not be started.
bool afterExit(const std::string& program, const std::vector<std::string>& arguments = {});

}  // namespace Relaunch
