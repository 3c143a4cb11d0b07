#pragma once
// One page call as the program's page-command handler receives it, and the
// channel that carries its one answer back.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "context/command_access_table.hpp"
#include "trellis/app/app.hpp"
#include "trellis/app/invoke_body.hpp"

namespace trellis {

// Takes exactly one answer: a JSON text for success, a JSON value for an
// error. Later answers are ignored.
class InvokeResolver {
 public:
  using Deliver = std::function<void(bool ok, std::string json)>;
  explicit InvokeResolver(Deliver deliver) : deliver_(std::move(deliver)) {}

  void resolve(std::string json_text) { answer(true, std::move(json_text)); }
  void reject(std::string json_value) { answer(false, std::move(json_value)); }
  [[nodiscard]] bool answered() const noexcept { return !deliver_; }

 private:
  void answer(bool ok, std::string json) {
    if (auto deliver = std::exchange(deliver_, nullptr)) deliver(ok, std::move(json));
  }
  Deliver deliver_;
};

struct Invoke {
  std::string command;
  InvokeBody body;
  App app;  // the application the calling web view belongs to
  std::string window_label;
  std::string webview_label;
  InvokeResolver resolver;
  // The grants of the command access table that let the call pass.
  std::vector<melvo_context::CommandGrant> grants;
};

// Returns whether it handled (and answered) the call.
using InvokeHandler = std::function<bool(Invoke&)>;

}  // namespace trellis
