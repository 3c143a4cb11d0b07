#pragma once
// A download's names, held from its start to its end: the final name is
// taken at once by an empty file of its own, so that downloads running side
// by side, and files already there, are never written over; the engine
// writes beside it under "<name>.part", which moves into place only when the
// download has succeeded.
#include <expected>
#include <filesystem>
#include <string_view>

#include "trellis/app/error.hpp"

namespace trellis::detail {

struct DownloadReservation {
  std::filesystem::path final_path;  // an empty placeholder until finished
  std::filesystem::path part_path;   // what the engine writes
};

// Takes the first free one of the suggested name's safe forms ("name",
// "name (1)", ...) in folder, fitted to the folder's longest file name,
// creating both files exclusively.
[[nodiscard]] std::expected<DownloadReservation, Error> reserve_download(const std::filesystem::path& folder,
                                                                         std::string_view suggested);

// Moves the written part onto its placeholder. Should the placeholder have
// been replaced by something else meanwhile, the part gets the next free
// name instead. Returns where the download now is.
[[nodiscard]] std::expected<std::filesystem::path, Error> complete_download(const DownloadReservation& reservation);

// Removes the part and the placeholder: nothing of a failed or cancelled
// download is left. A placeholder that something else has filled meanwhile
// is kept.
void abandon_download(const DownloadReservation& reservation);

}  // namespace trellis::detail
