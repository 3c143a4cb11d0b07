/*
 * Builds a self-contained HTML page whose retry button sends the window back to the front end's
 * address. It wraps the page as a UTF-8 HTML response and serves that same page for every request
 * under the scheme.
 */
#include "src/lib/error_page.hpp"

#include "context/front_end_address.hpp"
#include "trellis/thread/stop.hpp"

namespace melvo_lib {

std::string error_page_html(std::string_view front_end_url) {
  std::string_view retry = front_end_url;
  // Only one trailing '/' is removed, so an address ending in "//" keeps one.
  if (retry.ends_with('/')) retry.remove_suffix(1);
  std::string page = R"html(<!DOCTYPE html>
<html lang="tr">
<head>
<meta charset="utf-8">
<title>Melvo</title>
<style>
/* Bu sayfa yereldir, uygulamanın tasarım belirteçlerine ulaşamaz; renkler bu yüzden ürünün bal ve sıcak siyah paletinden elle yazıldı. */
html, body { height: 100%; margin: 0; }
body { display: flex; align-items: center; justify-content: center; background: #17130f; color: #e8e2d9; font-family: system-ui, -apple-system, "Segoe UI", sans-serif; }
.kutu { max-width: 380px; padding: 24px; text-align: center; }
h1 { margin: 0 0 10px; font-size: 18px; font-weight: 600; }
p { margin: 0 0 18px; font-size: 13px; line-height: 1.5; color: #a89f93; }
button { border: none; border-radius: 6px; padding: 9px 18px; background: #e8a317; color: #17130f; font-size: 13px; font-weight: 600; cursor: pointer; }
button:hover { background: #f2b431; }
</style>
</head>
<body>
<div class="kutu">
<h1>Melvo'a bağlanılamadı</h1>
<p>İnternet bağlantını kontrol edip tekrar dene.</p>
<button type="button" onclick="location.replace(')html";
  // The address is placed as it stands between the quotes of the location.replace call.
  page += retry;
  page += R"html(')">Yeniden dene</button>
</div>
</body>
</html>
)html";
  return page;
}

std::expected<trellis::UriResponse, trellis::Error> error_page_response(std::string_view front_end_url) {
  const std::string page = error_page_html(front_end_url);
  trellis::ResponseBuilder builder;
  builder.header("Content-Type", "text/html; charset=utf-8");
  // The page's bytes become the body unchanged. The builder is moved from, so it serves only this
  // one response.
  return std::move(builder).body(std::vector<std::uint8_t>(page.begin(), page.end()));
}

void serve_error_page(const trellis::SchemeContext&, trellis::UriRequest, trellis::UriResponder responder) {
  // Whatever was asked for, under any path, method or body: the same page.
  auto response = error_page_response(melvo_context::front_end_address);
  // A response that cannot be built hands its error message to trellis::stop instead of answering.
  if (!response) trellis::stop("hata sayfasi", response.error().message);
  responder.respond(std::move(*response));
}

}  // namespace melvo_lib
