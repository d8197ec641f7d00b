#include "adapters/inbound/http-server/stream_route.hpp"

#include <gtest/gtest.h>

#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "core/common/digest.hpp"

namespace orvane::http {
namespace {

using namespace std::chrono_literals;

// A budget no test here comes near.
AnswerBudget& plenty() {
  static AnswerBudget budget(1 << 30, 5s);
  return budget;
}

// How long a full channel waits for its receiver, and a line for room in the budget.
ServerLimits waits(std::chrono::milliseconds send_timeout, std::chrono::milliseconds room_wait = 10s) {
  ServerLimits limits;
  limits.line_send_timeout = send_timeout;
  limits.answer_room_wait = room_wait;
  return limits;
}

TEST(StreamRoute, Pcm16ClampsAndRoundsTiesToEven) {
  const float samples[] = {1.5f, -1.5f, 0.5f, 0.0f};
  // 32767, -32767, 16384 (16383.5 to even), 0 as little-endian pairs.
  const std::uint8_t expected[] = {0xFF, 0x7F, 0x01, 0x80, 0x00, 0x40, 0x00, 0x00};
  EXPECT_EQ(pcm16_base64(samples), base64_encode(expected));
  EXPECT_EQ(engine_lock_line.size(), 41u);
}

std::vector<std::string> take_all(LineChannel& channel) {
  asio::io_context io;
  auto taken = asio::co_spawn(io, channel.receive(), asio::use_future);
  io.run();
  return taken.get();
}

TEST(StreamRoute, LinesHaveSortedKeysAndNoPunctuationKeyWhenThereIsNone) {
  auto channel = std::make_shared<LineChannel>(waits(1000ms), plenty());
  {
    LineSender sender(channel);
    text::TimedUnit bare{"chào", 10, 20, text::TimedUnitKind::syllable, std::nullopt, false, false};
    text::TimedUnit marked{"bạn", 20, 30, text::TimedUnitKind::word, std::string("."), true, true};
    send_units_event(sender, {bare, marked});
    const float samples[] = {0.5f};
    EXPECT_EQ(send_audio_event(sender, samples, 24000), engine::StreamControl::go_on);
  }
  auto lines = take_all(*channel);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "{\"type\":\"units\",\"units\":[{\"end_ms\":20,\"kind\":\"syllable\",\"phrase_end\":false,"
            "\"sentence_end\":false,\"start_ms\":10,\"text\":\"chào\"},{\"end_ms\":30,\"kind\":\"word\","
            "\"phrase_end\":true,\"punctuation\":\".\",\"sentence_end\":true,\"start_ms\":20,\"text\":\"bạn\"}]}\n");
  EXPECT_EQ(lines[1], "{\"pcm_base64\":\"AEA=\",\"sample_rate\":24000,\"type\":\"audio\"}\n");
  EXPECT_TRUE(take_all(*channel).empty());  // the sender is gone: the body ends
}

// A full channel whose client takes nothing for the bound ends its stream with the stall
// line after the lines queued, which a client that reads again still gets.
TEST(StreamRoute, AFullChannelEndsItsStreamWithTheStallLineAfterTheBound) {
  LineChannel channel(waits(200ms), plenty());
  for (std::size_t i = 0; i < LineChannel::capacity; ++i) ASSERT_TRUE(channel.send("x\n"));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(channel.send("one too many\n"));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
  EXPECT_FALSE(channel.send("x\n"));  // at once from now on
  EXPECT_FALSE(channel.push("{\"type\":\"done\"}\n"));
  channel.close_sender();
  const auto lines = take_all(channel);
  ASSERT_EQ(lines.size(), LineChannel::capacity + 1);
  EXPECT_EQ(lines.back(),
            "{\"message\":\"Máy chủ đã dừng luồng vì client không nhận dữ liệu nào trong 1 giây\","
            "\"type\":\"error\"}\n");

  LineChannel dropped(waits(10s), plenty());
  for (std::size_t i = 0; i < LineChannel::capacity; ++i) ASSERT_TRUE(dropped.send("x\n"));
  std::thread reader_leaves([&] {
    std::this_thread::sleep_for(100ms);
    dropped.close_receiver();
  });
  EXPECT_FALSE(dropped.send("waits, then fails\n"));
  reader_leaves.join();
}

TEST(StreamRoute, TheChannelIsBoundedByBytesAndWaitsWhileTheReceiverMakesProgress) {
  const std::string big(LineChannel::byte_capacity - 10, 'a');
  LineChannel channel(waits(200ms), plenty());
  // One line past the byte bound passes alone; a second waits for room.
  ASSERT_TRUE(channel.send(big + big));
  EXPECT_FALSE(channel.send("x\n"));

  // The bound leaves a busy machine 400 ms to run the receiver late.
  LineChannel steady(waits(500ms), plenty());
  ASSERT_TRUE(steady.send(big));
  ASSERT_TRUE(steady.send("small\n"));
  // The receiver writes slowly: progress every 100 ms for a second, then takes the lines.
  std::thread receiver([&] {
    for (int i = 0; i < 10; ++i) {
      std::this_thread::sleep_for(100ms);
      steady.note_progress();
    }
    EXPECT_EQ(take_all(steady).size(), 2u);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(steady.send(big));  // waits for the bytes to leave, past the bound
  EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);
  receiver.join();
  EXPECT_FALSE(steady.receiver_gone());
}

// Units and last lines never wait, bound or not; an audio line that finds no room in the
// budget within the room wait ends the stream with the busy line, after which nothing more is
// sent.
TEST(StreamRoute, AnAudioLineThatFindsNoRoomInTheBudgetEndsTheStreamWithTheBusyLine) {
  AnswerBudget budget(100, 5s);
  AnswerShare others(budget);
  others.hold(100);
  LineChannel channel(waits(10s, 300ms), budget);
  ASSERT_TRUE(channel.push("{\"type\":\"units\"}\n"));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(channel.send("{\"type\":\"audio\"}\n"));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_FALSE(channel.push("{\"type\":\"done\"}\n"));
  EXPECT_FALSE(channel.receiver_gone());
  channel.close_sender();
  const auto lines = take_all(channel);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1],
            "{\"message\":\"Máy chủ đang bận (quá nhiều câu trả lời chưa được nhận), thử lại sau 30 giây\","
            "\"type\":\"error\"}\n");
}

// A stream whose task fails abnormally ends with the task's text in an error line after the
// lines it sent, not silently after them.
TEST(StreamRoute, AStreamThatFailsAbnormallyEndsWithTheTaskText) {
  auto channel = std::make_shared<LineChannel>(waits(1000ms), plenty());
  Runtime runtime(1, 1);
  auto failing = [](LineSender& sender) {
    (void)sender.push("{\"type\":\"units\"}\n");
    throw std::runtime_error("engine failed");
  };
  asio::co_spawn(runtime.io(), run_stream(runtime.pool(), LineSender(channel), failing), asio::use_future).get();
  const auto lines = take_all(*channel);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "{\"message\":\"task 1 panicked with message \\\"engine failed\\\"\",\"type\":\"error\"}\n");
}

}  // namespace
}  // namespace orvane::http
