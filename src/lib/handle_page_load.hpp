/*
 * Declares the page-load handler, which counts finished loads and watches restarted ones.
 */
#pragma once
#include "trellis/app/page_load.hpp"
#include "trellis/app/window.hpp"

namespace melvo_lib {

void handle_page_load(const trellis::Window& webview, const trellis::PageLoadEvent& event);

}  // namespace melvo_lib
