/*
 * Tests mikrofon_etiketi, which takes the menu item held in the app's TepsiOgeleri state under a
 * PoisonLock and sets its text from the mute flag. The fixture manages a fresh TepsiOgeleri before
 * each test, so held() can find it. Calls are made on the recorded loop thread, without run_while.
 */
#include <gtest/gtest.h>

#include "src/lib/mikrofon_etiketi.hpp"
#include "src/lib/tepsi_ogeleri.hpp"
#include "tests/unit/loop_app.hpp"
#include "trellis/thread/stop.hpp"

namespace {

using trellis_test::LoopApp;

struct MikrofonEtiketi : ::testing::Test {
  MikrofonEtiketi() { loop.runtime->state.manage(melvo_lib::TepsiOgeleri{}); }
  // Returns the lock that guards the item slot; this works only because the constructor has
  // already managed the state.
  trellis::PoisonLock<std::optional<trellis::MenuItem>>& held() {
    return loop.app.state<melvo_lib::TepsiOgeleri>().mik;
  }
  LoopApp loop;
};

TEST_F(MikrofonEtiketi, TheItemFollowsTheMuteStateOnEveryCall) {
  auto item = trellis::MenuItem::create(loop.app, "mik", "Mikrofonu kapat", true);
  ASSERT_TRUE(item);
  *held().lock() = *item;
  // Each flag is given twice, so the check shows that repeating a call leaves the text right and
  // that the text follows each flag in turn.
  const std::pair<bool, const char*> calls[] = {
      {true, "Mikrofonu ac"}, {true, "Mikrofonu ac"}, {false, "Mikrofonu kapat"}, {false, "Mikrofonu kapat"}};
  for (const auto& [muted, text] : calls) {
    EXPECT_TRUE(melvo_lib::mikrofon_etiketi(loop.app, muted));
    EXPECT_EQ(item->text(), text);
  }
}

TEST_F(MikrofonEtiketi, BeforeSetUpHasStoredTheItemNothingChanges) {
  // With the slot still empty the call reports success and stores nothing.
  EXPECT_TRUE(melvo_lib::mikrofon_etiketi(loop.app, true));
  EXPECT_FALSE(held().lock()->has_value());
}

TEST_F(MikrofonEtiketi, APoisonedLockIsAnsweredWithItsTextAndTheItemKeepsItsText) {
  auto item = trellis::MenuItem::create(loop.app, "mik", "Mikrofonu kapat", true);
  ASSERT_TRUE(item);
  // The guard is still alive when stop throws, so unwinding through it poisons the lock after the
  // item was stored.
  try {
    auto guard = held().lock();
    *guard = *item;
    trellis::stop("failing inside");
  } catch (const trellis::Stopped&) {
  }
  for (bool muted : {true, false}) {
    auto answer = melvo_lib::mikrofon_etiketi(loop.app, muted);
    ASSERT_FALSE(answer);
    // Both flags get the same answer: the lock's error text followed by the message given to stop.
    EXPECT_EQ(answer.error(), "poisoned lock: another task failed inside");
  }
  // A call refused by the poisoned lock never reaches the item.
  EXPECT_EQ(item->text(), "Mikrofonu kapat");
}

}  // namespace
