/*
 * Turns the bytes of an update feed into a list of items and picks the newest one worth offering.
 * parse hands the whole text to Expat in one call; the handlers share one ParseState, reached
 * through the user pointer, and fill its last item as tags open and close. A handler reports a
 * problem by recording a reason and stopping the parser, and parse turns that into an UpdaterError
 * once Expat has returned. newest then filters the items through isUsable and compares their build
 * numbers.
 */
#include "tarvik_updater/appcast.h"

#include <expat.h>

#include <charconv>
#include <cstring>
#include <memory>

#include "tarvik_updater/build_version.h"
#include "tarvik_updater/update_error.h"

namespace {

// Expat reports names in a namespace as "<namespace>|<local name>".
constexpr char kSeparator = '|';

// Lives on the stack of parse for one run. path and itemDepth together tell how deep a tag lies:
// with rss, channel and item open, itemDepth is 3, so a title at path length 4 is the item's own
// and one at length 5 belongs to something nested in it.
struct ParseState {
  XML_Parser parser = nullptr;
  std::vector<AppcastItem> items;
  std::vector<std::string> path;  // element names from the root down
  bool inItem = false;
  std::size_t itemDepth = 0;  // path length at the open item element
  bool enclosureSeen = false;
  std::string text;
  std::string failure;
  bool sawRSS = false;
};

std::string qualified(std::string_view localName) {
  std::string name(Appcast::kNamespace);
  name.push_back(kSeparator);
  name.append(localName);
  return name;
}

// Keeps the first reason, since Expat may still deliver a few callbacks after the stop. XML_FALSE
// makes the stop final, so XML_Parse returns an error.
void fail(ParseState& s, const char* why) {
  if (s.failure.empty()) s.failure = why;
  XML_StopParser(s.parser, XML_FALSE);
}

void XMLCALL onStart(void* user, const XML_Char* name, const XML_Char** attributes) {
  auto& s = *static_cast<ParseState*>(user);
  if (s.path.empty()) {
    if (std::strcmp(name, "rss") != 0) return fail(s, "its root is not an RSS element");
    s.sawRSS = true;
  }
  s.path.emplace_back(name);
  s.text.clear();
  // An item inside an open item starts no new one; it counts as nested content of the outer item.
  if (std::strcmp(name, "item") == 0 && !s.inItem) {
    s.inItem = true;
    s.itemDepth = s.path.size();
    s.enclosureSeen = false;
    s.items.emplace_back();
    return;
  }
  // The first enclosure of an item names its archive.
  if (s.inItem && !s.enclosureSeen && std::strcmp(name, "enclosure") == 0) {
    s.enclosureSeen = true;
    AppcastItem& item = s.items.back();
    static const std::string version = qualified("version");
    static const std::string shortVersion = qualified("shortVersionString");
    static const std::string signature = qualified("edSignature");
    // Expat passes names and values in turn, ended by a null pointer. Attributes of the feed's
    // namespace arrive with it in front, url and length without one.
    for (int i = 0; attributes[i] != nullptr; i += 2) {
      const std::string_view key = attributes[i];
      const char* value = attributes[i + 1];
      if (key == "url") {
        item.archiveURL = value;
      } else if (key == "length") {
        const std::string_view digits = value;
        std::uint64_t length = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
        // The whole value must be digits that fit 64 bits: "1048576" is taken, while "12 MB", "-5"
        // or an overflowing number become 0, which isUsable refuses.
        item.archiveLength = (error == std::errc() && end == digits.data() + digits.size()) ? length : 0;
      } else if (key == version) {
        item.versionString = value;
      } else if (key == shortVersion) {
        item.displayVersionString = value;
      } else if (key == signature) {
        item.archiveSignature = value;
      }
    }
  }
}

void XMLCALL onEnd(void* user, const XML_Char* name) {
  auto& s = *static_cast<ParseState*>(user);
  // Only direct children of the item count, so a title nested deeper does not replace the item's
  // own.
  if (s.inItem && s.path.size() == s.itemDepth + 1) {
    AppcastItem& item = s.items.back();
    if (std::strcmp(name, "title") == 0) item.title = s.text;
    if (std::strcmp(name, "description") == 0) item.notes = s.text;
  }
  // Must run before the pop below, while path still ends with the closing element.
  if (s.inItem && s.path.size() == s.itemDepth) s.inItem = false;
  // A root refused in onStart was never pushed, yet Expat can still report its end, so path may be
  // empty here.
  if (!s.path.empty()) s.path.pop_back();
  s.text.clear();
}

// Expat may deliver one run of text in several pieces, so they are appended until the next tag
// clears them.
void XMLCALL onText(void* user, const XML_Char* data, int length) {
  auto& s = *static_cast<ParseState*>(user);
  if (s.text.size() + static_cast<std::size_t>(length) <= Appcast::kMaxFeedBytes)
    s.text.append(data, static_cast<std::size_t>(length));
}

// A feed has no business declaring a document type or entities; refusing
// them keeps entity expansion and external fetches out entirely.
void XMLCALL onDoctype(void* user, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  fail(*static_cast<ParseState*>(user), "it declares a document type");
}

void XMLCALL onEntity(void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                      const XML_Char*, const XML_Char*) {
  fail(*static_cast<ParseState*>(user), "it declares an entity");
}

int XMLCALL onExternalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
  return XML_STATUS_ERROR;
}

}  // namespace

namespace Appcast {

std::vector<AppcastItem> parse(std::string_view xml) {
  if (xml.size() > kMaxFeedBytes) throw UpdaterError(UpdaterCode::feedInvalid, "The update feed is too large.");
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(
      XML_ParserCreateNS(nullptr, kSeparator), XML_ParserFree);
  if (!parser) throw UpdaterError(UpdaterCode::feedInvalid, "The update feed could not be read.");
  ParseState state;
  state.parser = parser.get();
  XML_SetUserData(parser.get(), &state);
  XML_SetElementHandler(parser.get(), onStart, onEnd);
  XML_SetCharacterDataHandler(parser.get(), onText);
  XML_SetStartDoctypeDeclHandler(parser.get(), onDoctype);
  XML_SetEntityDeclHandler(parser.get(), onEntity);
  XML_SetExternalEntityRefHandler(parser.get(), onExternalEntity);
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
  const XML_Status status = XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), XML_TRUE);
  // Checked before status: a stopped parser also returns an error, and Expat's own message would
  // only say that parsing was aborted.
  if (!state.failure.empty())
    throw UpdaterError(UpdaterCode::feedInvalid, "The update feed is not valid: " + state.failure + ".");
  if (status != XML_STATUS_OK) {
    throw UpdaterError(UpdaterCode::feedInvalid, std::string("The update feed is not valid: ") +
                                                     XML_ErrorString(XML_GetErrorCode(parser.get())) + ".");
  }
  if (!state.sawRSS) throw UpdaterError(UpdaterCode::feedInvalid, "The update feed is not valid: it is empty.");
  for (AppcastItem& item : state.items)
    if (item.displayVersionString.empty()) item.displayVersionString = item.versionString;
  return state.items;
}

bool isUsable(const AppcastItem& item) {
  if (!BuildVersion::isValid(item.versionString)) return false;
  // The archive's address and signature are not judged here: a newest item
  // with a bad one must fail its download, not pass for "up to date".
  if (item.archiveURL.empty()) return false;
  return item.archiveLength > 0 && item.archiveLength <= kMaxArchiveBytes;
}

std::optional<AppcastItem> newest(const std::vector<AppcastItem>& items, std::string_view currentBuild) {
  // Without a valid build to compare with, nothing counts as newer.
  if (!BuildVersion::isValid(currentBuild)) return std::nullopt;
  const AppcastItem* best = nullptr;
  for (const AppcastItem& item : items) {
    // An item equal to the current build is skipped too. On a tie the first in the feed stays:
    // with build 41 running, items 42, 43 and 43 give the first 43.
    if (!isUsable(item) || BuildVersion::compare(item.versionString, currentBuild) <= 0) continue;
    if (!best || BuildVersion::compare(item.versionString, best->versionString) > 0) best = &item;
  }
  if (!best) return std::nullopt;
  return *best;
}

}  // namespace Appcast
