/*
 * Looks up a key, giving an empty string when absent.
 */
#include "tarvik/info_dictionary.h"

std::string infoValue(const InfoDictionary& info, const std::string& key) {
  const auto it = info.find(key);
  return it == info.end() ? std::string() : it->second;
}
