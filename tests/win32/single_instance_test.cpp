// One instance: two real processes of the probe under one Wine session. The
// first holds the named mutex and the hidden hand-over window; the second
// hands its working directory and arguments over, waits until the first has
// run its handler, and ends with 0. Malformed copy-data messages run nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/win32/child_process.hpp"
#include "tests/win32/windows_path.hpp"

namespace {

using melvo_windows_test::ChildProcess;
using melvo_windows_test::eventually;
using melvo_windows_test::windows_path;
using namespace std::chrono_literals;

constexpr wchar_t mutex_name[] = L"com.melvo.desktop-sim";
constexpr wchar_t class_name[] = L"com.melvo.desktop-sic";
constexpr wchar_t window_name[] = L"com.melvo.desktop-siw";

std::string narrow(const std::wstring& wide) { return std::string(wide.begin(), wide.end()); }

class SingleInstance : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(eventually([&] { return first.output() == "running\n"; })) << first.output();
  }

  // A copy-data message to the first instance's hidden window, as any
  // program could send it.
  static void send_copy_data(ULONG_PTR tag, const std::string& data) {
    HWND window = FindWindowW(class_name, window_name);
    ASSERT_NE(window, nullptr);
    COPYDATASTRUCT copy{tag, static_cast<DWORD>(data.size()), data.empty() ? nullptr : const_cast<char*>(data.data())};
    SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
  }

  ChildProcess first{windows_path(MELVO_PROBE), {L"single-instance"}};
};

TEST_F(SingleInstance, FirstInstanceHoldsTheMutexAndTheHiddenHandOverWindow) {
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, mutex_name);
  EXPECT_NE(mutex, nullptr);
  if (mutex != nullptr) CloseHandle(mutex);

  HWND window = FindWindowW(class_name, window_name);
  ASSERT_NE(window, nullptr);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  EXPECT_EQ(owner, first.id());
  RECT frame{};
  GetWindowRect(window, &frame);
  EXPECT_EQ(frame.right - frame.left, 0);
  EXPECT_EQ(frame.bottom - frame.top, 0);
  EXPECT_FALSE(IsWindowVisible(window));
  const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
  const DWORD wanted = WS_EX_NOACTIVATE | WS_EX_TRANSPARENT | WS_EX_LAYERED | WS_EX_TOOLWINDOW;
  EXPECT_EQ(ex_style & wanted, wanted);
  EXPECT_EQ(GetParent(window), nullptr);  // top level, so that FindWindow finds it
}

TEST_F(SingleInstance, SecondStartHandsOverWaitsForTheHandlerAndEndsWithZero) {
  HWND main_window = FindWindowW(L"trellis-window", L"Melvo");
  ASSERT_NE(main_window, nullptr);
  ShowWindow(main_window, SW_HIDE);
  ASSERT_TRUE(eventually([&] { return IsWindowVisible(main_window) == FALSE; }));

  const std::wstring probe = windows_path(MELVO_PROBE);
  ChildProcess second(probe, {L"single-instance", L"first arg", L"x|y"}, L"C:\\windows");
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.wait(20s), 0u);
  // The handler ran before the second start ended: its line is there now.
  EXPECT_EQ(first.output(), "running\nhand-over [C:\\windows] [" + narrow(probe) +
                                "] [single-instance] [first arg] [x] [y]\n");
  EXPECT_EQ(second.output(), "");  // no window, no set-up
  // The shell's handler brought the window back.
  EXPECT_TRUE(IsWindowVisible(main_window));
  EXPECT_TRUE(first.running());
}

TEST_F(SingleInstance, MalformedHandOversRunNothingAndInvalidTextIsReplaced) {
  send_copy_data(1543, std::string("dir|a\0", 6));         // another tag
  EXPECT_TRUE(first.running());
  send_copy_data(1542, "dir|a");                          // no closing zero byte
  EXPECT_TRUE(first.running());
  send_copy_data(1542, "");                               // no data
  EXPECT_TRUE(first.running());
  send_copy_data(1542, std::string(1024 * 1024 + 1, 'a'));  // larger than the bound
  EXPECT_TRUE(first.running());
  EXPECT_EQ(first.output(), "running\n");

  send_copy_data(1542, std::string("dir\xFF|a\0ignored", 14));
  EXPECT_EQ(first.output(), "running\nhand-over [dir\xEF\xBF\xBD] [a]\n");
}

}  // namespace
