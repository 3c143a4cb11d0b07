/*
 * Tests that a MenuItem is made only on the thread LoopApp records as the event-loop thread, and
 * that a text change from another thread goes to the loop through the runtime's queue and returns
 * only once the loop has applied it. Copies of a handle reach the same item. The failure test
 * closes the queue at two points: once while a change waits in the queue, and once before any is
 * sent, so each error text the platform gives can be checked.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tests/unit/loop_app.hpp"
#include "trellis/tray/menu.hpp"
#include "trellis/tray/menu_item.hpp"

namespace {

using trellis_test::LoopApp;

TEST(MenuItem, ATextChangeFromAnotherThreadWaitsUntilTheLoopHasMadeIt) {
  LoopApp loop;
  // The test thread is the one LoopApp stored as loop_thread, so create succeeds here.
  auto item = trellis::MenuItem::create(loop.app, "mik", "Mikrofonu kapat", true);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->id(), "mik");
  EXPECT_EQ(item->text(), "Mikrofonu kapat");
  // set_text runs on the worker while run_while turns the loop on this thread, so the loop is
  // there to apply the change before set_text returns and the next check sees the new text.
  loop.run_while([&] {
    EXPECT_TRUE(item->set_text("Mikrofonu ac"));
    EXPECT_EQ(item->text(), "Mikrofonu ac");
  });
  // A copy of the handle is the same item.
  const trellis::MenuItem copy = *item;
  // set_text can be called even through a const copy, and the change shows through the original
  // handle.
  EXPECT_TRUE(copy.set_text("Mikrofonu kapat"));
  EXPECT_EQ(item->text(), "Mikrofonu kapat");
}

TEST(MenuItem, AChangeThatCannotReachTheLoopOrIsNeverMadeFailsWithThePlatformsTexts) {
  LoopApp loop;
  auto item = trellis::MenuItem::create(loop.app, "mik", "Mikrofonu kapat", true);
  ASSERT_TRUE(item);

  // Handed over, then dropped when the loop ends before it runs.
  std::expected<void, trellis::Error> dropped;
  // No loop is running here, so the caller hands its message over and then waits for an answer
  // that never comes.
  std::thread caller([&] { dropped = item->set_text("Mikrofonu ac"); });
  // Spin under queue_mutex until the caller's message is in the queue, so the queue is closed
  // after the hand-over and not before it.
  while (true) {
    std::lock_guard lock(loop.runtime->queue_mutex);
    if (!loop.runtime->queue.empty()) break;
  }
  // Closing the queue drops the message still in it, which wakes the waiting caller with the
  // receive error.
  loop.runtime->close_queue();
  caller.join();
  ASSERT_FALSE(dropped);
  EXPECT_EQ(dropped.error().message, "failed to receive message");

  // The loop has ended: nothing can be handed over.
  std::expected<void, trellis::Error> unsent;
  // With the queue already closed the send itself fails, and the item keeps its old text.
  std::thread([&] { unsent = item->set_text("Mikrofonu ac"); }).join();
  ASSERT_FALSE(unsent);
  EXPECT_EQ(unsent.error().message, "runtime error: failed to send message to the webview");
  EXPECT_EQ(item->text(), "Mikrofonu kapat");
}

TEST(MenuItem, ItemsAndMenusAreMadeOnTheEventLoopThreadOnly) {
  LoopApp loop;
  // A new thread is not the recorded loop thread, so both factories refuse; the empty item list is
  // never looked at.
  std::thread([&] {
    auto item = trellis::MenuItem::create(loop.app, "goster", "Goster", true);
    ASSERT_FALSE(item);
    EXPECT_EQ(item.error().message, "menu items are made on the event-loop thread");
    auto menu = trellis::Menu::with_items(loop.app, {});
    ASSERT_FALSE(menu);
    EXPECT_EQ(menu.error().message, "menus are made on the event-loop thread");
  }).join();
}

}  // namespace
