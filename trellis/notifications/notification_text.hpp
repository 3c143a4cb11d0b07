#pragma once
// What a page's notification says, made fit for the notification service:
// the summary is plain text, and the body is markup for a service that reads
// it as such ("body-markup"), so the page's "<b>" or "&amp;" shows as
// written. A NUL, which would end the text on the bus, shows as U+FFFD.
#include <string>
#include <string_view>

namespace trellis {

std::string notification_summary(std::string_view title);
std::string notification_body(std::string_view body, bool service_reads_markup);

}  // namespace trellis
