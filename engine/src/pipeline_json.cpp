/*
 * Turns the library with its pipelines, sources, schedules and runs into JSON values, and builds
 * them again from JSON text. Writing descends from the library through the toJSON of each nested
 * type; reading parses the text once in decodeDocument and then descends through the matching
 * functions in SorvoModelDecode. The two sides must change together: a member that is read as
 * required has to be written every time, and one that may be left out has to be read as optional.
 */
#include "pipeline_json.h"

#include <string>
#include <utility>

#include "json_decode.h"
#include "rule_json.h"
#include "sorvo/error.h"

using SorvoJSON::Value;
namespace D = SorvoJSONDecode;

namespace {

// Two overloads, because the model's own fields are strings while SorvoModelNames::raw gives
// views, which have to be copied into the value.
Value text(std::string s) { return Value::string(std::move(s)); }
Value text(std::string_view s) { return Value::string(std::string(s)); }

Value strings(const std::vector<std::string>& list) {
  SorvoJSON::Array out;
  out.reserve(list.size());
  for (const auto& s : list) out.push_back(Value::string(s));
  return Value::array(std::move(out));
}

// Absent optionals are left out, never written as null.
void addOptional(SorvoJSON::Object& o, const char* key, const std::optional<std::string>& v) {
  if (v) o.emplace_back(key, Value::string(*v));
}
// The overload follows the field's type, so a time such as ended is written as a real and
// dailyHour as an integer, just as they are read back.
void addOptional(SorvoJSON::Object& o, const char* key, const std::optional<double>& v) {
  if (v) o.emplace_back(key, Value::real(*v));
}
void addOptional(SorvoJSON::Object& o, const char* key, const std::optional<std::int64_t>& v) {
  if (v) o.emplace_back(key, Value::integer(*v));
}

// The two daily fields are left out independently; a schedule with neither becomes an object
// holding just minutes.
Value scheduleJSON(const SorvoSchedule& s) {
  SorvoJSON::Object o;
  o.emplace_back("minutes", Value::integer(s.minutes));
  addOptional(o, "dailyHour", s.dailyHour);
  addOptional(o, "dailyMinute", s.dailyMinute);
  return Value::object(std::move(o));
}

// parse is one of the SorvoModelNames functions, and its optional's type decides what is returned.
// An unknown name, say "xml" as a format, is reported with its text and never replaced by a
// default.
template <typename Parse>
auto enumMember(D::object o, std::string_view key, Parse parse) {
  const std::string raw = D::string(D::member(o, key), key);
  auto value = parse(raw);
  if (!value) D::fail(key, "holds ‘" + raw + "’, which is not one of its values");
  return *value;
}

// The array is a view into the parsed document, so it can be used only while the parser in
// decodeDocument lives.
simdjson::dom::array arrayMember(D::object o, std::string_view key) {
  simdjson::dom::array a;
  if (D::member(o, key).get_array().get(a) != simdjson::SUCCESS) D::fail(key, "is not an array");
  return a;
}

// Only a member that optionalMember does not find gives nullopt; one it finds is decoded just like
// a required string. The two functions below work the same way.
std::optional<std::string> optionalString(D::object o, std::string_view key) {
  if (auto e = D::optionalMember(o, key)) return D::string(*e, key);
  return std::nullopt;
}
std::optional<double> optionalReal(D::object o, std::string_view key) {
  if (auto e = D::optionalMember(o, key)) return D::real(*e, key);
  return std::nullopt;
}
std::optional<std::int64_t> optionalInteger(D::object o, std::string_view key) {
  if (auto e = D::optionalMember(o, key)) return D::integer(*e, key);
  return std::nullopt;
}

// Parses a whole document; a syntax error is a decoding error like any other.
template <typename Decode>
auto decodeDocument(std::string_view json, Decode decode) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  // simdjson may read a little past the end of its input, so the text is first copied into a
  // buffer with padding. That copy can go right after the parse, because the parser keeps the
  // result in its own storage.
  if (parser.parse(simdjson::padded_string(json)).get(root) != simdjson::SUCCESS)
    throw SorvoSystemError("The data couldn’t be read because it isn’t in the correct format.");
  // The parser and everything root points to end here, so decode must return a value that owns its
  // data.
  return decode(root);
}

}  // namespace

// All six members are written even when their text is empty, because source() below requires each
// of them.
SorvoJSON::Value SorvoSource::toJSON() const {
  return Value::object({
      {"kind", text(SorvoModelNames::raw(kind))},
      {"location", text(location)},
      {"table", text(table)},
      {"arrayKey", text(arrayKey)},
      {"format", text(SorvoModelNames::raw(format))},
      {"credentialID", text(credentialID)},
  });
}

// Built member by member, unlike the source, because four of the fields may be absent and must
// then leave no trace.
SorvoJSON::Value SorvoRun::toJSON() const {
  SorvoJSON::Object o;
  o.emplace_back("id", Value::string(id.text()));
  o.emplace_back("started", Value::real(started));
  addOptional(o, "ended", ended);
  o.emplace_back("status", text(SorvoModelNames::raw(status)));
  o.emplace_back("inputRows", Value::integer(inputRows));
  o.emplace_back("outputRows", Value::integer(outputRows));
  o.emplace_back("outputBytes", Value::integer(outputBytes));
  addOptional(o, "outputPath", outputPath);
  addOptional(o, "error", error);
  addOptional(o, "definitionFingerprint", definitionFingerprint);
  return Value::object(std::move(o));
}

SorvoJSON::Value SorvoPipeline::toJSON() const {
  SorvoJSON::Array ruleValues;
  ruleValues.reserve(rules.size());
  for (const auto& rule : rules) ruleValues.push_back(rule.toJSON());
  SorvoJSON::Array runs;
  runs.reserve(history.size());
  for (const auto& run : history) runs.push_back(run.toJSON());

  SorvoJSON::Object o;
  o.emplace_back("id", Value::string(id.text()));
  o.emplace_back("name", Value::string(name));
  o.emplace_back("source", source.toJSON());
  o.emplace_back("rules", Value::array(std::move(ruleValues)));
  o.emplace_back("destination", Value::string(destination));
  o.emplace_back("outputFormat", text(SorvoModelNames::raw(outputFormat)));
  o.emplace_back("includeProfile", Value::boolean(includeProfile));
  o.emplace_back("schedule", scheduleJSON(schedule));
  addOptional(o, "nextRun", nextRun);
  // An empty schema is still written, as an empty array, so it reads back as present and not as
  // absent.
  if (validatedSchema) o.emplace_back("validatedSchema", strings(*validatedSchema));
  addOptional(o, "validatedFingerprint", validatedFingerprint);
  o.emplace_back("history", Value::array(std::move(runs)));
  o.emplace_back("created", Value::real(created));
  return Value::object(std::move(o));
}

SorvoJSON::Value SorvoLibrary::toJSON() const {
  SorvoJSON::Array list;
  list.reserve(pipelines.size());
  for (const auto& p : pipelines) list.push_back(p.toJSON());
  return Value::object({{"version", Value::integer(version)}, {"pipelines", Value::array(std::move(list))}});
}

namespace SorvoModelDecode {

// Takes all six members as required, so a source lacking even a table it has no use for is
// refused.
SorvoSource source(simdjson::dom::element e) {
  const auto o = D::asObject(e, "source");
  SorvoSource s;
  s.kind = enumMember(o, "kind", SorvoModelNames::sourceKind);
  s.location = D::string(D::member(o, "location"), "location");
  s.table = D::string(D::member(o, "table"), "table");
  s.arrayKey = D::string(D::member(o, "arrayKey"), "arrayKey");
  s.format = enumMember(o, "format", SorvoModelNames::format);
  s.credentialID = D::string(D::member(o, "credentialID"), "credentialID");
  return s;
}

SorvoSchedule schedule(simdjson::dom::element e) {
  const auto o = D::asObject(e, "schedule");
  SorvoSchedule s;  // stored values stand as they are: no clamping
  s.minutes = D::integer(D::member(o, "minutes"), "minutes");
  s.dailyHour = optionalInteger(o, "dailyHour");
  s.dailyMinute = optionalInteger(o, "dailyMinute");
  return s;
}

SorvoRun run(simdjson::dom::element e) {
  const auto o = D::asObject(e, "history");
  // The constructor needs the status, so that is read first. It also makes a random id and takes
  // the current time, which the next two lines replace with the stored ones.
  SorvoRun r(enumMember(o, "status", SorvoModelNames::runStatus));
  r.id = D::uuid(D::member(o, "id"), "id");
  r.started = D::real(D::member(o, "started"), "started");
  r.ended = optionalReal(o, "ended");
  r.inputRows = D::integer(D::member(o, "inputRows"), "inputRows");
  r.outputRows = D::integer(D::member(o, "outputRows"), "outputRows");
  r.outputBytes = D::integer(D::member(o, "outputBytes"), "outputBytes");
  r.outputPath = optionalString(o, "outputPath");
  r.error = optionalString(o, "error");
  r.definitionFingerprint = optionalString(o, "definitionFingerprint");
  return r;
}

SorvoPipeline pipeline(simdjson::dom::element e) {
  const auto o = D::asObject(e, "pipelines");
  // Members are read in field order so that the first fault reported is stable.
  const SorvoUUID id = D::uuid(D::member(o, "id"), "id");
  std::string name = D::string(D::member(o, "name"), "name");
  SorvoSource src = source(D::member(o, "source"));
  // Here rules is only checked to be an array; its elements are decoded once the pipeline exists.
  // With both a faulty rule and a faulty destination, the destination is therefore reported.
  const auto rules = arrayMember(o, "rules");
  std::string destination = D::string(D::member(o, "destination"), "destination");
  SorvoPipeline p(std::move(name), std::move(src), std::move(destination));
  // Replaces the random id from the constructor; created is replaced in the same way at the end.
  // Without this a loaded pipeline would get a new identity each time.
  p.id = id;
  for (simdjson::dom::element rule : rules) p.rules.push_back(decodeRule(rule));
  p.outputFormat = enumMember(o, "outputFormat", SorvoModelNames::format);
  p.includeProfile = D::boolean(D::member(o, "includeProfile"), "includeProfile");
  p.schedule = schedule(D::member(o, "schedule"));
  p.nextRun = optionalReal(o, "nextRun");
  if (auto schema = D::optionalMember(o, "validatedSchema")) p.validatedSchema = D::strings(*schema, "validatedSchema");
  p.validatedFingerprint = optionalString(o, "validatedFingerprint");
  // Runs keep their stored order, which lastSuccess depends on.
  for (simdjson::dom::element item : arrayMember(o, "history")) p.history.push_back(run(item));
  p.created = D::real(D::member(o, "created"), "created");
  return p;
}

SorvoLibrary library(simdjson::dom::element e) {
  const auto o = D::asObject(e, "library");
  SorvoLibrary lib;
  // The version is kept as read, so writing the library again gives back the same number.
  lib.version = D::integer(D::member(o, "version"), "version");
  // One faulty pipeline fails the whole library; none is skipped.
  for (simdjson::dom::element item : arrayMember(o, "pipelines")) lib.pipelines.push_back(pipeline(item));
  return lib;
}

}  // namespace SorvoModelDecode

// Uses the same decoder as a run nested in a pipeline, so both accept the same members. The
// pipeline and library versions below follow the same pattern.
SorvoRun SorvoRun::fromJSON(std::string_view json) { return decodeDocument(json, SorvoModelDecode::run); }

SorvoPipeline SorvoPipeline::fromJSON(std::string_view json) {
  return decodeDocument(json, SorvoModelDecode::pipeline);
}

SorvoLibrary SorvoLibrary::fromJSON(std::string_view json) {
  return decodeDocument(json, SorvoModelDecode::library);
}
