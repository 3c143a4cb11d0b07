// Feeds arbitrary input to the page-argument readers: as the arguments
// themselves, as the value of both arguments, and as a bytes payload. Each
// reader must give a value or an error text that the page can be sent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/lib/kisayol_sonucu.hpp"
#include "src/lib/page_arguments.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// The error must be one of the page's texts and valid UTF-8, since it is
// sent to the page as a JSON string.
void check_error(const std::string& error, std::string_view prefix) {
  require(error.starts_with(prefix));
  try {
    (void)nlohmann::json(error).dump();
  } catch (const nlohmann::json::exception&) {
    std::abort();
  }
}

void run_readers(const trellis::InvokeBody& body) {
  const auto muted = melvo_lib::read_muted(body);
  if (!muted) check_error(muted.error(), "invalid args `muted` for command `mikrofon_etiketi`: ");

  const auto kisayollar = melvo_lib::read_kisayollar_argument(body);
  if (!kisayollar) {
    check_error(kisayollar.error(),
                "invalid args `kisayollar` for command `kisayollari_ayarla`: ");
    return;
  }
  // The texts came from parsed JSON, so a result carrying them must write
  // and read back unchanged.
  const std::vector<melvo_lib::KisayolSonucu> sonuclar{
      {kisayollar->ptt, false, kisayollar->mik}, {kisayollar->kulaklik, true, std::nullopt}};
  const auto written = nlohmann::json::parse(melvo_lib::write_json(sonuclar), nullptr, false);
  require(written.is_array() && written.size() == 2);
  require(written[0]["ad"] == kisayollar->ptt && written[0]["sebep"] == kisayollar->mik);
  require(written[1]["ad"] == kisayollar->kulaklik && !written[1].contains("sebep"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  run_readers(std::vector<std::uint8_t>(data, data + size));

  nlohmann::json value = nlohmann::json::parse(data, data + size, nullptr, false);
  if (value.is_discarded()) return 0;
  run_readers(value);
  run_readers(nlohmann::json{{"muted", value}, {"kisayollar", value}});
  (void)melvo_lib::describe_json_value(value);
  return 0;
}
