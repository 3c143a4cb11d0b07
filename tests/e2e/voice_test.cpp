/*
 * Checks the program's audio path end to end, with a PulseAudio server made from the session's
 * home. The front end page takes the microphone without a prompt, sends it through one WebRTC peer
 * connection to a second one in the same page, and plays what arrives in an audio element. The
 * page reports the microphone outcome and then the call's inbound packets, audio energy and
 * playback state. The test checks these along with the server's recording and playback streams. An
 * engine without RTCPeerConnection has the call part skipped once the microphone has been checked.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/e2e/harness/desktop_session.hpp"
#include "tests/e2e/harness/pulse_audio_server.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The front end takes the microphone without a prompt and calls itself: one
// peer connection sends the microphone, the other plays what it receives in
// an audio element, with no user gesture anywhere.
constexpr const char* call_yourself = R"js(
(async () => {
  let stream;
  try {
    stream = await navigator.mediaDevices.getUserMedia({ audio: true });
  } catch (error) {
    await report("microphone", { ok: false, error: error.name });
    return;
  }
  const track = stream.getAudioTracks()[0];
  await report("microphone", { ok: true, tracks: stream.getAudioTracks().length, state: track.readyState });
  if (typeof RTCPeerConnection === "undefined") {
    await report("call", { webrtc: false });
    return;
  }
  const caller = new RTCPeerConnection();
  const callee = new RTCPeerConnection();
  caller.onicecandidate = (e) => e.candidate && callee.addIceCandidate(e.candidate);
  callee.onicecandidate = (e) => e.candidate && caller.addIceCandidate(e.candidate);
  const audio = document.createElement("audio");
  document.body.append(audio);
  callee.ontrack = (e) => {
    audio.srcObject = e.streams[0];
    audio.play().catch((error) => report("play-refused", String(error)));
  };
  stream.getTracks().forEach((t) => caller.addTrack(t, stream));
  await caller.setLocalDescription(await caller.createOffer());
  await callee.setRemoteDescription(caller.localDescription);
  await callee.setLocalDescription(await callee.createAnswer());
  await caller.setRemoteDescription(callee.localDescription);
  let heard = {};
  for (let i = 0; i < 150; i++) {
    await new Promise((done) => setTimeout(done, 200));
    (await callee.getStats()).forEach((s) => {
      if (s.type === "inbound-rtp" && s.kind === "audio") heard = { packets: s.packetsReceived, energy: s.totalAudioEnergy };
    });
    if (heard.packets > 100 && heard.energy > 0 && !audio.paused && audio.currentTime > 1) break;
  }
  await report("call", { webrtc: true, packets: heard.packets, energy: heard.energy, paused: audio.paused,
                         played: audio.currentTime });
})();
)js";

TEST(Voice, TheFrontEndGetsTheMicrophoneAndCallsItselfThroughTheSoundServer) {
  e2e::DesktopSession desktop({.page_steps = call_yourself});
  // Made before desktop.start(), so a sound server already runs when the program and its page
  // start.
  e2e::PulseAudioServer sound(desktop.home);
  auto& melvo = desktop.start();

  auto microphone = desktop.front_end.wait_for_report("microphone", 30s);
  ASSERT_TRUE(microphone) << melvo.output();
  // One live audio track means the capture started; the tracks and state come from the page's
  // first report.
  EXPECT_EQ(json::parse(*microphone), json({{"ok", true}, {"tracks", 1}, {"state", "live"}})) << melvo.output();
  // The capture is a recording stream of the sound server's default source.
  EXPECT_TRUE(e2e::eventually([&] { return !sound.pactl("list short source-outputs").empty(); }, 10s))
      << sound.log();

  // The page polls its statistics every 200 ms for at most 150 rounds, about 30 s, so 60 s leaves
  // room for the setup before that.
  auto call = desktop.front_end.wait_for_report("call", 60s);
  ASSERT_TRUE(call) << melvo.output();
  const json outcome = json::parse(*call);
  if (outcome == json({{"webrtc", false}})) {
    GTEST_SKIP() << "this web engine has no WebRTC (no RTCPeerConnection): the microphone works, calls do not";
  }
  // The defaults are chosen to fail when a field is missing: 0 packets, 0 energy, paused as true
  // and 0 seconds played.
  EXPECT_GT(outcome.value("packets", 0), 100) << outcome;
  EXPECT_GT(outcome.value("energy", 0.0), 0.0) << "the tone did not arrive: " << outcome;
  EXPECT_EQ(outcome.value("paused", true), false) << outcome;
  // More than one second played, with the element not paused, means playback ran with no user
  // gesture.
  EXPECT_GT(outcome.value("played", 0.0), 1.0) << outcome;
  EXPECT_TRUE(desktop.front_end.reports("play-refused").empty());
  // What the page plays goes to the sound server's speaker.
  EXPECT_FALSE(sound.pactl("list short sink-inputs").empty());
}

}  // namespace
