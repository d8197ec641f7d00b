#include "adapters/inbound/tui/jobs.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "core/common/test_support.hpp"
#include "core/domain/obnd/bundle_ops.hpp"

namespace orvane::tui {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;
using testing::test_models_dir;

// A local worker on its own thread, and the test's ends of its two channels.
struct RunningWorker {
  Channel<TuiEvent> events = make_channel<TuiEvent>();
  std::optional<Sender<WorkerRequest>> requests;
  std::thread thread;

  RunningWorker(fs::path acoustic, std::optional<fs::path> oac = std::nullopt,
                std::optional<fs::path> obnd = std::nullopt) {
    Channel<WorkerRequest> channel = make_channel<WorkerRequest>();
    requests.emplace(std::move(channel.sender));
    thread = std::thread(local_worker_main, LocalWorkerStart{events.sender, std::move(channel.receiver),
                                                             test_models_dir() / "vocoder.onnx", std::move(acoustic),
                                                             std::move(oac), std::move(obnd)});
  }
  ~RunningWorker() {
    requests.reset();
    if (thread.joinable()) thread.join();
  }

  void send(WorkerRequest request) { ASSERT_TRUE(requests->send(std::move(request))); }
  TuiEvent next() { return *events.receiver.receive(); }
  template <class Event>
  Event next_as() {
    TuiEvent event = next();
    EXPECT_TRUE(std::holds_alternative<Event>(event)) << "event kind " << event.index();
    return std::holds_alternative<Event>(event) ? std::get<Event>(std::move(event)) : Event{};
  }
};

request::Synthesize job(std::string text) { return request::Synthesize{std::move(text), engine::SynthOptions::defaults()}; }

TEST(LocalWorker, LoadsThenServesQueuedRequestsInOrderAndSwapsItsModel) {
  ScratchDir dir;
  auto bundle = obnd::build_obnd_bundle(test_models_dir() / "acoustic.onnx", test_models_dir() / "vocoder.onnx",
                                        std::nullopt, obnd::ObndPackOptions::defaults());
  ASSERT_TRUE(bundle) << bundle.error().text();
  ASSERT_TRUE(obnd::write_obnd_file(*bundle, dir / "voice.obnd"));

  RunningWorker worker(test_models_dir() / "acoustic.onnx");
  // Sent while the model is still loading: served after the load, in order.
  worker.send(job("Xin chào Việt Nam."));
  worker.send(job("   "));
  worker.send(request::LoadBundle{dir / "voice.OBND"});
  worker.send(request::LoadBundle{dir / "voice.obnd"});
  worker.send(job("Một hai ba."));

  EXPECT_EQ(worker.next_as<event::Status>().text, "Đang nạp model local…");
  const std::string ready = worker.next_as<event::Ready>().text;
  EXPECT_TRUE(ready.starts_with("Local sẵn sàng · 24000 Hz · v2_slot5 · ")) << ready;
  const JobResult done = worker.next_as<event::Done>().result;
  EXPECT_EQ(std::string(done.wav.begin(), done.wav.begin() + 4), "RIFF");
  EXPECT_TRUE(done.karaoke);
  EXPECT_FALSE(done.remote);
  EXPECT_FALSE(worker.next_as<event::Failed>().text.empty());  // the engine's own text for no content
  EXPECT_EQ(worker.next_as<event::Failed>().text, "đổi model: model browser chỉ tải .oac/.obnd");
  EXPECT_TRUE(worker.next_as<event::Ready>().text.starts_with("Đã đổi model · 24000 Hz · v2_slot5 · "));
  EXPECT_FALSE(worker.next_as<event::Done>().result.wav.empty());
}

TEST(LocalWorker, WithoutAModelItSaysSoForEveryJob) {
  ScratchDir dir;
  RunningWorker worker(dir / "missing.onnx");
  worker.send(job("Xin chào."));
  worker.send(request::LoadBundle{dir / "gone.oac"});
  EXPECT_EQ(worker.next_as<event::Status>().text, "Đang nạp model local…");
  EXPECT_TRUE(worker.next_as<event::Failed>().text.starts_with("nạp model: "));
  EXPECT_EQ(worker.next_as<event::Failed>().text, "Model local chưa sẵn sàng");
  EXPECT_TRUE(worker.next_as<event::Failed>().text.starts_with("đổi model: đọc "));
}

TEST(LocalWorker, AnAcousticOnlyBundleComesBeforeAFullOne) {
  ScratchDir dir;
  auto bundle = obnd::build_oac_bundle(test_models_dir() / "acoustic.onnx", test_models_dir() / "vocoder.onnx",
                                       std::nullopt, obnd::OacPackOptions::defaults());
  ASSERT_TRUE(bundle) << bundle.error().text();
  ASSERT_TRUE(obnd::write_oac_file(*bundle, dir / "voice.oac"));
  RunningWorker worker(dir / "missing.onnx", dir / "voice.oac", dir / "missing.obnd");
  worker.next_as<event::Status>();
  EXPECT_TRUE(worker.next_as<event::Ready>().text.starts_with("Local sẵn sàng · "));
}

TEST(LocalWorker, ElapsedTimeIsTruncatedToMilliseconds) {
  using std::chrono::nanoseconds;
  EXPECT_EQ(elapsed_ms(nanoseconds(1'999'600'000)), 1999u);
  EXPECT_EQ(elapsed_ms(nanoseconds(999'999)), 0u);
  EXPECT_EQ(elapsed_ms(nanoseconds(61'000'000'001)), 61000u);
}

TEST(Channel, QueuedMessagesOutliveTheSendersAndADroppedReceiverRefusesSends) {
  Channel<int> channel = make_channel<int>();
  std::thread producer([sender = channel.sender] {
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(sender.send(i));
  });
  { Sender<int> gone = std::move(channel.sender); }
  producer.join();
  int expected = 0;
  while (auto value = channel.receiver.receive()) EXPECT_EQ(*value, expected++);
  EXPECT_EQ(expected, 1000);
  EXPECT_FALSE(channel.receiver.try_receive());

  Channel<int> closed = make_channel<int>();
  { Receiver<int> gone = std::move(closed.receiver); }
  EXPECT_FALSE(closed.sender.send(1));
}

}  // namespace
}  // namespace orvane::tui
