#include "suite_signals.h"

#include <QWidget>  // the kit header keeps a QPointer<QWidget>

#include "tarvik_ui/tarvik_signals.h"

namespace SorvoSuiteSignals {

void start() { TarvikSignals::shared().start(); }
void finish() { TarvikSignals::shared().applicationWillTerminate(); }

}  // namespace SorvoSuiteSignals
