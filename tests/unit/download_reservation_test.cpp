/*
 * Tests reserving a download name in a folder. reserve_download picks a free final name, creates
 * it as an empty placeholder, and pairs it with a part file at the same path plus ".part".
 * complete_download then moves the part file onto the final name, and abandon_download drops the
 * reservation. Folder gives each test its own temporary directory. reserve wraps the call and
 * checks, for every reservation, that both paths sit in that folder. The cases cover numbering
 * around taken names, reservations made at the same moment, folders and dangling links, over-long
 * names, placeholders written to meanwhile, and folders that cannot be written.
 */
#include "trellis/linux/download_reservation.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;
using trellis::detail::DownloadReservation;

// A fresh folder for one test, removed afterwards.
struct Folder {
  // mkdtemp replaces the trailing XXXXXX in place and creates the directory, so pattern holds the
  // real path afterwards. Throwing keeps a test from running without a folder of its own.
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "melvo-download-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~Folder() { fs::remove_all(path); }
  void add(const std::string& name, const std::string& content = "x") const { std::ofstream(path / name) << content; }
  // Gives bare file names in sorted set order, so comparisons do not depend on the order the
  // directory lists them.
  [[nodiscard]] std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(path)) out.insert(entry.path().filename().string());
    return out;
  }
  fs::path path;
};

std::string read(const fs::path& path) {
  // Sizing the buffer from file_size first lets one read take the whole file; an empty file gives
  // an empty string.
  std::string text(fs::file_size(path), '\0');
  std::ifstream(path).read(text.data(), static_cast<std::streamsize>(text.size()));
  return text;
}

// Turns a failed reservation into an exception carrying its message, and checks the two path rules
// every reservation must keep.
DownloadReservation reserve(const Folder& folder, std::string_view suggested) {
  auto reservation = trellis::detail::reserve_download(folder.path, suggested);
  if (!reservation) throw std::runtime_error(reservation.error().message);
  EXPECT_EQ(reservation->final_path.parent_path(), folder.path);
  EXPECT_EQ(reservation->part_path, fs::path(reservation->final_path.string() + ".part"));
  return *reservation;
}

TEST(DownloadReservation, EachDownloadHoldsItsNameUntilItEnds) {
  Folder folder;
  folder.add("rapor.pdf", "eski");
  folder.add("rapor (2).pdf.part");
  // Worked: "rapor.pdf" is taken, so the first gets (1). (2) is free as a final name, but its
  // ".part" exists, so the second skips to (3). The third has its "../" dropped, stays in the
  // folder and gets (4), because (1) and (3) are still held.
  const auto first = reserve(folder, "rapor.pdf");
  const auto second = reserve(folder, "rapor.pdf");
  const auto third = reserve(folder, "../rapor.pdf");
  EXPECT_EQ(first.final_path.filename(), "rapor (1).pdf");
  EXPECT_EQ(second.final_path.filename(), "rapor (3).pdf") << "a taken part name skips its number";
  EXPECT_EQ(third.final_path.filename(), "rapor (4).pdf");
  EXPECT_TRUE(fs::is_regular_file(first.final_path) && fs::is_empty(first.final_path));

  // The downloads end in the reverse of their start order, which shows that each reservation keeps
  // its own name whatever the order of completion.
  std::ofstream(second.part_path) << "ikinci";
  std::ofstream(first.part_path) << "birinci";
  EXPECT_EQ(trellis::detail::complete_download(second), second.final_path);
  EXPECT_EQ(trellis::detail::complete_download(first), first.final_path);
  trellis::detail::abandon_download(third);
  // After completion and abandonment, the third's placeholder and part are both gone. The file and
  // the stray part that were there before are untouched.
  EXPECT_EQ(folder.names(),
            (std::set<std::string>{"rapor.pdf", "rapor (1).pdf", "rapor (2).pdf.part", "rapor (3).pdf"}));
  EXPECT_EQ(read(folder.path / "rapor.pdf"), "eski");
  EXPECT_EQ(read(first.final_path), "birinci");
  EXPECT_EQ(read(second.final_path), "ikinci");
}

// Sixteen threads reserve the same name at once. Every reservation must get a distinct final path;
// the leading dot is dropped, and the names run from "bash_profile" up to "bash_profile (15)".
TEST(DownloadReservation, DownloadsStartedTogetherGetNamesOfTheirOwn) {
  Folder folder;
  constexpr int count = 16;
  std::vector<DownloadReservation> reservations(std::size_t{count});
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) threads.emplace_back([&, i] { reservations[static_cast<std::size_t>(i)] = reserve(folder, ".bash_profile"); });
  for (auto& thread : threads) thread.join();
  std::set<fs::path> finals;
  for (const auto& r : reservations) finals.insert(r.final_path);
  EXPECT_EQ(finals.size(), std::size_t{count});
  EXPECT_TRUE(finals.contains(folder.path / "bash_profile"));
  EXPECT_TRUE(finals.contains(folder.path / ("bash_profile (" + std::to_string(count - 1) + ")")));
}

// A directory and a symlink to a missing target both count as taken. "nowhere" still being absent
// shows the reservation never wrote through the link.
TEST(DownloadReservation, FoldersAndDanglingLinksCountAsTakenAndAreLeftAlone) {
  Folder folder;
  fs::create_directory(folder.path / "klasor");
  fs::create_symlink(folder.path / "nowhere", folder.path / "bag.txt");
  EXPECT_EQ(reserve(folder, "klasor").final_path.filename(), "klasor (1)");
  EXPECT_EQ(reserve(folder, "bag.txt").final_path.filename(), "bag (1).txt");
  EXPECT_FALSE(fs::exists(folder.path / "nowhere"));
}

// 300 copies of a two-byte UTF-8 letter make a 600-byte stem. The saved name must be shortened yet
// keep ".txt", and even the numbered second reservation's part name must stay at or under 239
// bytes.
TEST(DownloadReservation, ANameTooLongForTheFolderIsFittedWithRoomForItsNumberAndPart) {
  Folder folder;
  std::string name;
  for (int i = 0; i < 300; ++i) name += "ğ";
  name += ".txt";
  const auto first = reserve(folder, name);
  const auto second = reserve(folder, name);
  const std::string saved = first.final_path.filename().string();
  EXPECT_TRUE(saved.ends_with(".txt")) << saved;
  EXPECT_LE(second.part_path.filename().string().size(), 255 - 16u);
  EXPECT_TRUE(fs::exists(second.part_path));
}

// Text written into the placeholder before completion is kept: complete_download moves the
// download to the next free name, here "not (1).txt". abandon_download likewise leaves a filled
// placeholder while still removing the part.
TEST(DownloadReservation, APlaceholderFilledMeanwhileIsKept) {
  Folder folder;
  const auto taken = reserve(folder, "not.txt");
  std::ofstream(taken.final_path) << "kullanicinin";
  std::ofstream(taken.part_path) << "indirilen";
  auto moved = trellis::detail::complete_download(taken);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->filename(), "not (1).txt");
  EXPECT_EQ(read(taken.final_path), "kullanicinin");
  EXPECT_EQ(read(*moved), "indirilen");

  const auto failed = reserve(folder, "not.txt");
  std::ofstream(failed.final_path) << "kullanicinin";
  trellis::detail::abandon_download(failed);
  EXPECT_EQ(read(failed.final_path), "kullanicinin");
  EXPECT_FALSE(fs::exists(failed.part_path));
}

// A folder that does not exist makes reserve_download fail, and its message names the full path it
// tried to create.
TEST(DownloadReservation, AFolderThatCannotBeWrittenIsAnError) {
  auto reservation = trellis::detail::reserve_download("/nonexistent-melvo-folder", "a.txt");
  ASSERT_FALSE(reservation);
  EXPECT_NE(reservation.error().message.find("/nonexistent-melvo-folder/a.txt"), std::string::npos)
      << reservation.error().message;
}

}  // namespace
