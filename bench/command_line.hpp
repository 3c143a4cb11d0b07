#pragma once
// A benchmark's command line: the subject options (see subject.hpp) and its
// own numbers and switches, each named in a table.
#include <optional>
#include <string>
#include <vector>

#include "bench/subject.hpp"

namespace bench {

struct NumberOption {
  std::string name;  // "--rounds"
  int* value;
  int least;  // the smallest value it takes
};

struct SwitchOption {
  std::string name;
  bool* value;
};

// The subjects, or nothing after printing the usage for a bad command line.
std::optional<std::vector<Subject>> read_command_line(int argc, char** argv, const std::vector<NumberOption>& numbers,
                                                      const std::vector<SwitchOption>& switches = {});

}  // namespace bench
