#include "trellis/page/download_gate.hpp"

#include "trellis/page/page_channel.hpp"

namespace trellis::detail {

bool download_may_start(const Runtime& runtime, const DownloadSource& source) {
  if (source.user_gesture) return true;
  // A blob's address carries the origin of the document that made it, set by
  // the engine.
  std::string_view address = source.address;
  if (address.starts_with("blob:")) address.remove_prefix(5);
  return !source.page.empty() && is_local_address(runtime, source.page) && !address.empty() &&
         is_local_address(runtime, address);
}

}  // namespace trellis::detail
