#include "tarvik_ui/shared_defaults.h"

#include "tarvik/defaults.h"
#include "tarvik/info_dictionary.h"

TarvikDefaults& tarvikSharedDefaults() {
  static TarvikDefaults* defaults = [] {
    std::string id = infoValue(buildInfoDictionary(), "CFBundleIdentifier");
    if (id.empty()) id = "tarvik";
    // Never destroyed: settings may still be written while the process ends.
    return new TarvikDefaults(TarvikDefaults::defaultPath(id));
  }();
  return *defaults;
}
