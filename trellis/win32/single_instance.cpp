// One instance per session. The first instance holds the named mutex
// "<identifier>-sim" and a hidden window "<identifier>-siw" of the class
// "<identifier>-sic", which takes hand-overs as copy-data messages on the
// event-loop thread. A later start finds the mutex, sends its hand-over to
// that window, which answers once the handler has run, and ends with exit
// code 0; without the window it goes on as an ordinary instance.
#include "trellis/instance/single_instance.hpp"
#include "trellis/instance/single_instance_claim.hpp"

#include <windows.h>

#include <shellapi.h>

#include <memory>

#include "trellis/app/callback_edge.hpp"
#include "trellis/instance/hand_over_message.hpp"
#include "trellis/thread/main_top.hpp"
#include "trellis/text/utf8.hpp"
#include "trellis/win32/wide_text.hpp"

namespace trellis {

namespace {

struct Instance {
  SecondInstanceHandler handler;
  std::weak_ptr<detail::Runtime> runtime;
  HANDLE mutex = nullptr;
  HWND window = nullptr;
};

// A copy-data message of ours: the tag, data that ends in a zero byte, no
// larger than the bound. Anything else is left alone.
void take_hand_over(Instance& instance, const COPYDATASTRUCT& copy) {
  if (copy.dwData != hand_over_tag) return;
  if (copy.cbData == 0 || copy.cbData > hand_over_max_data || copy.lpData == nullptr) return;
  const auto text = hand_over_text(std::string_view(static_cast<const char*>(copy.lpData), copy.cbData));
  if (!text) return;
  auto runtime = instance.runtime.lock();
  if (!runtime || !instance.handler) return;
  HandOver hand_over = split_hand_over_text(make_valid_utf8(*text));
  detail::at_callback_edge(*runtime, [&] {
    instance.handler(App(runtime), std::move(hand_over.args), std::move(hand_over.working_directory));
  });
}

LRESULT CALLBACK hand_over_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* instance = reinterpret_cast<Instance*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_COPYDATA && instance != nullptr && lparam != 0) {
    take_hand_over(*instance, *reinterpret_cast<const COPYDATASTRUCT*>(lparam));
    return TRUE;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// The hidden window: zero size, no taskbar button, never activated, the
// mouse passes through it. Without it this instance still runs.
void open_hand_over_window(Instance& instance, const std::wstring& class_name, const std::wstring& window_name) {
  WNDCLASSEXW type{};
  type.cbSize = sizeof(type);
  type.lpfnWndProc = hand_over_procedure;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = class_name.c_str();
  if (RegisterClassExW(&type) == 0) return;
  instance.window = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TRANSPARENT | WS_EX_LAYERED | WS_EX_TOOLWINDOW,
                                    class_name.c_str(), window_name.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr,
                                    nullptr, type.hInstance, nullptr);
  if (instance.window != nullptr) {
    SetWindowLongPtrW(instance.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&instance));
  }
}

std::vector<std::string> own_arguments() {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
  if (list == nullptr) return args;
  for (int i = 0; i < count; ++i) args.push_back(detail::to_utf8(list[i]));
  LocalFree(list);
  return args;
}

// A directory that cannot be read or is not valid text goes as empty text.
std::string own_working_directory() {
  const DWORD units = GetCurrentDirectoryW(0, nullptr);
  if (units == 0) return {};
  std::wstring directory(units, L'\0');
  directory.resize(GetCurrentDirectoryW(units, directory.data()));
  const int size = static_cast<int>(directory.size());
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, directory.data(), size, nullptr, 0, nullptr, nullptr) == 0 &&
      size != 0) {
    return {};
  }
  return detail::to_utf8(directory);
}

// Another instance runs. With its window found, this start hands itself
// over, waits until it was handled and ends.
void hand_over_to_first(const std::wstring& class_name, const std::wstring& window_name) {
  HWND first = FindWindowW(class_name.c_str(), window_name.c_str());
  if (first == nullptr) return;
  std::string data = hand_over_data(own_working_directory(), own_arguments());
  COPYDATASTRUCT copy{};
  copy.dwData = hand_over_tag;
  copy.cbData = static_cast<DWORD>(data.size());
  copy.lpData = data.data();
  // The running instance brings its window to the front: let it.
  DWORD owner = 0;
  GetWindowThreadProcessId(first, &owner);
  AllowSetForegroundWindow(owner);
  SendMessageW(first, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
  // Only this plugin has been initialised: nothing else to clean up.
  end_process(0);
}

std::expected<void, Error> claim(Instance& instance, const App& app) {
  instance.runtime = app.runtime();
  const std::wstring base = detail::to_wide(app.settings().app_id);
  const std::wstring class_name = base + L"-sic";
  const std::wstring window_name = base + L"-siw";
  HANDLE mutex = CreateMutexW(nullptr, TRUE, (base + L"-sim").c_str());
  const DWORD error = GetLastError();
  if (mutex == nullptr) return {};  // no mutex: every start is an ordinary instance
  if (error == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    hand_over_to_first(class_name, window_name);
    return {};
  }
  instance.mutex = mutex;
  open_hand_over_window(instance, class_name, window_name);
  return {};
}

void finish(Instance& instance) {
  if (instance.window != nullptr) {
    SetWindowLongPtrW(instance.window, GWLP_USERDATA, 0);
    DestroyWindow(instance.window);
    instance.window = nullptr;
  }
  if (instance.mutex != nullptr) {
    ReleaseMutex(instance.mutex);
    CloseHandle(instance.mutex);
    instance.mutex = nullptr;
  }
}

}  // namespace

namespace detail {

SingleInstanceSteps single_instance_steps(SecondInstanceHandler handler) {
  auto instance = std::make_shared<Instance>();
  instance->handler = std::move(handler);
  return {[instance](const App& app) { return claim(*instance, app); }, [instance] { finish(*instance); }};
}

}  // namespace detail

}  // namespace trellis
