#include "src/lib/kisayollar.hpp"

#include <array>
#include <optional>
#include <string_view>

#include "src/lib/page_arguments.hpp"

namespace melvo_lib {
namespace {

constexpr std::string_view record_expectation = "struct Kisayollar";
constexpr std::string_view field_expectation = "a string";
constexpr std::string_view too_short_expectation = "struct Kisayollar with 3 elements";
constexpr std::string_view too_long_expectation = "fewer elements in array";

// Field order of the record, which is also the order of the array form.
constexpr std::array<std::string_view, 3> field_names{"ptt", "mik", "kulaklik"};

// The fields in the byte order of their keys ("kulaklik" < "mik" < "ptt"): a
// wrong member is reported in the order in which an object's members are
// visited, and members with other keys are never looked at.
constexpr std::array<std::size_t, 3> fields_in_key_order{2, 1, 0};

using Texts = std::array<std::optional<std::string>, 3>;

Kisayollar make_record(Texts& texts) {
  return Kisayollar{std::move(*texts[0]), std::move(*texts[1]), std::move(*texts[2])};
}

std::expected<Kisayollar, std::string> read_object(const nlohmann::json& object) {
  Texts texts;
  for (const std::size_t field : fields_in_key_order) {
    const auto member = object.find(field_names[field]);
    if (member == object.end()) continue;
    if (!member->is_string()) {
      return std::unexpected(invalid_type_reason(*member, field_expectation));
    }
    texts[field] = member->get_ref<const std::string&>();
  }
  for (std::size_t field = 0; field < texts.size(); ++field) {
    if (!texts[field]) return std::unexpected(missing_field_reason(field_names[field]));
  }
  return make_record(texts);
}

std::expected<Kisayollar, std::string> read_array(const nlohmann::json& array) {
  Texts texts;
  for (std::size_t field = 0; field < texts.size(); ++field) {
    if (field >= array.size()) {
      return std::unexpected(invalid_length_reason(field, too_short_expectation));
    }
    const nlohmann::json& element = array[field];
    if (!element.is_string()) {
      return std::unexpected(invalid_type_reason(element, field_expectation));
    }
    texts[field] = element.get_ref<const std::string&>();
  }
  // Elements after the third are counted, never examined.
  if (array.size() > texts.size()) {
    return std::unexpected(invalid_length_reason(array.size(), too_long_expectation));
  }
  return make_record(texts);
}

}  // namespace

std::expected<Kisayollar, std::string> read_kisayollar(const nlohmann::json& value) {
  if (value.is_object()) return read_object(value);
  if (value.is_array()) return read_array(value);
  return std::unexpected(invalid_type_reason(value, record_expectation));
}

}  // namespace melvo_lib
