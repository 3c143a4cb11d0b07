/*
 * Package identity of the program, filled by build_app_context; defaulted == compares every field,
 * the SemanticVersion included.
 */
#pragma once
#include <string>

#include "context/semantic_version.hpp"

namespace melvo_context {

struct PackageDetails {
  std::string package_name;
  SemanticVersion package_version;
  std::string package_authors;
  std::string package_description;
  std::string package_short_name;
  friend bool operator==(const PackageDetails&, const PackageDetails&) = default;
};

}  // namespace melvo_context
