/*
 * Sets up and runs the Win32 event loop. start_runtime builds the runtime and creates a
 * message-only window whose user data points at it. It then gives the runtime wake and quit
 * functions that post to that window. run_messages pumps the thread's queue: a wake message drains
 * the runtime's tasks, and a quit message becomes WM_QUIT, which ends the pump.
 */
#include "trellis/win32/message_loop.hpp"

#include "trellis/app/app_steps.hpp"
#include "trellis/app/callback_edge.hpp"
#include "trellis/app/page_channel_key.hpp"
#include "trellis/win32/engine.hpp"
#include "trellis/win32/window_facts.hpp"

namespace trellis::detail {

namespace {

// These numbers only matter for the loop window's own procedure, so other windows may reuse the
// same values.
constexpr UINT wake_message = WM_APP + 1;
constexpr UINT quit_message = WM_APP + 2;
constexpr wchar_t loop_class[] = L"trellis-loop";

LRESULT CALLBACK loop_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* runtime = reinterpret_cast<Runtime*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (runtime != nullptr && message == wake_message) {
    // The queue's tasks each run behind the callback edge.
    runtime->drain_queue();
    return 0;
  }
  // Handled even without a runtime; PostQuitMessage makes GetMessageW in run_messages return 0.
  if (message == quit_message) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

std::expected<HWND, Error> create_loop_window(Runtime& runtime) {
  WNDCLASSEXW type{};
  type.cbSize = sizeof(type);
  type.lpfnWndProc = loop_procedure;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = loop_class;
  // A second runtime of the same process finds the class registered.
  if (RegisterClassExW(&type) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return std::unexpected(Error{"cannot register the event loop's window class"});
  }
  HWND window = CreateWindowExW(0, loop_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance, nullptr);
  if (window == nullptr) return std::unexpected(Error{"cannot create the event loop's window"});
  // Without this pointer, wake messages fall through to the default procedure and no task runs.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&runtime));
  return window;
}

}  // namespace

std::expected<App, Error> start_runtime(melvo_context::AppContext context, StateMap state, Hooks hooks) {
  auto runtime = std::make_shared<Runtime>();
  runtime->context = std::move(context);
  runtime->state = std::move(state);
  runtime->hooks = std::move(hooks);
  // The creating thread owns the loop window, so its messages arrive only here; run_messages must
  // be called on this same thread.
  runtime->loop_thread = std::this_thread::get_id();
  runtime->engine = std::make_shared<Engine>();
  auto loop_window = create_loop_window(*runtime);
  if (!loop_window) return std::unexpected(loop_window.error());
  runtime->engine->loop_window = *loop_window;
  HWND window = *loop_window;
  // Both may be called from any thread; a posted message reaches the loop.
  runtime->wake_loop = [window] { PostMessageW(window, wake_message, 0, 0); };
  runtime->quit_loop = [window] { PostMessageW(window, quit_message, 0, 0); };
  attach_win32_windows(*runtime);
  runtime->page_key = make_page_channel_key();

  App app(runtime);
  // Nothing to start between the two: user32 is always there.
  if (auto ready = prepare_plugins(app); !ready) return std::unexpected(ready.error());
  if (auto ready = initialize_plugins(app); !ready) return std::unexpected(ready.error());
  return app;
}

void run_messages() {
  MSG message;
  // GetMessageW returns 0 on WM_QUIT and -1 on failure; both end the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Turns key messages into character messages before they are dispatched.
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace trellis::detail
