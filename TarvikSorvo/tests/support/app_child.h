#pragma once

// The application run as a child process of the test program: the program
// starts itself with "--sorvo-app-child=<scenario>" and the data folder in
// SORVO_CHILD_DATA. The child prints "ready" once its scenario is set up,
// and "raised" whenever another start asks it to show its window. Its
// token store is empty (the test's session has no Secret Service).
//
// Scenarios: "draft" (an edited, unsaved new draft), "hidden" (the same
// without ever showing the window), "run" (starts the first pipeline of the
// seeded library), "late-work" (like "run"; once the shutdown has begun
// the clock jumps a week ahead and the scheduler and a preview are asked
// for again every few milliseconds), "wake" (the scheduler's timer is an
// hour long, so only a wake from the system bus ticks it).
int appChildMain(const char* scenario, int& argc, char** argv);
