#include "suite_signals.h"

// Usage statistics come with the shared UI kit; until this build carries it
// there is no session record to open or close.
namespace SorvoSuiteSignals {

void start() {}
void finish() {}

}  // namespace SorvoSuiteSignals
