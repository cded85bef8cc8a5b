#include "sorvo/fingerprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>

namespace {

SorvoPipeline fixedPipeline() {
  SorvoPipeline p("Orders", SorvoSource{SorvoSourceKind::file, "/data/in.csv", "", "", SorvoFormat::csv, ""},
                  "/tmp/out");
  SorvoRule rule = SorvoRule::make(SorvoOperation::filter, "amount", "10", "", {}, {}, SorvoComparison::greaterThan);
  rule.id = SorvoUUID::parse("5F2C8A41-7B3D-4E6F-9A0B-C1D2E3F40516").value();
  p.rules.push_back(rule);
  return p;
}

}  // namespace

TEST(FingerprintTest, GoldenDefinitionAndDigest) {
  const SorvoPipeline p = fixedPipeline();
  // Compact, keys sorted at every level, every slash escaped.
  EXPECT_EQ(SorvoFingerprint::definition(p),
            R"({"destination":"\/tmp\/out","format":"csv","profile":true,"rules":[{"aggregate":"count",)"
            R"("ascending":true,"column":"amount","columns":[],"comparison":"greaterThan","groupBy":[],)"
            R"("id":"5F2C8A41-7B3D-4E6F-9A0B-C1D2E3F40516","operation":"filter","output":"","value":"10"}],)"
            R"("source":{"arrayKey":"","credentialID":"","format":"csv","kind":"file","location":"\/data\/in.csv",)"
            R"("table":""}})");
  EXPECT_EQ(p.fingerprint(), "10980b03a055c100886d633c02cfff29086142f56ac01e5a98c8e8d6fb478bf9");
  EXPECT_EQ(SorvoFingerprint::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(FingerprintTest, CoversTheDefinitionAndNothingElse) {
  struct Case {
    const char* name;
    std::function<void(SorvoPipeline&)> change;
    bool changesFingerprint;
  };
  const Case cases[] = {
      {"name", [](SorvoPipeline& p) { p.name = "Renamed"; }, false},
      {"id", [](SorvoPipeline& p) { p.id = SorvoUUID::random(); }, false},
      {"schedule", [](SorvoPipeline& p) { p.schedule = SorvoSchedule::daily(9, 0); }, false},
      {"next run", [](SorvoPipeline& p) { p.nextRun = 12.0; }, false},
      {"history", [](SorvoPipeline& p) { p.history.push_back(SorvoRun(SorvoRunStatus::succeeded)); }, false},
      {"created", [](SorvoPipeline& p) { p.created += 100; }, false},
      {"validation record", [](SorvoPipeline& p) {
         p.validatedSchema = std::vector<std::string>{"a:text"};
         p.validatedFingerprint = "x";
       }, false},
      {"rule id", [](SorvoPipeline& p) { p.rules[0].id = SorvoUUID::random(); }, true},
      {"rule value", [](SorvoPipeline& p) { p.rules[0].value = "11"; }, true},
      {"unused rule field", [](SorvoPipeline& p) { p.rules[0].ascending = false; }, true},
      {"added rule", [](SorvoPipeline& p) { p.rules.push_back(SorvoRule::make(SorvoOperation::trim, "a")); }, true},
      {"credential id", [](SorvoPipeline& p) { p.source.credentialID = "token-2"; }, true},
      {"source kind", [](SorvoPipeline& p) { p.source.kind = SorvoSourceKind::sqlite; }, true},
      {"source location", [](SorvoPipeline& p) { p.source.location = "/data/other.csv"; }, true},
      {"source table", [](SorvoPipeline& p) { p.source.table = "t"; }, true},
      {"array key", [](SorvoPipeline& p) { p.source.arrayKey = "items"; }, true},
      {"input format", [](SorvoPipeline& p) { p.source.format = SorvoFormat::tsv; }, true},
      {"destination", [](SorvoPipeline& p) { p.destination = "/tmp/out2"; }, true},
      {"output format", [](SorvoPipeline& p) { p.outputFormat = SorvoFormat::json; }, true},
      {"statistics switch", [](SorvoPipeline& p) { p.includeProfile = false; }, true},
  };
  const SorvoPipeline base = fixedPipeline();
  const std::string original = base.fingerprint();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SorvoPipeline changed = base;
    c.change(changed);
    EXPECT_EQ(changed.fingerprint() != original, c.changesFingerprint);
  }
}

TEST(FingerprintTest, RuleOrderMattersAndTheDigestIsLowerCaseHex) {
  SorvoPipeline p = fixedPipeline();
  p.rules.push_back(SorvoRule::make(SorvoOperation::sort, "amount", "", "", {}, {}, SorvoComparison::equals,
                                    SorvoAggregate::count, false));
  const std::string before = p.fingerprint();
  std::swap(p.rules[0], p.rules[1]);
  EXPECT_NE(p.fingerprint(), before);
  EXPECT_EQ(before.size(), 64u);
  EXPECT_TRUE(std::all_of(before.begin(), before.end(),
                          [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }));
}

TEST(FingerprintTest, ValidationNeedsAMatchingFingerprintAndAStoredSchema) {
  struct Case {
    const char* name;
    std::function<void(SorvoPipeline&)> setup;
    bool validated;
  };
  const Case cases[] = {
      {"fresh pipeline", [](SorvoPipeline&) {}, false},
      {"matching fingerprint, no schema", [](SorvoPipeline& p) { p.validatedFingerprint = p.fingerprint(); }, false},
      {"schema, no fingerprint", [](SorvoPipeline& p) { p.validatedSchema = std::vector<std::string>{"a:text"}; },
       false},
      {"matching fingerprint, empty schema", [](SorvoPipeline& p) {
         p.validatedFingerprint = p.fingerprint();
         p.validatedSchema = std::vector<std::string>{};
       }, true},
      {"upper-case stored fingerprint", [](SorvoPipeline& p) {
         std::string upper = p.fingerprint();
         std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
         p.validatedFingerprint = upper;
         p.validatedSchema = std::vector<std::string>{};
       }, false},
      {"definition changed after preview", [](SorvoPipeline& p) {
         p.validatedFingerprint = p.fingerprint();
         p.validatedSchema = std::vector<std::string>{"a:text"};
         p.destination = "/elsewhere";
       }, false},
      {"renamed after preview", [](SorvoPipeline& p) {
         p.validatedFingerprint = p.fingerprint();
         p.validatedSchema = std::vector<std::string>{"a:text"};
         p.name = "New name";
       }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SorvoPipeline p = fixedPipeline();
    c.setup(p);
    EXPECT_EQ(p.isValidated(), c.validated);
  }
}
