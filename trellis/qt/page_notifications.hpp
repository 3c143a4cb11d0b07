#pragma once
// A profile's page notifications (new Notification(...)) become desktop
// notifications; a click on one brings the page's window forward and
// reaches the page as the notification's click event.
#include <QWebEngineProfile>

#include <memory>

#include "trellis/app/runtime.hpp"

namespace trellis::detail {

void show_page_notifications(const std::shared_ptr<Runtime>& runtime, QWebEngineProfile* profile);

}  // namespace trellis::detail
