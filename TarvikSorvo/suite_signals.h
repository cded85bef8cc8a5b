#pragma once

// The application's hold on the suite's usage-statistics front: started
// once the event loop runs, finished by the one will-terminate step of
// every quit (orderly, signal or second request).
namespace SorvoSuiteSignals {

void start();
void finish();

}  // namespace SorvoSuiteSignals
