#pragma once
// The programs a benchmark compares: the program as built here (and, when
// given, the program built with another backend), and the minimal program of
// each stack, the floor that the program's figures are held against.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/harness/process.hpp"

namespace bench {

struct Subject {
  std::string name;    // "melvo-gtk", "floor-gtk", ...
  std::string stack;   // "gtk" or "qt"
  bool floor = false;  // a minimal program, given the page address and its own arguments
  std::string binary;
  // Its home, kept over all rounds of a run as a user's is: its storage,
  // the engine's caches and the graphics driver's shader cache are those of
  // its earlier starts, except in the first (warm-up) round.
  std::shared_ptr<const e2e::TempDir> home = std::make_shared<const e2e::TempDir>();
};

// The subjects of one run: this build's program, the floors that were built,
// and the programs of other builds named on the command line with
// --melvo-gtk PATH or --melvo-qt PATH (built for the same front-end address).
struct SubjectChoice {
  std::vector<Subject> subjects;
  std::string error;  // set when an argument was unusable
};

// Takes --melvo-gtk / --melvo-qt out of args; leaves the other arguments.
SubjectChoice choose_subjects(std::vector<std::string>& args);

// The floor of a program's stack, or the other stack's program, among subjects.
std::optional<std::size_t> floor_of(const std::vector<Subject>& subjects, const Subject& melvo);
std::optional<std::size_t> program_of(const std::vector<Subject>& subjects, const std::string& stack);

// Which subject a benchmark holds against which: each program against its
// stack's floor (held to the goals), and the program of one backend against
// the other's (shown only).
struct Pairing {
  std::size_t subject = 0;
  std::size_t against = 0;
  bool with_goals = false;
};
std::vector<Pairing> pairings(const std::vector<Subject>& subjects);

// The usage text of the subject options.
std::string subject_usage();

}  // namespace bench
