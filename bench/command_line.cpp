/*
 * Reads a benchmark's arguments: choose_subjects picks the subjects from the argument list, the
 * same list then goes to read_options against the number and switch tables, and any failure prints
 * a usage line built from those tables.
 */
#include "bench/command_line.hpp"

#include <charconv>
#include <iostream>

namespace bench {

namespace {

bool read_number(const std::string& text, const NumberOption& option) {
  int value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // The digits must fill the whole text and reach option.least, so "12x" fails on ptr and "0"
  // fails for a least of 1; the value is written only on success.
  if (result.ec != std::errc{} || result.ptr != text.data() + text.size() || value < option.least) return false;
  *option.value = value;
  return true;
}

bool read_options(const std::vector<std::string>& args, const std::vector<NumberOption>& numbers,
                  const std::vector<SwitchOption>& switches) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    bool known = false;
    for (const auto& option : numbers) {
      if (args[i] != option.name) continue;
      // A number option with no following argument fails; ++i steps past its value so that value
      // is not read as an option name.
      if (i + 1 >= args.size() || !read_number(args[++i], option)) return false;
      known = true;
    }
    for (const auto& option : switches) {
      if (args[i] != option.name) continue;
      *option.value = true;
      known = true;
    }
    // One argument matching no table entry rejects the whole command line.
    if (!known) return false;
  }
  return true;
}

}  // namespace

std::optional<std::vector<Subject>> read_command_line(int argc, char** argv, const std::vector<NumberOption>& numbers,
                                                      const std::vector<SwitchOption>& switches) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto choice = choose_subjects(args);
  // Both the subject choice and the options must succeed; a subject error is printed before the
  // usage.
  if (choice.error.empty() && read_options(args, numbers, switches)) return std::move(choice.subjects);
  if (!choice.error.empty()) std::cerr << choice.error << "\n";
  std::cerr << "usage: " << argv[0];
  for (const auto& option : numbers) std::cerr << " [" << option.name << " N>=" << option.least << "]";
  for (const auto& option : switches) std::cerr << " [" << option.name << "]";
  std::cerr << " " << subject_usage() << "\n";
  return std::nullopt;
}

}  // namespace bench
