#pragma once

#include <string_view>

namespace TarvikProcesses {

// Whether a process runs under `name`: the file name of its first argument,
// or the kernel's process name (which holds 15 bytes at most). An empty name
// is never running.
bool isRunning(std::string_view name);

}  // namespace TarvikProcesses
