#pragma once
// A page's notifications (new Notification(...)) become desktop
// notifications; a click on one brings the window forward and reaches the
// page as the notification's click event.
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "trellis/app/runtime.hpp"

namespace trellis::detail {

void show_page_notifications(const std::shared_ptr<Runtime>& runtime, const std::string& label, WebKitWebView* view);

}  // namespace trellis::detail
