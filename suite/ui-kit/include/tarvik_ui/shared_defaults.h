#pragma once

class TarvikDefaults;

// The process's one settings store: $XDG_CONFIG_HOME/<application id>/
// settings.json of this build's id ("tarvik" when the build sets none),
// made on first use and kept for the life of the process. Everything in
// the process that reads or writes settings uses this store, since two
// stores on one file do not see each other's changes. Main thread first.
TarvikDefaults& tarvikSharedDefaults();
