/*
 * Tests two checks used to choose a render path. is_software_renderer tells a software
 * rasteriser's renderer string from a hardware driver's. user_render_variable reports which of the
 * user's own rendering variables, if any, is set in an environment read through a lookup function.
 */
#include "trellis/render/render_path_choice.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {

// The hardware strings that mention LLVM show that an LLVM mention alone does not mean software.
// The empty string counts as hardware.
TEST(RenderPathChoice, SoftwareRasterisersAreToldFromHardwareDrivers) {
  const std::pair<const char*, bool> cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Google SwiftShader", true},
      {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)", true},
      {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},
      {"Software Rasterizer", true},
      {"GDI Generic", true},
      {"Microsoft Basic Render Driver", true},
      {"Apple Software Renderer", true},
      // Hardware drivers, some of them built on LLVM as well.
      {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce GTX 1080/PCIe/SSE2", false},
      {"virgl (AMD Radeon RX 580)", false},
      {"", false},
  };
  for (const auto& [renderer, software] : cases) EXPECT_EQ(trellis::is_software_renderer(renderer), software) << renderer;
}

// A set but empty variable gives no choice. QTWEBENGINE_CHROMIUM_FLAGS counts only when its flags
// concern the GPU or GL: proxy and language flags give nothing, even when a value contains "gpu".
TEST(RenderPathChoice, TheUsersOwnVariablesDecideAlone) {
  using Environment = std::map<std::string, std::string>;
  const std::pair<Environment, std::optional<std::string>> cases[] = {
      {{}, std::nullopt},
      {{{"QT_QUICK_BACKEND", "software"}}, "QT_QUICK_BACKEND"},
      {{{"QSG_RHI_BACKEND", "opengl"}}, "QSG_RHI_BACKEND"},
      {{{"QT_OPENGL", "desktop"}}, "QT_OPENGL"},
      {{{"QT_QUICK_BACKEND", ""}}, std::nullopt},  // set empty: no choice
      {{{"QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu"}}, "QTWEBENGINE_CHROMIUM_FLAGS"},
      {{{"QTWEBENGINE_CHROMIUM_FLAGS", "--proxy-server=a --use-gl=desktop"}}, "QTWEBENGINE_CHROMIUM_FLAGS"},
      {{{"QTWEBENGINE_CHROMIUM_FLAGS", "--ignore-gpu-blocklist"}}, "QTWEBENGINE_CHROMIUM_FLAGS"},
      {{{"QTWEBENGINE_CHROMIUM_FLAGS", "--proxy-server=gpu.example:80 --lang=tr"}}, std::nullopt},
      // The driver's own switch makes Mesa's renderer llvmpipe, which the
      // choice then sees: it is no hands-off variable.
      {{{"LIBGL_ALWAYS_SOFTWARE", "1"}}, std::nullopt},
  };
  for (const auto& [environment, expected] : cases) {
    // The lookup returns nullopt for an unset name and the value, possibly empty, otherwise, so
    // the set-but-empty case does reach user_render_variable.
    const auto lookup = [&environment](const char* name) -> std::optional<std::string> {
      const auto found = environment.find(name);
      if (found == environment.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(trellis::user_render_variable(lookup), expected)
        << (environment.empty() ? "(none)" : environment.begin()->first + "=" + environment.begin()->second);
  }
}

}  // namespace
