/*
 * Finds a named argument in a page call's JSON body and builds the error texts the page gets when
 * it cannot be read. Reasons describe the offending value by kind, quoting strings with escapes
 * and writing floats in their shortest round-trip form. argument_error wraps a reason with the
 * argument and command names. read_muted and read_kisayollar_argument chain these steps:
 * find_argument first, then a type check or read_kisayollar, and each failure is wrapped exactly
 * once.
 */
#include "src/lib/page_arguments.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <variant>

#include "trellis/text/utf8.hpp"

namespace melvo_lib {
namespace {

constexpr std::string_view mikrofon_etiketi_command = "mikrofon_etiketi";
constexpr std::string_view muted_argument = "muted";
constexpr std::string_view kisayollari_ayarla_command = "kisayollari_ayarla";
constexpr std::string_view kisayollar_argument = "kisayollar";

// U+FFFD in UTF-8, written once for each byte that does not begin a valid sequence.
constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

std::string join(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (const std::string_view piece : pieces) out += piece;
  return out;
}

// The C0 controls, DEL and the C1 controls.
bool is_control(char32_t code_point) {
  // For example, 0x1B and 0x85 are controls; 0xA0 and 0x7E are not.
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

void append_hex_escape(std::string& out, char32_t code_point) {
  // Eight hex digits hold any 32-bit value, and a code point needs at most six.
  char digits[8];
  const auto result = std::to_chars(digits, digits + sizeof digits,
                                    static_cast<std::uint32_t>(code_point), 16);
  out += "\\u{";
  out.append(digits, result.ptr);
  out += '}';
}

// The text in double quotation marks as a reason shows it. Bytes that are
// not UTF-8 become U+FFFD so that the reason stays valid text for the page.
std::string quote_text(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    char32_t code_point = 0;
    const std::size_t length = trellis::decode_utf8(text, code_point);
    // A zero length means no valid sequence starts here. One byte is replaced and skipped, so
    // decoding resumes at the very next byte.
    if (length == 0) {
      out += replacement_character;
      text.remove_prefix(1);
      continue;
    }
    switch (code_point) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\t': out += "\\t"; break;
      case U'\r': out += "\\r"; break;
      case U'\n': out += "\\n"; break;
      case U'\0': out += "\\0"; break;
      default:
        if (is_control(code_point)) {
          append_hex_escape(out, code_point);
        } else {
          // Printable code points keep their original bytes, non-ASCII included.
          out.append(text.substr(0, length));
        }
    }
    text.remove_prefix(length);
  }
  out += '"';
  return out;
}

// The shortest digits that read back as the same double, always marked as a
// floating-point number by a decimal point or an exponent. The plain form
// writes those digits with zeros up to the decimal point (2^64 is
// 18446744073709552000.0), not the double's exact value; the exponent form is
// taken when it is shorter.
std::string float_text(double value) {
  // NaN and the infinities have no digits to split, so they get fixed words.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  // Scientific format without a precision gives the shortest digits that round-trip, so 1.5
  // becomes 1.5e+00.
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view scientific(buffer, static_cast<std::size_t>(written.ptr - buffer));
  // d.ddde±x: split into sign, digits and exponent.
  const std::size_t e = scientific.find('e');
  std::string_view mantissa = scientific.substr(0, e);
  int exponent = 0;
  // A '+' is skipped because from_chars does not accept one, while a '-' is read as part of the
  // exponent.
  std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+' ? 1 : 0), scientific.data() + scientific.size(),
                  exponent);
  std::string out;
  if (mantissa.starts_with('-')) {
    out += '-';
    mantissa.remove_prefix(1);
  }
  // The digits are taken without the point: 1.2345e+02 gives 12345, with a count of 5.
  std::string digits(1, mantissa[0]);
  if (mantissa.size() > 2) digits.append(mantissa.substr(2));
  const int count = static_cast<int>(digits.size());
  // When the exponent reaches past the last digit, zeros pad out the number: 1e+20 gives a 1
  // followed by 20 zeros.
  if (exponent >= count - 1) {
    out += digits;
    out.append(static_cast<std::size_t>(exponent - (count - 1)), '0');
  } else if (exponent >= 0) {
    out += std::string_view(digits).substr(0, static_cast<std::size_t>(exponent) + 1);
    out += '.';
    out += std::string_view(digits).substr(static_cast<std::size_t>(exponent) + 1);
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  }
  // The scientific text is used only when strictly shorter: 1e+20 (5 characters) beats the
  // 21-character plain form and keeps its exponent mark.
  if (scientific.size() < out.size()) return std::string(scientific);
  // A whole number gains ".0": 2e+00 is first written as 2, then becomes 2.0.
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

}  // namespace

std::expected<const nlohmann::json*, std::string> find_argument(const trellis::InvokeBody& body,
                                                                std::string_view command,
                                                                std::string_view argument) {
  // Only a JSON body has named arguments, so a bytes payload fails at once.
  const auto* arguments = std::get_if<nlohmann::json>(&body);
  if (arguments == nullptr) {
    return std::unexpected(join({"command ", command, " expected a value for key ", argument,
                                 " but the IPC call used a bytes payload"}));
  }
  // A body that is not an object, such as an array or null, is reported as a missing key.
  if (arguments->is_object()) {
    const auto member = arguments->find(argument);
    // The pointer aims into the body, so it is valid only while the body lives.
    if (member != arguments->end()) return &*member;
  }
  return std::unexpected(join({"command ", command, " missing required key ", argument}));
}

std::string argument_error(std::string_view command, std::string_view argument,
                           std::string_view reason) {
  return join({"invalid args `", argument, "` for command `", command, "`: ", reason});
}

std::string invalid_type_reason(const nlohmann::json& found, std::string_view expectation) {
  return join({"invalid type: ", describe_json_value(found), ", expected ", expectation});
}

std::string invalid_length_reason(std::size_t count, std::string_view expectation) {
  return join({"invalid length ", std::to_string(count), ", expected ", expectation});
}

std::string missing_field_reason(std::string_view field) {
  return join({"missing field `", field, "`"});
}

std::string describe_json_value(const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::null:
      return "null";
    case Type::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    // nlohmann stores non-negative integers as unsigned, so values above the int64 range print
    // exactly.
    case Type::number_unsigned:
      return join({"integer `", std::to_string(value.get<std::uint64_t>()), "`"});
    case Type::number_integer:
      return join({"integer `", std::to_string(value.get<std::int64_t>()), "`"});
    case Type::number_float:
      return join({"floating point `", float_text(value.get<double>()), "`"});
    case Type::string:
      // The string is quoted and escaped by quote_text, so a tab shows as \t and a bad byte as
      // U+FFFD.
      return "string " + quote_text(value.get_ref<const std::string&>());
    case Type::array:
      return "sequence";
    case Type::object:
      return "map";
    case Type::binary:
      return "byte array";
    case Type::discarded:
      break;
  }
  // Only a failed parse yields a discarded value; no page call carries one.
  return "discarded value";
}

std::expected<bool, std::string> read_muted(const trellis::InvokeBody& body) {
  // Every failure, find_argument's own reason included, is prefixed once with the command and
  // argument names.
  const auto fail = [](std::string_view reason) {
    return std::unexpected(argument_error(mikrofon_etiketi_command, muted_argument, reason));
  };
  const auto value = find_argument(body, mikrofon_etiketi_command, muted_argument);
  if (!value) return fail(value.error());
  // Only a JSON boolean passes. For example, 1 fails with "invalid type: integer `1`, expected a
  // boolean".
  if (!(*value)->is_boolean()) return fail(invalid_type_reason(**value, "a boolean"));
  return (*value)->get<bool>();
}

std::expected<Kisayollar, std::string> read_kisayollar_argument(const trellis::InvokeBody& body) {
  const auto fail = [](std::string_view reason) {
    return std::unexpected(
        argument_error(kisayollari_ayarla_command, kisayollar_argument, reason));
  };
  const auto value = find_argument(body, kisayollari_ayarla_command, kisayollar_argument);
  if (!value) return fail(value.error());
  // A record error gets the same wrapping, for example "invalid args `kisayollar` for command
  // `kisayollari_ayarla`: missing field `mik`".
  auto record = read_kisayollar(**value);
  if (!record) return fail(record.error());
  return std::move(*record);
}

}  // namespace melvo_lib
