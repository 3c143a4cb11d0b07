#pragma once
// A shortcut facility that behaves like the system's for the shell: it
// refuses a combination that is already held, by this program or another,
// and records every call. Each call also checks that the shortcut table is
// not locked at that moment, since the real facility delivers events under
// its own lock and the handler then takes the table's.
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "src/lib/kisayol_haritasi.hpp"
#include "trellis/shortcuts/global_shortcut.hpp"
#include "trellis/shortcuts/shortcut_parse.hpp"
#include "trellis/thread/stop.hpp"
#include "trellis/thread/thread.hpp"

namespace melvo_test {

struct FacilityCall {
  enum class Kind { Register, Unregister } kind;
  trellis::Shortcut shortcut;
  friend bool operator==(const FacilityCall&, const FacilityCall&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const FacilityCall& call) {
  return out << (call.kind == FacilityCall::Kind::Register ? "register " : "unregister ")
             << trellis::text_form(call.shortcut);
}

// The shortcut a valid key-sequence text stands for.
inline trellis::Shortcut shortcut_of(const std::string& text) { return trellis::parse_shortcut(text).value(); }

inline FacilityCall registered(const std::string& text) {
  return {FacilityCall::Kind::Register, shortcut_of(text)};
}
inline FacilityCall unregistered(const std::string& text) {
  return {FacilityCall::Kind::Unregister, shortcut_of(text)};
}

// Marks the table's lock poisoned the way a failing task does.
inline void poison(melvo_lib::KisayolHaritasi& table) {
  auto worker = trellis::spawn({"poisoner", 0}, [&] {
    auto entries = table.girdiler.lock();
    trellis::stop("failing while holding the shortcut table");
  });
  (void)std::move(worker.value()).join();
}

class FakeShortcutFacility : public trellis::ShortcutRegistrar {
 public:
  explicit FakeShortcutFacility(melvo_lib::KisayolHaritasi& table) : table_(table) {}

  std::expected<void, std::string> register_shortcut(const trellis::Shortcut& shortcut) override {
    note({FacilityCall::Kind::Register, shortcut});
    if (before_register) before_register(shortcut);
    if (auto failure = register_failures.find(shortcut.id); failure != register_failures.end()) {
      return std::unexpected(failure->second);
    }
    if (held.contains(shortcut.id) || held_elsewhere.contains(shortcut.id)) {
      return std::unexpected("HotKey already registered: " + trellis::text_form(shortcut));
    }
    held.insert(shortcut.id);
    return {};
  }

  std::expected<void, std::string> unregister_shortcut(const trellis::Shortcut& shortcut) override {
    note({FacilityCall::Kind::Unregister, shortcut});
    if (!held.contains(shortcut.id) || refuse_unregister.contains(shortcut.id)) {
      return std::unexpected("Failed to unregister hotkey: " + trellis::text_form(shortcut));
    }
    held.erase(shortcut.id);
    return {};
  }

  [[nodiscard]] bool is_registered(const trellis::Shortcut& shortcut) const override {
    return held.contains(shortcut.id);
  }

  std::set<std::uint32_t> held;            // registered by this program
  std::set<std::uint32_t> held_elsewhere;  // by another program
  std::map<std::uint32_t, std::string> register_failures;
  std::set<std::uint32_t> refuse_unregister;
  std::function<void(const trellis::Shortcut&)> before_register;
  std::vector<FacilityCall> calls;
  bool called_with_table_locked = false;

 private:
  void note(FacilityCall call) {
    calls.push_back(call);
    // Detached: when the caller does hold the lock, the probe must not make
    // it wait as well.
    auto taken = std::make_shared<std::promise<void>>();
    auto answer = taken->get_future();
    std::thread([&table = table_, taken] {
      auto entries = table.girdiler.lock();
      taken->set_value();
    }).detach();
    if (answer.wait_for(std::chrono::seconds(1)) != std::future_status::ready) called_with_table_locked = true;
  }

  melvo_lib::KisayolHaritasi& table_;
};

}  // namespace melvo_test
