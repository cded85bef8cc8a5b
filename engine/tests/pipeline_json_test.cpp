/*
 * Checks the JSON form of libraries, pipelines, runs and sources: the exact text that encoding
 * gives, which documents decoding takes or refuses, and a few rules of the model types themselves.
 * Decoding cases start from one valid document held as text, swap pieces of it and decode the
 * result, so a failure points at the piece that was changed. Encoding cases that expect a fixed
 * text overwrite the generated ids and clock times first, because these differ from one execution
 * to the next. Round trips compare one encoded text with another. The tests share only constants
 * and helpers, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "sorvo/error.h"
#include "sorvo/json_writer.h"
#include "sorvo/pipeline.h"

namespace {

// Upper case, while the library document below holds the same id in lower case. Comparing text()
// with this constant therefore also checks that decoding normalises the case.
constexpr std::string_view kPipelineID = "0B5E3C7A-9D1F-4E2A-8C6B-1A2B3C4D5E6F";
// Equal to the id of the history entry in the library document, and to the upper-case form of the
// id parsed in the test of finished runs.
constexpr std::string_view kRunID = "6F5E4D3C-2B1A-4C9D-8E7F-A1B2C3D4E5F6";

// Takes the value without looking at the parse result first, so pass it well-formed ids only.
SorvoUUID uuid(std::string_view text) { return SorvoUUID::parse(text).value(); }

// The byte-for-byte expectations are written for this layout. The round-trip tests use it too,
// which lets both sides be compared as plain strings.
std::string pretty(const SorvoJSON::Value& v) { return SorvoJSON::write(v, SorvoJSON::Layout::pretty); }

// A valid library document; each decoding case below changes one piece of it.
constexpr std::string_view kValidLibrary =
    R"({"version":1,"pipelines":[{"id":"0b5e3c7a-9d1f-4e2a-8c6b-1a2b3c4d5e6f","name":"Orders",)"
    R"("source":{"kind":"http","location":"https://example.com/orders","table":"","arrayKey":"items",)"
    R"("format":"json","credentialID":"cred-1"},"rules":[],"destination":"/tmp/out","outputFormat":"tsv",)"
    R"("includeProfile":false,"schedule":{"minutes":20000},"nextRun":745000000.5,)"
    R"("validatedSchema":["a:number","b:unknown"],"validatedFingerprint":"ff",)"
    R"("history":[{"id":"6F5E4D3C-2B1A-4C9D-8E7F-A1B2C3D4E5F6","started":745000000,"ended":745000002.25,)"
    R"("status":"failed","inputRows":3,"outputRows":2,"outputBytes":17,"outputPath":"/tmp/out/r",)"
    R"("error":"Boom.","definitionFingerprint":"abc"}],"created":700000000.125}]})";

// Changes the first match only. The key "id" occurs in the pipeline and in its run, so a pattern
// for it has to include the value to reach the right one. A pattern that is not found is reported
// with its text, so that a typo in a case is not mistaken for a fault in the decoder.
std::string replaced(std::string_view from, std::string_view to) {
  std::string doc(kValidLibrary);
  const auto at = doc.find(from);
  // ADD_FAILURE may be used in a function that returns a value, which the ASSERT macros do not
  // allow. It does not stop the test: the caller goes on with the unchanged document.
  if (at == std::string::npos) ADD_FAILURE() << "test document lacks " << from;
  else doc.replace(at, from.size(), to);
  return doc;
}

}  // namespace

// The expected text fixes the writer's rules: keys in alphabetical order, a slash written as \/, a
// space on both sides of the colon and a blank line inside an empty array. Optionals without a
// value, such as nextRun and validatedSchema, leave no key at all.
TEST(PipelineJSONTest, NewPipelineEncodesByteForByte) {
  SorvoPipeline p("Orders", SorvoSource{SorvoSourceKind::file, "/data/orders.csv", "", "", SorvoFormat::csv, ""},
                  "/tmp/out");
  // The constructor gives a new id and the current time, so both are overwritten to make the text
  // predictable.
  p.id = uuid(kPipelineID);
  // One eighth is exact in binary, so the expected digits do not depend on rounding.
  p.created = 700000000.125;
  EXPECT_EQ(pretty(p.toJSON()),
            "{\n"
            "  \"created\" : 700000000.125,\n"
            "  \"destination\" : \"\\/tmp\\/out\",\n"
            "  \"history\" : [\n"
            "\n"
            "  ],\n"
            "  \"id\" : \"0B5E3C7A-9D1F-4E2A-8C6B-1A2B3C4D5E6F\",\n"
            "  \"includeProfile\" : true,\n"
            "  \"name\" : \"Orders\",\n"
            "  \"outputFormat\" : \"csv\",\n"
            "  \"rules\" : [\n"
            "\n"
            "  ],\n"
            "  \"schedule\" : {\n"
            "    \"minutes\" : 0\n"
            "  },\n"
            "  \"source\" : {\n"
            "    \"arrayKey\" : \"\",\n"
            "    \"credentialID\" : \"\",\n"
            "    \"format\" : \"csv\",\n"
            "    \"kind\" : \"file\",\n"
            "    \"location\" : \"\\/data\\/orders.csv\",\n"
            "    \"table\" : \"\"\n"
            "  }\n"
            "}");
}

TEST(PipelineJSONTest, FinishedAndRunningRunsEncodeByteForByte) {
  SorvoRun run(SorvoRunStatus::succeeded);
  // Parsed from lower case but expected in upper case in the output.
  run.id = uuid("6f5e4d3c-2b1a-4c9d-8e7f-a1b2c3d4e5f6");
  run.started = 745000000.5;
  run.ended = 745000002.25;
  run.inputRows = 10;
  run.outputRows = 8;
  run.outputBytes = 120;
  run.outputPath = "/tmp/out/Orders 1";
  run.definitionFingerprint = "0123abcd";
  EXPECT_EQ(pretty(run.toJSON()),
            "{\n"
            "  \"definitionFingerprint\" : \"0123abcd\",\n"
            "  \"ended\" : 745000002.25,\n"
            "  \"id\" : \"6F5E4D3C-2B1A-4C9D-8E7F-A1B2C3D4E5F6\",\n"
            "  \"inputRows\" : 10,\n"
            "  \"outputBytes\" : 120,\n"
            "  \"outputPath\" : \"\\/tmp\\/out\\/Orders 1\",\n"
            "  \"outputRows\" : 8,\n"
            "  \"started\" : 745000000.5,\n"
            "  \"status\" : \"succeeded\"\n"
            "}");

  // A run still in progress writes its counts as zeros, while ended, outputPath, error and
  // definitionFingerprint have no value and therefore no key.
  SorvoRun running(SorvoRunStatus::running);
  running.id = uuid(kRunID);
  running.started = 1.5;
  EXPECT_EQ(pretty(running.toJSON()),
            "{\n"
            "  \"id\" : \"6F5E4D3C-2B1A-4C9D-8E7F-A1B2C3D4E5F6\",\n"
            "  \"inputRows\" : 0,\n"
            "  \"outputBytes\" : 0,\n"
            "  \"outputRows\" : 0,\n"
            "  \"started\" : 1.5,\n"
            "  \"status\" : \"running\"\n"
            "}");
}

TEST(PipelineJSONTest, ConstructorsGiveTheDocumentedDefaults) {
  // Read before the objects are built, so their clock times cannot be smaller unless the clock is
  // set back. The checks allow equality because two readings in a row may give the same value.
  const double before = SorvoDate::now();
  const SorvoRun run(SorvoRunStatus::running);
  const SorvoPipeline p("n", SorvoSource{SorvoSourceKind::sqlite, "/db", "t", "", SorvoFormat::json, ""}, "/out");
  EXPECT_GE(run.started, before);
  EXPECT_GE(p.created, before);
  // Two runs made with the same status must still get different ids.
  EXPECT_NE(run.id, SorvoRun(SorvoRunStatus::running).id);
  EXPECT_NE(p.id, SorvoUUID());
  EXPECT_EQ(p.outputFormat, SorvoFormat::csv);
  EXPECT_TRUE(p.includeProfile);
  EXPECT_TRUE(p.schedule.isManual());
  // One check covers five optionals: it fails as soon as one of them holds a value, without
  // telling which.
  EXPECT_FALSE(p.nextRun || p.validatedSchema || p.validatedFingerprint || run.ended || run.error);
  EXPECT_TRUE(p.rules.empty() && p.history.empty());
  EXPECT_EQ(SorvoLibrary().version, 1);
}

TEST(PipelineJSONTest, DecodesEveryMemberAsStored) {
  const SorvoLibrary lib = SorvoLibrary::fromJSON(kValidLibrary);
  // Has to be an ASSERT, since the next line indexes the vector and that is undefined when it is
  // empty.
  ASSERT_EQ(lib.pipelines.size(), 1u);
  const SorvoPipeline& p = lib.pipelines[0];
  EXPECT_EQ(p.id.text(), kPipelineID) << "a lower-case UUID in a file still decodes";
  EXPECT_EQ(p.name, "Orders");
  EXPECT_EQ(p.source, (SorvoSource{SorvoSourceKind::http, "https://example.com/orders", "", "items",
                                   SorvoFormat::json, "cred-1"}));
  EXPECT_EQ(p.destination, "/tmp/out");
  EXPECT_EQ(p.outputFormat, SorvoFormat::tsv);
  EXPECT_FALSE(p.includeProfile);
  EXPECT_EQ(p.schedule.minutes, 20000) << "decoded schedules are not clamped";
  // Comparing an optional with a plain number is true only if it holds a value and that value is
  // equal, so this also checks that the member is present. The same goes for the other optional
  // members here.
  EXPECT_EQ(p.nextRun, 745000000.5);
  EXPECT_EQ(p.validatedSchema, (std::vector<std::string>{"a:number", "b:unknown"}));
  EXPECT_EQ(p.validatedFingerprint, "ff");
  EXPECT_EQ(p.created, 700000000.125);
  ASSERT_EQ(p.history.size(), 1u);
  const SorvoRun& r = p.history[0];
  EXPECT_EQ(r.id.text(), kRunID);
  EXPECT_EQ(r.status, SorvoRunStatus::failed);
  // The document stores this date without a fraction, so a whole number must be accepted where a
  // real one is expected.
  EXPECT_EQ(r.started, 745000000);
  EXPECT_EQ(r.ended, 745000002.25);
  EXPECT_EQ(r.inputRows, 3);
  EXPECT_EQ(r.outputRows, 2);
  EXPECT_EQ(r.outputBytes, 17);
  EXPECT_EQ(r.outputPath, "/tmp/out/r");
  EXPECT_EQ(r.error, "Boom.");
  EXPECT_EQ(r.definitionFingerprint, "abc");
}

// Covers what the fixed document leaves out: rules, a daily schedule, a name with quotes and
// non-ASCII letters, and more than one pipeline.
TEST(PipelineJSONTest, LibraryRoundTripsThroughItsOwnEncoding) {
  SorvoLibrary lib;
  SorvoPipeline p("Ünïcode \"name\"", SorvoSource{SorvoSourceKind::sqlite, "/db.sqlite", "t", "", SorvoFormat::csv, "x"},
                  "/out");
  p.rules.push_back(SorvoRule::make(SorvoOperation::aggregate, "amount", "", "total", {}, {"region", "city"},
                                    SorvoComparison::equals, SorvoAggregate::sum, false));
  p.rules.push_back(SorvoRule::make(SorvoOperation::filter, "amount", "10", "", {}, {}, SorvoComparison::greaterThan));
  p.schedule = SorvoSchedule::daily(7, 30);
  // 0.1 has no exact binary form, so this checks that a date read back is written with the same
  // digits again.
  p.nextRun = 0.1;
  // Present but empty, which differs from absent: decoding must give an empty vector here, not an
  // optional without a value.
  p.validatedSchema = std::vector<std::string>{};
  p.history.push_back(SorvoRun(SorvoRunStatus::canceled));
  p.history.push_back(SorvoRun(SorvoRunStatus::interrupted));
  lib.pipelines.push_back(p);
  lib.pipelines.push_back(SorvoPipeline("second", p.source, "/out2"));

  const std::string first = pretty(lib.toJSON());
  const SorvoLibrary back = SorvoLibrary::fromJSON(first);
  // Comparing the texts covers each encoded member at once, ids and dates included. It cannot
  // notice a member that encoding drops both times, so the checks below look at decoded values
  // directly.
  EXPECT_EQ(pretty(back.toJSON()), first);
  ASSERT_EQ(back.pipelines.size(), 2u);
  EXPECT_EQ(back.pipelines[0].rules, p.rules);
  EXPECT_EQ(back.pipelines[0].schedule, p.schedule);
  EXPECT_EQ(back.pipelines[0].validatedSchema, std::vector<std::string>{}) << "an empty schema stays present";
}

TEST(PipelineJSONTest, DecodingRefusesMissingWrongAndUnknownValues) {
  struct Case {
    const char* name;
    // The first match is replaced, so a key that is used at several levels needs enough text
    // around it to pick the right one.
    std::string_view from;
    // Empty to remove the member. In that case the text to find includes one neighbouring comma,
    // before or after the member, so that the rest stays well-formed JSON and the missing member
    // is the only fault.
    std::string_view to;
    const char* member;  // named by the error
  };
  // Renaming a key, as from "source" to "src", counts as removing it because unknown members are
  // skipped, and spares matching the whole nested object. When the source becomes a text, its old
  // object moves to the unknown member "x" for the same reason. The value 9223372036854775808 is 2
  // to the power of 63, one more than a signed 64-bit integer can hold. The bad UUID lacks its
  // last group.
  const Case cases[] = {
      {"library without version", R"("version":1,)", "", "version"},
      {"library without pipelines", R"(,"pipelines":[)", R"(,"other":[)", "pipelines"},
      {"pipeline without id", R"("id":"0b5e3c7a-9d1f-4e2a-8c6b-1a2b3c4d5e6f",)", "", "id"},
      {"pipeline without name", R"("name":"Orders",)", "", "name"},
      {"pipeline without source", R"("source":{)", R"("src":{)", "source"},
      {"pipeline without rules", R"("rules":[],)", "", "rules"},
      {"pipeline without destination", R"("destination":"/tmp/out",)", "", "destination"},
      {"pipeline without outputFormat", R"("outputFormat":"tsv",)", "", "outputFormat"},
      {"pipeline without includeProfile", R"("includeProfile":false,)", "", "includeProfile"},
      {"pipeline without schedule", R"("schedule":{"minutes":20000},)", "", "schedule"},
      {"pipeline without history", R"("history":[)", R"("hist":[)", "history"},
      {"pipeline without created", R"(,"created":700000000.125)", "", "created"},
      {"source without kind", R"("kind":"http",)", "", "kind"},
      {"source without location", R"("location":"https://example.com/orders",)", "", "location"},
      {"source without table", R"("table":"",)", "", "table"},
      {"source without arrayKey", R"("arrayKey":"items",)", "", "arrayKey"},
      {"source without format", R"("format":"json",)", "", "format"},
      {"source without credentialID", R"(,"credentialID":"cred-1")", "", "credentialID"},
      {"schedule without minutes", R"({"minutes":20000})", "{}", "minutes"},
      {"run without id", R"("id":"6F5E4D3C-2B1A-4C9D-8E7F-A1B2C3D4E5F6",)", "", "id"},
      {"run without started", R"("started":745000000,)", "", "started"},
      {"run without status", R"("status":"failed",)", "", "status"},
      {"run without inputRows", R"("inputRows":3,)", "", "inputRows"},
      {"run without outputRows", R"("outputRows":2,)", "", "outputRows"},
      {"run without outputBytes", R"("outputBytes":17,)", "", "outputBytes"},
      {"null for a required member", R"("name":"Orders")", R"("name":null)", "name"},
      {"text for a Boolean", R"("includeProfile":false)", R"("includeProfile":"false")", "includeProfile"},
      {"text for an integer", R"("minutes":20000)", R"("minutes":"20000")", "minutes"},
      {"fraction for an integer", R"("inputRows":3)", R"("inputRows":3.5)", "inputRows"},
      {"integer past 64 bits", R"("inputRows":3)", R"("inputRows":9223372036854775808)", "inputRows"},
      {"real past 64 bits", R"("outputRows":2)", R"("outputRows":-1e300)", "outputRows"},
      {"text for a date", R"("created":700000000.125)", R"("created":"2023-03-08")", "created"},
      {"object for a list", R"("validatedSchema":["a:number","b:unknown"])", R"("validatedSchema":{"a":"number"})",
       "validatedSchema"},
      {"number in the schema", R"(["a:number",)", R"([1,)", "validatedSchema"},
      {"source as a text", R"("source":{"kind":"http",)", R"("source":"http","x":{"kind":"http",)", "source"},
      {"bad UUID", R"("id":"0b5e3c7a-9d1f-4e2a-8c6b-1a2b3c4d5e6f")", R"("id":"0b5e3c7a-9d1f-4e2a-8c6b")", "id"},
      {"upper-case source kind", R"("kind":"http")", R"("kind":"HTTP")", "kind"},
      {"capitalised status", R"("status":"failed")", R"("status":"Failed")", "status"},
      {"unknown output format", R"("outputFormat":"tsv")", R"("outputFormat":"xlsx")", "outputFormat"},
      {"British cancelled", R"("status":"failed")", R"("status":"cancelled")", "status"},
      {"optional member of the wrong type", R"("error":"Boom.")", R"("error":5)", "error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string doc = replaced(c.from, c.to);
    try {
      SorvoLibrary::fromJSON(doc);
      // Reached only if nothing was thrown. Without it a document that decodes would pass
      // unnoticed, since the other check sits in the catch block.
      ADD_FAILURE() << "decoded";
    } catch (const SorvoSystemError& e) {
      // The name is searched for together with its curly quotes, so that "id" is not found inside
      // a word such as "invalid". The rest of the wording stays free to change. An exception of
      // another type is not caught here and ends the test as a failure, leaving the later rows
      // untried.
      EXPECT_NE(std::string(e.what()).find(std::string("‘") + c.member + "’"), std::string::npos) << e.what();
    }
  }
}

TEST(PipelineJSONTest, DecodingRefusesTextThatIsNotJSON) {
  // The texts "[]" and "null" are valid JSON but no objects, so they must be refused as well. The
  // last one is a complete library followed by a stray character, which checks that decoding reads
  // to the end of the text.
  for (std::string_view text : {"", "{", "[]", "null", R"({"version":1,"pipelines":[]} x)"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(SorvoLibrary::fromJSON(text), SorvoSystemError);
  }
}

TEST(PipelineJSONTest, NullOptionalsReadAsAbsentAndUnknownMembersAreIgnored) {
  std::string doc(kValidLibrary);
  // All edits go into one document and touch separate pieces, so their order does not matter.
  // Unknown members are added to the library, the pipeline, the schedule, the source and the run,
  // which shows that they are skipped at each level.
  const std::pair<std::string_view, std::string_view> edits[] = {
      {R"("nextRun":745000000.5)", R"("nextRun":null,"extra":{"deep":[1]})"},
      {R"("validatedSchema":["a:number","b:unknown"])", R"("validatedSchema":null)"},
      {R"("validatedFingerprint":"ff")", R"("validatedFingerprint":null)"},
      {R"({"minutes":20000})", R"({"minutes":5,"dailyHour":null,"dailyMinute":null,"weekday":3})"},
      {R"("ended":745000002.25)", R"("ended":null,"note":"x")"},
      {R"("outputPath":"/tmp/out/r")", R"("outputPath":null)"},
      {R"("error":"Boom.")", R"("error":null)"},
      {R"("definitionFingerprint":"abc")", R"("definitionFingerprint":null)"},
      {R"("credentialID":"cred-1")", R"("credentialID":"cred-1","token":"never read")"},
      {R"({"version":1,)", R"({"app":"x","version":1,)"},
  };
  // Unlike in replaced(), a piece that is not found makes replace throw std::out_of_range, because
  // find then gives npos.
  for (const auto& [from, to] : edits) doc.replace(doc.find(from), from.size(), to);

  const SorvoLibrary lib = SorvoLibrary::fromJSON(doc);
  const SorvoPipeline& p = lib.pipelines.at(0);
  EXPECT_FALSE(p.nextRun || p.validatedSchema || p.validatedFingerprint);
  // With dailyHour and dailyMinute null, only the minutes count, and the result equals a plain
  // interval.
  EXPECT_EQ(p.schedule, SorvoSchedule::interval(5));
  const SorvoRun& r = p.history.at(0);
  EXPECT_FALSE(r.ended || r.outputPath || r.error || r.definitionFingerprint);

  // Left-out optionals decode the same way as nulls.
  const std::string encoded = pretty(lib.toJSON());
  // Searching the whole text is enough because no name or value left in the document contains this
  // word.
  EXPECT_EQ(encoded.find("null"), std::string::npos);
  EXPECT_EQ(pretty(SorvoLibrary::fromJSON(encoded).toJSON()), encoded);
}

TEST(PipelineJSONTest, SingleRunDocumentDecodes) {
  // Keeps its generated id and start time, so a real clock reading with an arbitrary fraction
  // makes the trip.
  SorvoRun run(SorvoRunStatus::running);
  const SorvoRun back = SorvoRun::fromJSON(pretty(run.toJSON()));
  EXPECT_EQ(back.id, run.id);
  EXPECT_EQ(back.started, run.started) << "dates round-trip exactly";
  // Well-formed JSON with a valid id, refused because the other required members are absent.
  EXPECT_THROW(SorvoRun::fromJSON(R"({"id":"6F5E4D3C-2B1A-4C9D-8E7F-A1B2C3D4E5F6"})"), SorvoSystemError);
}

TEST(PipelineJSONTest, RawValuesMatchExactly) {
  for (auto kind : SorvoModelNames::allSourceKinds)
    EXPECT_EQ(SorvoModelNames::sourceKind(SorvoModelNames::raw(kind)), kind);
  for (auto format : SorvoModelNames::allFormats)
    EXPECT_EQ(SorvoModelNames::format(SorvoModelNames::raw(format)), format);
  // The statuses are listed by hand, so a new one has to be added here, whereas the two loops
  // above follow the lists in SorvoModelNames.
  for (auto status : {SorvoRunStatus::running, SorvoRunStatus::succeeded, SorvoRunStatus::failed,
                      SorvoRunStatus::canceled, SorvoRunStatus::interrupted})
    EXPECT_EQ(SorvoModelNames::runStatus(SorvoModelNames::raw(status)), status);
  // The loops accept any spelling that is used consistently. This line fixes the one that goes
  // into files.
  EXPECT_EQ(SorvoModelNames::raw(SorvoRunStatus::canceled), "canceled");
  // Each text goes to all three parsers. They match case exactly and do not trim, as "sqlite "
  // with its trailing blank shows.
  for (std::string_view bad : {"File", "CSV", "sqlite ", "", "Running"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(SorvoModelNames::sourceKind(bad) || SorvoModelNames::format(bad) ||
                 SorvoModelNames::runStatus(bad));
  }
  EXPECT_EQ(SorvoModelNames::title(SorvoSourceKind::http), "HTTP API");
  EXPECT_EQ(SorvoModelNames::symbol(SorvoSourceKind::sqlite), "externaldrive");
}

TEST(PipelineJSONTest, SourceEqualityUsesCanonicalEquivalence) {
  // The same letter in two forms: one code point, U+00E9, here, and below a plain e followed by
  // the combining accent U+0301. The bytes differ but the texts are canonically equivalent, so the
  // sources must be equal. A hex escape takes in all hex digits that follow it, so keep a
  // character such as the dot right after it.
  const SorvoSource composed{SorvoSourceKind::file, "/data/caf\xC3\xA9.csv", "", "", SorvoFormat::csv, ""};
  SorvoSource decomposed = composed;
  decomposed.location = "/data/cafe\xCC\x81.csv";
  EXPECT_EQ(composed, decomposed);
  // A real difference in one member must still count, which rules out an equality that accepts
  // everything.
  SorvoSource other = composed;
  other.format = SorvoFormat::tsv;
  EXPECT_FALSE(composed == other);
}

// History is held newest first: the failed run at index 0 is passed over, and the success at index
// 1 wins over the older one at index 2.
TEST(PipelineJSONTest, LastSuccessIsTheNewestSucceededRun) {
  SorvoPipeline p("n", SorvoSource{SorvoSourceKind::file, "/in", "", "", SorvoFormat::csv, ""}, "/out");
  EXPECT_FALSE(p.lastSuccess());
  p.history = {SorvoRun(SorvoRunStatus::failed), SorvoRun(SorvoRunStatus::succeeded),
               SorvoRun(SorvoRunStatus::succeeded)};
  ASSERT_TRUE(p.lastSuccess());
  EXPECT_EQ(p.lastSuccess()->id, p.history[1].id);
  // A history without a success must give no value, just like the empty history above.
  p.history = {SorvoRun(SorvoRunStatus::failed), SorvoRun(SorvoRunStatus::canceled)};
  EXPECT_FALSE(p.lastSuccess());
}
