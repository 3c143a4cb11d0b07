#include "trellis/patterns/url_pattern.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>

#include "trellis/patterns/page_address.hpp"

namespace trellis {

namespace {

using Component = UrlPattern::Component;

// ---- Tokens of a constructor string -------------------------------------

enum class TokenType { character, escaped, asterisk, modifier, end };

// begin lets component_text cut the original bytes between two tokens. The end token's begin is
// the length of the text.
struct Token {
  TokenType type = TokenType::end;
  std::size_t begin = 0;  // byte offset in the pattern text
  char value = '\0';
};

// Gives the length of a UTF-8 sequence from its lead byte, so that an escape takes a whole
// multibyte character. ASCII and continuation bytes count as one.
std::size_t utf8_length(char lead) {
  const auto byte = static_cast<std::uint8_t>(lead);
  if (byte >= 0xF0) return 4;
  if (byte >= 0xE0) return 3;
  if (byte >= 0xC0) return 2;
  return 1;
}

// The first character of a group name: such a ":" opens a named group.
bool starts_name(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' ||
         static_cast<std::uint8_t>(c) >= 0x80;
}

// A : counts as a named group only when a name character follows it, so the colon in https: or in
// host:8080 passes this check.
std::optional<std::string> unsupported_syntax(std::string_view text, std::size_t i) {
  switch (text[i]) {
    case '(':
      return "regular-expression groups \"(...)\" are not supported";
    case '{':
    case '}':
      return "groups \"{...}\" are not supported";
    case ':':
      if (i + 1 < text.size() && starts_name(text[i + 1])) {
        return "named groups \":name\" are not supported";
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::expected<std::vector<Token>, std::string> tokenize(std::string_view text) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // The unsupported-syntax check runs before escapes are handled, but an escape skips the
    // character it covers, so \( never reaches the check.
    if (auto problem = unsupported_syntax(text, i)) return std::unexpected(std::move(*problem));
    if (c == '\\') {
      if (i + 1 >= text.size()) return std::unexpected("it ends in an unfinished escape \"\\\"");
      // An escaped token keeps only the first byte as its value, skips the rest of the character's
      // sequence, and stops at the end of the text.
      tokens.push_back({TokenType::escaped, i, text[i + 1]});
      i = std::min(text.size(), i + 1 + utf8_length(text[i + 1]));
      continue;
    }
    TokenType type = TokenType::character;
    // * and the ? and + modifiers get their own types, so is_char never reads them as plain
    // characters; whether a ? starts a query is decided by is_search_prefix.
    if (c == '*') type = TokenType::asterisk;
    if (c == '?' || c == '+') type = TokenType::modifier;
    tokens.push_back({type, i, c});
    ++i;
  }
  // The end token always closes the list, which gives the parser a last token whose begin is the
  // length of the text.
  tokens.push_back({TokenType::end, text.size(), '\0'});
  return tokens;
}

// ---- Component patterns ---------------------------------------------------

enum class Kind { protocol, username, password, hostname, port, pathname, search, hash };

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Matches . and .. and their %2e spellings, in any case.
bool is_dot_segment(std::string_view segment) {
  std::string l;
  for (char c : segment) l += lower(c);
  return l == "." || l == "%2e" || l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// Splits a component pattern into literal runs around "*" wildcards.
std::expected<Component, std::string> split_component(std::string_view text) {
  Component component;
  std::string literal;
  // last_was_wildcard records whether the text ended in a *, which decides at the end between
  // trailing_wildcard and a final literal run.
  bool last_was_wildcard = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (auto problem = unsupported_syntax(text, i)) return std::unexpected(std::move(*problem));
    if (c == '\\') {
      if (i + 1 >= text.size()) return std::unexpected("it ends in an unfinished escape \"\\\"");
      // An escape keeps the escaped character's whole UTF-8 sequence as literal text, cut short if
      // the text ends early.
      const std::size_t length = std::min(text.size() - i - 1, utf8_length(text[i + 1]));
      literal.append(text.substr(i + 1, length));
      i += 1 + length;
      last_was_wildcard = false;
    } else if (c == '*') {
      // **, *? and *+ are refused, so two wildcards never meet without a literal between them.
      if (i + 1 < text.size() && (text[i + 1] == '*' || text[i + 1] == '?' || text[i + 1] == '+')) {
        return std::unexpected("modifiers after \"*\" are not supported");
      }
      // A * with nothing before it sets leading_wildcard instead of pushing an empty run. Any
      // later * closes the current literal as a part.
      if (component.parts.empty() && literal.empty()) {
        component.leading_wildcard = true;
      } else {
        component.parts.push_back(std::move(literal));
        literal.clear();
      }
      last_was_wildcard = true;
      ++i;
    } else if (c == '?' || c == '+') {
      return std::unexpected(std::string("\"") + c + "\" is a modifier, which is not supported; write \"\\" + c +
                             "\" for the character itself");
    } else if (c == ':') {
      // A : that starts no name still gets here; a component holds no colon unless it is escaped.
      return std::unexpected("\":\" inside a part of the pattern must be written \"\\:\"");
    } else {
      literal += c;
      ++i;
      last_was_wildcard = false;
    }
  }
  // For example, a*b gives the parts a and b with neither flag set, * gives no parts with both
  // flags set, and the empty text gives one empty part, which matches only an empty value.
  if (last_was_wildcard) {
    component.trailing_wildcard = true;
  } else {
    component.parts.push_back(std::move(literal));
  }
  return component;
}

// A literal component has exactly one run and no wildcard, and component_matches compares it by
// plain equality.
bool is_literal(const Component& component) {
  return !component.leading_wildcard && !component.trailing_wildcard && component.parts.size() == 1;
}

// canonicalize has already checked the digits before this runs, so only the upper bound is tested
// here; 0080 gives 80.
std::optional<std::string> canonical_port(std::string_view digits) {
  std::uint32_t value = 0;
  for (char c : digits) {
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return std::nullopt;
  }
  return std::to_string(value);
}

struct Context {
  bool special = false;          // the protocol may be a special scheme
  std::string literal_protocol;  // set when the protocol has no wildcard
};

// Rewrites every literal run in place the way parse_page_address rewrites the matching part of an
// address. It then checks the rules that can only be tested on a whole literal component.
std::expected<void, std::string> canonicalize(Component& component, Kind kind, const Context& context) {
  // A host counts as IPv6 when its first run starts with [ and there is no leading wildcard; such
  // a host may then hold only hex digits, colons and brackets.
  const bool ipv6 = kind == Kind::hostname && !component.leading_wildcard && !component.parts.empty() &&
                    component.parts.front().starts_with('[');
  for (std::string& part : component.parts) {
    switch (kind) {
      case Kind::protocol:
        for (char& c : part) {
          c = lower(c);
          // The check runs after lowering, so upper-case scheme letters pass and are stored in
          // lower case.
          if (!((c >= 'a' && c <= 'z') || is_digit(c) || c == '+' || c == '-' || c == '.')) {
            return std::unexpected(std::string("\"") + c + "\" cannot stand in a scheme");
          }
        }
        break;
      case Kind::username:
      case Kind::password:
        // The same encoding as an address's user part is used, so literal text and the parsed
        // address compare byte for byte.
        part = encode_address_text(part, AddressPart::userinfo, context.special);
        break;
      case Kind::hostname:
        for (char& c : part) {
          c = lower(c);
          const auto byte = static_cast<std::uint8_t>(c);
          // The address's host reaches the matcher either checked as a plain domain or
          // percent-encoded, so a raw non-ASCII byte in the pattern could never match.
          if (byte >= 0x80) return std::unexpected("internationalised host names are not supported");
          if (ipv6) {
            if (!(is_hex(c) || c == ':' || c == '[' || c == ']')) {
              return std::unexpected(std::string("\"") + c + "\" cannot stand in an IPv6 address");
            }
            continue;
          }
          // These are the same characters that is_plain_domain in the address parser refuses in a
          // special address's host.
          const bool forbidden = byte <= 0x20 || byte == 0x7F || c == '#' || c == '%' || c == '/' ||
                                 c == ':' || c == '<' || c == '>' || c == '?' || c == '@' || c == '[' ||
                                 c == '\\' || c == ']' || c == '^' || c == '|';
          if (forbidden) return std::unexpected(std::string("\"") + c + "\" cannot stand in a host name");
        }
        break;
      case Kind::port:
        for (char c : part) {
          if (!is_digit(c)) return std::unexpected("a port holds only digits");
        }
        break;
      case Kind::pathname:
        // For a scheme that may be special, backslashes become slashes, as prepare does for the
        // address.
        if (context.special) {
          for (char& c : part) {
            if (c == '\\') c = '/';
          }
        }
        part = encode_address_text(part, AddressPart::path, context.special);
        break;
      case Kind::search:
        part = encode_address_text(part, AddressPart::query, context.special);
        break;
      case Kind::hash:
        part = encode_address_text(part, AddressPart::fragment, context.special);
        break;
    }
  }

  // Only a literal scheme can be checked for its first letter; the first character of a run in a
  // wildcard scheme says nothing about the start of the scheme.
  if (kind == Kind::protocol && is_literal(component) && !component.parts[0].empty() &&
      !(component.parts[0][0] >= 'a' && component.parts[0][0] <= 'z')) {
    return std::unexpected("a scheme starts with a letter");
  }
  // A literal port is canonicalised and dropped when it equals the literal scheme's default, to
  // match the empty port of a parsed address: https with 443 becomes the empty string. With a
  // wildcard scheme, the default is empty, so the port is kept as written.
  if (kind == Kind::port && is_literal(component) && !component.parts[0].empty()) {
    std::optional<std::string> port = canonical_port(component.parts[0]);
    if (!port) return std::unexpected("a port is at most 65535");
    component.parts[0] = *port == default_port(context.literal_protocol) ? std::string() : *port;
  }
  if (kind == Kind::pathname) {
    // A browser resolves "." and ".." in the addresses it reports, so a
    // pattern that spells one out could never be honoured.
    for (std::size_t k = 0; k < component.parts.size(); ++k) {
      const std::string_view part = component.parts[k];
      std::size_t start = 0;
      while (true) {
        const std::size_t slash = part.find('/', start);
        const bool bounded_left = start > 0 || (k == 0 && !component.leading_wildcard);
        const bool bounded_right =
            slash != std::string_view::npos || (k + 1 == component.parts.size() && !component.trailing_wildcard);
        const std::string_view segment = part.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (bounded_left && bounded_right && is_dot_segment(segment)) {
          return std::unexpected("\".\" and \"..\" path segments are not supported");
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
      }
    }
  }
  return {};
}

std::expected<Component, std::string> compile_component(std::string_view text, Kind kind, const Context& context) {
  // Splits the text first and then canonicalises it, passing either error on as text.
  auto component = split_component(text);
  if (!component) return component;
  if (auto done = canonicalize(*component, kind, context); !done) return std::unexpected(done.error());
  return component;
}

// The first run must be a prefix unless the component leads with *, and the last run a suffix
// unless it trails with *. The middle runs are searched for from left to right between those two.
bool component_matches(const Component& component, std::string_view value) {
  const auto& parts = component.parts;
  if (parts.empty()) return component.leading_wildcard || value.empty();
  if (!component.leading_wildcard && !component.trailing_wildcard && parts.size() == 1) {
    return value == parts[0];
  }
  std::size_t begin = 0;
  std::size_t first = 0;
  if (!component.leading_wildcard) {
    if (!value.starts_with(parts[0])) return false;
    begin = parts[0].size();
    first = 1;
  }
  std::size_t end = value.size();
  std::size_t stop = parts.size();
  if (!component.trailing_wildcard) {
    const std::string& last = parts.back();
    // The suffix must not overlap the prefix: ab*bc rejects abc, since 2 + 2 is more than its 3
    // characters.
    if (value.size() < begin + last.size() || !value.ends_with(last)) return false;
    end = value.size() - last.size();
    stop = parts.size() - 1;
  }
  // The leftmost place for each middle run leaves the most room for the rest.
  for (std::size_t k = first; k < stop; ++k) {
    // Searching only up to end keeps a middle run out of the suffix: for a*b*c against abc, b is
    // found at 1, before the suffix c.
    const std::size_t at = value.substr(0, end).find(parts[k], begin);
    if (at == std::string_view::npos) return false;
    begin = at + parts[k].size();
  }
  return true;
}

// True when the protocol component could match any special scheme, so a scheme such as http* or *
// counts as special for encoding and for the default path.
bool may_be_special(const Component& protocol) {
  static constexpr std::array<std::string_view, 6> schemes = {"http", "https", "ws", "wss", "ftp", "file"};
  for (const std::string_view scheme : schemes) {
    if (component_matches(protocol, scheme)) return true;
  }
  return false;
}

// ---- The constructor-string parser ---------------------------------------

enum class State { init, protocol, authority, username, password, hostname, port, pathname, search, hash, done };

constexpr std::size_t component_count = 8;

// Maps each state that owns a component to its slot, in the order protocol, username, password,
// hostname, port, pathname, search, hash. init, authority and done own no slot.
std::optional<std::size_t> component_index(State state) {
  switch (state) {
    case State::protocol: return 0;
    case State::username: return 1;
    case State::password: return 2;
    case State::hostname: return 3;
    case State::port: return 4;
    case State::pathname: return 5;
    case State::search: return 6;
    case State::hash: return 7;
    default: return std::nullopt;
  }
}

// These slot numbers must agree with component_index.
constexpr std::size_t protocol_index = 0;
constexpr std::size_t hostname_index = 3;
constexpr std::size_t port_index = 4;
constexpr std::size_t pathname_index = 5;
constexpr std::size_t search_index = 6;
constexpr std::size_t hash_index = 7;

using Strings = std::array<std::optional<std::string>, component_count>;

// index_ is the current token, component_start_ is the first token of the component being read,
// and increment_ is how far the loop moves after a token, set to 0 when a step has already placed
// index_. A rewind returns to component_start_ so the same tokens can be read again in another
// state.
class ConstructorParser {
 public:
  ConstructorParser(std::string_view input, std::vector<Token> tokens) : input_(input), tokens_(std::move(tokens)) {}

  std::expected<Strings, std::string> parse() {
    while (index_ < tokens_.size()) {
      // Reset on every pass; rewind and change_state set it to 0 when they move index_ themselves.
      increment_ = 1;
      if (tokens_[index_].type == TokenType::end) {
        // Reaching the end still in init means no : was found, so there is no scheme.
        if (state_ == State::init) {
          return std::unexpected("it names no scheme, as in \"https://host/*\"");
        }
        if (state_ == State::authority) {
          rewind_and_set(State::hostname);
          index_ += increment_;
          continue;
        }
        // done owns no slot, but change_state still stores the text of the component in progress
        // before switching.
        change_state(State::done, 0);
        break;
      }
      if (auto step = handle_token(); !step) return std::unexpected(step.error());
      index_ += increment_;
    }
    // A host with no port gets an empty port, so the pattern then matches only addresses on the
    // scheme's default port.
    if (result_[hostname_index] && !result_[port_index]) result_[port_index] = std::string();
    if (!result_[protocol_index]) return std::unexpected("it names no scheme, as in \"https://host/*\"");
    return result_;
  }

  [[nodiscard]] bool protocol_special() const { return protocol_special_; }

 private:
  std::expected<void, std::string> handle_token() {
    switch (state_) {
      case State::init:
        // In init every token is scanned for the scheme's colon; finding it rewinds to the start
        // and reads the same text as the protocol.
        if (is_char(index_, ':')) rewind_and_set(State::protocol);
        break;
      case State::protocol:
        if (is_char(index_, ':')) {
          // The protocol is compiled here already, because whether it is special decides the next
          // state.
          auto protocol = compile_component(component_text(), Kind::protocol, Context{});
          if (!protocol) return std::unexpected(protocol.error());
          protocol_special_ = may_be_special(*protocol);
          State next = State::pathname;
          std::size_t skip = 1;
          // With //, the authority follows after three tokens. A special scheme without // still
          // reads an authority, as in https:host. Otherwise the rest is a path, as in data:*.
          if (is_char(index_ + 1, '/') && is_char(index_ + 2, '/')) {
            next = State::authority;
            skip = 3;
          } else if (protocol_special_) {
            next = State::authority;
          }
          change_state(next, skip);
        }
        break;
      case State::authority:
        // An @ shows that the authority holds a user part, so it is read again from its start as
        // username. A /, a query start or a # seen first ends it as a bare host, read again as
        // hostname.
        if (is_char(index_, '@')) {
          rewind_and_set(State::username);
        } else if (is_char(index_, '/') || is_search_prefix() || is_char(index_, '#')) {
          rewind_and_set(State::hostname);
        }
        break;
      case State::username:
        if (is_char(index_, ':')) {
          change_state(State::password, 1);
        } else if (is_char(index_, '@')) {
          change_state(State::hostname, 1);
        }
        break;
      case State::password:
        if (is_char(index_, '@')) change_state(State::hostname, 1);
        break;
      case State::hostname:
        // Brackets are counted so that the colons inside an IPv6 literal such as [::1] do not
        // start the port.
        if (is_char(index_, '[')) {
          ++ipv6_depth_;
        } else if (is_char(index_, ']')) {
          if (ipv6_depth_ > 0) --ipv6_depth_;
        } else if (is_char(index_, ':') && ipv6_depth_ == 0) {
          change_state(State::port, 1);
        } else if (is_char(index_, '/')) {
          // A / begins the path and belongs to it, so nothing is skipped.
          change_state(State::pathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::search, 1);
        } else if (is_char(index_, '#')) {
          change_state(State::hash, 1);
        }
        break;
      case State::port:
        if (is_char(index_, '/')) {
          change_state(State::pathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::search, 1);
        } else if (is_char(index_, '#')) {
          change_state(State::hash, 1);
        }
        break;
      case State::pathname:
        if (is_search_prefix()) {
          change_state(State::search, 1);
        } else if (is_char(index_, '#')) {
          change_state(State::hash, 1);
        }
        break;
      case State::search:
        if (is_char(index_, '#')) change_state(State::hash, 1);
        break;
      case State::hash:
      // The hash runs to the end of the text, so no token leaves that state.
      case State::done:
        break;
    }
    return {};
  }

  // Any index past the list gives the end token, so looking ahead at index_ + 1 or index_ + 2
  // stays in range.
  [[nodiscard]] const Token& token_at(std::size_t index) const {
    return index < tokens_.size() ? tokens_[index] : tokens_.back();
  }

  // Plain and escaped tokens count, while * and the modifiers never do.
  [[nodiscard]] bool is_char(std::size_t index, char value) const {
    const Token& token = token_at(index);
    return token.value == value && (token.type == TokenType::character || token.type == TokenType::escaped);
  }

  // A "?" is a modifier after a wildcard and the start of the query elsewhere.
  [[nodiscard]] bool is_search_prefix() const {
    if (is_char(index_, '?')) return true;
    const Token& token = token_at(index_);
    if (token.type != TokenType::modifier || token.value != '?') return false;
    // A ? at the very start has no wildcard before it.
    if (index_ == 0) return true;
    return token_at(index_ - 1).type != TokenType::asterisk;
  }

  // Returns the original text from the component's first token up to, but not including, the
  // current token.
  [[nodiscard]] std::string component_text() const {
    const std::size_t begin = token_at(component_start_).begin;
    const std::size_t end = token_at(index_).begin;
    return std::string(input_.substr(begin, end > begin ? end - begin : 0));
  }

  void rewind() {
    index_ = component_start_;
    increment_ = 0;
  }

  void rewind_and_set(State state) {
    rewind();
    state_ = state;
  }

  static bool one_of(State state, std::initializer_list<State> states) {
    for (State s : states) {
      if (s == state) return true;
    }
    return false;
  }

  // Stores the text read so far in the current state's slot, then fills the slots passed over with
  // defaults. Going from before the host to a later part gives an empty host; going to search or
  // hash before any path gives / or an empty path; going to hash gives an empty search.
  void change_state(State next, std::size_t skip) {
    if (auto index = component_index(state_)) result_[*index] = component_text();
    if (state_ != State::init && next != State::done) {
      const bool before_host = one_of(state_, {State::protocol, State::authority, State::username, State::password});
      const bool before_path = before_host || one_of(state_, {State::hostname, State::port});
      if (before_host && one_of(next, {State::port, State::pathname, State::search, State::hash}) &&
          !result_[hostname_index]) {
        result_[hostname_index] = std::string();
      }
      if (before_path && one_of(next, {State::search, State::hash}) && !result_[pathname_index]) {
        // For a special scheme the path passed over becomes /, which compile later widens to *.
        result_[pathname_index] = protocol_special_ ? "/" : "";
      }
      if ((before_path || state_ == State::pathname) && next == State::hash && !result_[search_index]) {
        result_[search_index] = std::string();
      }
    }
    state_ = next;
    // skip moves past the separator tokens, so the next component starts after them.
    index_ += skip;
    component_start_ = index_;
    increment_ = 0;
  }

  std::string_view input_;
  std::vector<Token> tokens_;
  Strings result_;
  State state_ = State::init;
  std::size_t index_ = 0;
  std::size_t increment_ = 1;
  std::size_t component_start_ = 0;
  int ipv6_depth_ = 0;
  bool protocol_special_ = false;
};

}  // namespace

std::expected<UrlPattern, std::string> UrlPattern::compile(std::string_view text) {
  const auto fail = [&](const std::string& reason) {
    return std::unexpected("invalid URL pattern \"" + std::string(text) + "\": " + reason);
  };
  auto tokens = tokenize(text);
  if (!tokens) return fail(tokens.error());
  ConstructorParser parser(text, std::move(*tokens));
  auto parsed = parser.parse();
  if (!parsed) return fail(parsed.error());
  Strings& strings = *parsed;

  // Completion: an empty or missing query or fragment, and a missing, empty
  // or "/" path, match anything; so does every other component left out.
  for (const std::size_t index : {search_index, hash_index}) {
    if (!strings[index] || strings[index]->empty()) strings[index] = "*";
  }
  if (!strings[pathname_index] || strings[pathname_index]->empty() || *strings[pathname_index] == "/") {
    strings[pathname_index] = "*";
  }
  for (auto& value : strings) {
    if (!value) value = "*";
  }

  UrlPattern pattern;
  pattern.text_ = std::string(text);
  // The protocol is compiled first, because whether it may be special, and its literal value,
  // steer the canonicalisation of every other component.
  auto protocol = compile_component(*strings[protocol_index], Kind::protocol, Context{});
  if (!protocol) return fail(protocol.error());
  pattern.protocol_ = std::move(*protocol);
  Context context;
  context.special = may_be_special(pattern.protocol_);
  // Only a literal scheme names a default port.
  if (is_literal(pattern.protocol_)) context.literal_protocol = pattern.protocol_.parts[0];

  // rest lists the other seven components in slot order, so slot k + 1 holds the text for rest[k].
  const std::array<std::pair<Component*, Kind>, 7> rest = {{{&pattern.username_, Kind::username},
                                                            {&pattern.password_, Kind::password},
                                                            {&pattern.hostname_, Kind::hostname},
                                                            {&pattern.port_, Kind::port},
                                                            {&pattern.pathname_, Kind::pathname},
                                                            {&pattern.search_, Kind::search},
                                                            {&pattern.hash_, Kind::hash}}};
  for (std::size_t k = 0; k < rest.size(); ++k) {
    auto component = compile_component(*strings[k + 1], rest[k].second, context);
    if (!component) return fail(component.error());
    *rest[k].first = std::move(*component);
  }
  return pattern;
}

bool UrlPattern::matches(std::string_view url) const {
  // An address that parse_page_address refuses matches no pattern, not even one made only of
  // wildcards.
  const std::optional<PageAddress> address = parse_page_address(url);
  if (!address) return false;
  // Each component is compared with the same canonical form of the address, and all eight must
  // match.
  return component_matches(protocol_, address->protocol) && component_matches(username_, address->username) &&
         component_matches(password_, address->password) && component_matches(hostname_, address->hostname) &&
         component_matches(port_, address->port) && component_matches(pathname_, address->pathname) &&
         component_matches(search_, address->search) && component_matches(hash_, address->hash);
}

}  // namespace trellis
