/*
 * Builds the benchmark's subject list: this build's program first, then any --melvo-gtk or
 * --melvo-qt program named on the command line, then the built floors of stacks that have a
 * program. Those options are taken out of args, and the rest are left for the caller. floor_of and
 * program_of look subjects up by stack and return vector indexes. pairings turns the list into the
 * comparisons a benchmark runs.
 */
#include "bench/subject.hpp"

#include <unistd.h>

namespace bench {

SubjectChoice choose_subjects(std::vector<std::string>& args) {
  SubjectChoice choice;
  choice.subjects.push_back({"melvo-" MELVO_BACKEND_NAME, MELVO_BACKEND_NAME, false, MELVO_BINARY});
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool other = args[i] == "--melvo-gtk" || args[i] == "--melvo-qt";
    if (!other) {
      rest.push_back(args[i]);
      continue;
    }
    const std::string stack = args[i].substr(std::string("--melvo-").size());
    // The path must name an executable file. Every error returns at once and leaves args
    // untouched, because args is only replaced at the end.
    if (i + 1 >= args.size() || access(args[i + 1].c_str(), X_OK) != 0) {
      choice.error = args[i] + " needs the path of a program built for this front-end address";
      return choice;
    }
    // This also catches an option naming the stack of this build's own program.
    if (program_of(choice.subjects, stack)) {
      choice.error = "the " + stack + " program is given twice (this build is " MELVO_BACKEND_NAME ")";
      return choice;
    }
    // The ++i consumes the path, so the loop does not read it as an option.
    choice.subjects.push_back({"melvo-" + stack, stack, false, args[++i]});
  }
  // A floor counts only beside a program of its stack.
#ifdef GTK_FLOOR_BINARY
  if (program_of(choice.subjects, "gtk")) choice.subjects.push_back({"floor-gtk", "gtk", true, GTK_FLOOR_BINARY});
#endif
#ifdef QT_FLOOR_BINARY
  if (program_of(choice.subjects, "qt")) choice.subjects.push_back({"floor-qt", "qt", true, QT_FLOOR_BINARY});
#endif
  // args is left holding only the arguments that were not subject options.
  args = std::move(rest);
  return choice;
}

std::optional<std::size_t> floor_of(const std::vector<Subject>& subjects, const Subject& melvo) {
  for (std::size_t i = 0; i < subjects.size(); ++i) {
    if (subjects[i].floor && subjects[i].stack == melvo.stack) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> program_of(const std::vector<Subject>& subjects, const std::string& stack) {
  for (std::size_t i = 0; i < subjects.size(); ++i) {
    if (!subjects[i].floor && subjects[i].stack == stack) return i;
  }
  return std::nullopt;
}

std::vector<Pairing> pairings(const std::vector<Subject>& subjects) {
  std::vector<Pairing> pairs;
  for (std::size_t i = 0; i < subjects.size(); ++i) {
    if (subjects[i].floor) continue;
    // Each program that has a floor of its stack gets a pairing held to the goals.
    if (auto floor = floor_of(subjects, subjects[i])) pairs.push_back({i, *floor, true});
  }
  const auto qt = program_of(subjects, "qt");
  const auto gtk = program_of(subjects, "gtk");
  // When both stacks have a program, qt is shown against gtk without goals.
  if (qt && gtk) pairs.push_back({*qt, *gtk, false});
  return pairs;
}

std::string subject_usage() { return "[--melvo-gtk PATH] [--melvo-qt PATH]"; }

}  // namespace bench
