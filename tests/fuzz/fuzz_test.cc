// The module fuzzer as a deterministic test: the seed corpus, then inputs
// from a seeded generator (TI_FUZZ_INPUTS of them, 300 by default, seed
// TI_FUZZ_SEED), and the oracle's own rules on programs written by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzHarness.h"

namespace titanium {
namespace fuzz {
namespace {

Harness& harness() {
  static Harness* instance = [] {
    auto* made = new Harness;
    made->warmUp();
    return made;
  }();
  return *instance;
}

// Runs the program and fails the test with it when anything broke a rule.
// TI_FUZZ_VERBOSE=1 prints each program before it runs, for a crash.
void expectClean(const Program& program, const std::string& name) {
  static const bool verbose = std::getenv("TI_FUZZ_VERBOSE") != nullptr;
  if (verbose) std::fprintf(stderr, "== %s\n%s", name.c_str(), program.describe().c_str());
  const std::vector<std::string> violations = harness().run(program);
  EXPECT_TRUE(violations.empty()) << name << ":\n"
                                  << joinLines(violations) << "program:\n"
                                  << program.describe();
}

Program script(const std::string& letters, const std::vector<std::string>& statements) {
  Program program;
  program.javaLetters = letters;
  for (const std::string& statement : statements) {
    program.steps.push_back({Step::kScript, statement});
  }
  return program;
}

long envNumber(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtol(text, nullptr, 10) : fallback;
}

// splitmix64: the same sequence on every machine.
std::uint64_t nextRandom(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The oracle must refuse what no rule allows; otherwise a clean run proves
// nothing.
TEST(ModuleFuzzTest, TheOracleRefusesWhatNoRuleAllows) {
  struct Case {
    const char* statement;
    const char* violation;
  };
  const Case cases[] = {
      {"__run(0, 'x', () => { throw new Error('plain'); })", "no translated Java exception"},
      {"__run(0, 'x', () => { throw 'not a bridge text'; })", "unexpected string"},
      {"__run(0, 'x', () => { throw {}; })", "object that nobody threw"},
      {"__run(0, 'x', () => { throw 7; })", "primitive that nobody threw"},
      {"__run(0, 'x', () => { throw new RangeError('made up'); })", "neither V8's nor"},
      {"__run(0, 'v', () => 1)", "void member returned a value"},
      {"__run(0, 's', () => 1)", "string member returned a non-string"},
      {"__run(0, 'b', () => 'true')", "non-boolean"},
      {"__run(0, 'd', () => '2')", "non-number"},
      {"__run(0, 'g', () => 'x')", "getBinding returned a primitive"},
      {"__run(0, 'c', () => 1)", "construction returned a primitive"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> violations = harness().run(script("a", {c.statement}));
    ASSERT_EQ(violations.size(), 1u) << c.statement << "\n" << joinLines(violations);
    EXPECT_NE(violations[0].find(c.violation), std::string::npos)
        << c.statement << " gave: " << violations[0];
  }
}

// ... and let through what the rules allow, the module's own outcomes included.
TEST(ModuleFuzzTest, TheOracleAcceptsWhatTheRulesAllow) {
  expectClean(script("i", {
                              "__run(0, 's', () => module.defaults())",
                              "__run(1, 'x', () => { throw __S(); })",
                              "__run(2, 'x', () => { throw 'app-thrown:mine'; })",
                              "__run(3, 'd', () => module.selectZoomLevel(''))",
                              "__run(4, 'v', () => module.emitFeedback())",
                              "__run(5, 'x', () => String(Symbol()) + 1)",
                              "__run(6, 'x', () => module.getViewPointForFramePoint(Symbol('s'), null))",
                          }),
              "allowed outcomes");
}

TEST(ModuleFuzzTest, TheSeedCorpusRunsClean) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(TI_FUZZ_CORPUS_DIR)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << "no seed inputs in " << TI_FUZZ_CORPUS_DIR;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    expectClean(harness().decode(bytes.data(), bytes.size()), file.filename().string());
  }
  RecordProperty("seed_inputs", static_cast<int>(files.size()));
}

TEST(ModuleFuzzTest, SeededInputsRunClean) {
  const long inputs = envNumber("TI_FUZZ_INPUTS", 300);
  std::uint64_t state = static_cast<std::uint64_t>(envNumber("TI_FUZZ_SEED", 1));
  for (long i = 0; i < inputs && !HasFailure(); ++i) {
    std::vector<std::uint8_t> bytes(16 + nextRandom(state) % 480);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(nextRandom(state));
    expectClean(harness().decode(bytes.data(), bytes.size()), "seeded input " + std::to_string(i));
  }
  RecordProperty("seeded_inputs", static_cast<int>(inputs));
}

// TI_FUZZ_PROGRAM=<file> replays a program in the text form that a failure
// prints (one step per line), e.g. to shrink it by hand; TI_FUZZ_REPEAT=<n>
// replays it n times, so that a reference leaked once per run shows.
TEST(ModuleFuzzTest, AProgramFromAFileRunsClean) {
  const char* path = std::getenv("TI_FUZZ_PROGRAM");
  if (path == nullptr) GTEST_SKIP() << "TI_FUZZ_PROGRAM is not set";
  std::ifstream in(path);
  ASSERT_TRUE(in) << "cannot read " << path;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const Program program = Program::parse(text);
  const long repeat = envNumber("TI_FUZZ_REPEAT", 1);
  for (long r = 0; r < repeat && !HasFailure(); ++r) expectClean(program, path);
}

}  // namespace
}  // namespace fuzz
}  // namespace titanium
