/*
 * Tests the TUI's background work: the local worker that loads a model and serves queued requests,
 * the remote job that posts text to a TTS server, the hub calls that search, list and download
 * models, and the channel they all report through. Each piece runs on its own thread and talks to
 * the test only through `Channel` ends, so the tests read events in the order they were sent. Fake
 * HTTP servers stand in for the TTS server and the model hub, and stop tokens cut off servers that
 * stall. A finished remote job or hub call is checked to send one event, while a stopped hub call
 * sends none.
 */
#include "adapters/inbound/tui/jobs.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <stop_token>
#include <thread>

#include "adapters/outbound/hub/remote_client.hpp"
#include "adapters/outbound/hub/test_support.hpp"
#include "core/common/digest.hpp"
#include "core/common/test_support.hpp"
#include "core/domain/obnd/bundle_ops.hpp"

namespace orvane::tui {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;
using testing::test_models_dir;

// A local worker on its own thread, and the test's ends of its two channels.
struct RunningWorker {
  // The worker gets a copy of this channel's sender and the test reads from its receiver.
  Channel<TuiEvent> events = make_channel<TuiEvent>();
  // Kept optional so the destructor can drop the test's only request sender before joining the
  // thread.
  std::optional<Sender<WorkerRequest>> requests;
  std::thread thread;

  // The vocoder always comes from the test models directory; the acoustic model and the optional
  // .oac and .obnd paths are passed to the worker as given.
  RunningWorker(fs::path acoustic, std::optional<fs::path> oac = std::nullopt,
                std::optional<fs::path> obnd = std::nullopt) {
    Channel<WorkerRequest> channel = make_channel<WorkerRequest>();
    requests.emplace(std::move(channel.sender));
    thread = std::thread(local_worker_main, LocalWorkerStart{events.sender, std::move(channel.receiver),
                                                             test_models_dir() / "vocoder.onnx", std::move(acoustic),
                                                             std::move(oac), std::move(obnd)});
  }
  ~RunningWorker() {
    // Dropping the sender closes the request channel, which the Channel test shows ends a
    // receiver's `receive`; joining first would wait on a worker that may still be waiting for
    // requests.
    requests.reset();
    if (thread.joinable()) thread.join();
  }

  // A false `send` means the worker has dropped its receiver, and the assertion fails the test.
  void send(WorkerRequest request) { ASSERT_TRUE(requests->send(std::move(request))); }
  // Blocks until the worker sends the next event.
  TuiEvent next() { return *events.receiver.receive(); }
  template <class Event>
  Event next_as() {
    TuiEvent event = next();
    // On a wrong kind, the failure records the variant index and a default `Event` is returned, so
    // the test goes on and reports the later mismatches too.
    EXPECT_TRUE(std::holds_alternative<Event>(event)) << "event kind " << event.index();
    return std::holds_alternative<Event>(event) ? std::get<Event>(std::move(event)) : Event{};
  }
};

// A synthesis request for `text` with the engine's default options.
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
  // Whitespace-only text has no content to speak, so this job should fail.
  worker.send(job("   "));
  // The same bundle path with an uppercase extension, which the worker refuses before reading
  // anything.
  worker.send(request::LoadBundle{dir / "voice.OBND"});
  worker.send(request::LoadBundle{dir / "voice.obnd"});
  // Served after the swap, so it runs on the model loaded from the bundle.
  worker.send(job("Một hai ba."));

  EXPECT_EQ(worker.next_as<event::Status>().text, "Đang nạp model local…");
  const std::string ready = worker.next_as<event::Ready>().text;
  // The ready text carries the sample rate and the model's name, followed by text not checked
  // here.
  EXPECT_TRUE(ready.starts_with("Local sẵn sàng · 24000 Hz · v2_slot5 · ")) << ready;
  const JobResult done = worker.next_as<event::Done>().result;
  // A WAV file starts with the four bytes "RIFF".
  EXPECT_EQ(std::string(done.wav.begin(), done.wav.begin() + 4), "RIFF");
  EXPECT_TRUE(done.karaoke);
  EXPECT_FALSE(done.remote);
  EXPECT_FALSE(worker.next_as<event::Failed>().text.empty());  // the engine's own text for no content
  // Only the lowercase extension is accepted, so the "voice.OBND" request fails here while the
  // next one loads.
  EXPECT_EQ(worker.next_as<event::Failed>().text, "đổi model: model browser chỉ tải .oac/.obnd");
  EXPECT_TRUE(worker.next_as<event::Ready>().text.starts_with("Đã đổi model · 24000 Hz · v2_slot5 · "));
  EXPECT_FALSE(worker.next_as<event::Done>().result.wav.empty());
}

TEST(LocalWorker, WithoutAModelItSaysSoForEveryJob) {
  ScratchDir dir;
  // The acoustic path does not exist, so the load fails and every later request is answered with a
  // failure.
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
  // The .obnd path names nothing, so reaching Ready shows the .oac was loaded and the missing
  // .obnd did not stop it.
  RunningWorker worker(dir / "missing.onnx", dir / "voice.oac", dir / "missing.obnd");
  worker.next_as<event::Status>();
  EXPECT_TRUE(worker.next_as<event::Ready>().text.starts_with("Local sẵn sàng · "));
}

TEST(LocalWorker, ElapsedTimeIsTruncatedToMilliseconds) {
  using std::chrono::nanoseconds;
  // 1,999,600,000 ns is 1999.6 ms, which truncates to 1999 rather than rounding to 2000.
  EXPECT_EQ(elapsed_ms(nanoseconds(1'999'600'000)), 1999u);
  // 999,999 ns falls short of 1 ms and gives 0.
  EXPECT_EQ(elapsed_ms(nanoseconds(999'999)), 0u);
  // 61,000,000,001 ns gives 61000, with the extra nanosecond dropped.
  EXPECT_EQ(elapsed_ms(nanoseconds(61'000'000'001)), 61000u);
}

using orvane::testing::FakeHttpServer;
using orvane::testing::FakeReply;
using orvane::testing::FakeRequest;
using orvane::testing::reply_with;
using orvane::testing::stalled_after;

// The karaoke answer of a server, with `audio` as its WAV.
std::string karaoke_answer(std::string_view audio) {
  // One syllable spanning 0 to 500 ms, used both in the flat unit list and in the single line.
  const std::string unit = R"({"text":"xin","start_ms":0,"end_ms":500,"kind":"syllable"})";
  // The audio is base64-encoded into `audio_base64`; the other fields are fixed at 24000 Hz and
  // 500 ms.
  return R"({"sample_rate":24000,"duration_ms":500,"audio_base64":")" +
         base64_encode({reinterpret_cast<const std::uint8_t*>(audio.data()), audio.size()}) +
         R"(","karaoke":{"version":1,"sample_rate":24000,"duration_ms":500,"units":[)" + unit +
         R"(],"lines":[{"text":"xin","start_ms":0,"end_ms":500,"units":[)" + unit +
         R"(]}]},"srt":"","vtt":"","vtt_karaoke":""})";
}

// A remote job and its forwarder as the UI starts them; the one event that reaches the UI.
TuiEvent run_remote_job(RemoteJob job, std::stop_token stop = {}) {
  Channel<TuiEvent> events = make_channel<TuiEvent>();
  Channel<TuiEvent> job_channel = make_channel<TuiEvent>();
  // The forwarder copies what arrives on the job's channel to `events`, as it does between the job
  // and the UI.
  std::thread forwarder(forward_events_main, std::move(job_channel.receiver), events.sender);
  std::thread remote(remote_job_main, RemoteJobStart{std::move(job_channel.sender), std::move(job), std::move(stop)});
  // The remote job is joined first. When it returns, its channel sender goes away with it.
  remote.join();
  forwarder.join();  // ends because the job's channel closed with the job
  // Both threads have finished, so a non-blocking read sees everything that was sent.
  auto event = events.receiver.try_receive();
  EXPECT_TRUE(event);
  // A second read finding nothing proves the job sent one event.
  EXPECT_FALSE(events.receiver.try_receive());
  return event ? std::move(*event) : TuiEvent{};
}

RemoteJob remote_job(std::string server) {
  return RemoteJob{.server = std::move(server), .text = "Xin chào", .dialect = "north"};
}

TEST(RemoteJob, SendsTheSettingsAsTheyStandAndHandsBackTheAnswer) {
  const std::string wav = hub::testing::wav_of_size(50);
  // Answers every request with status 200 and a karaoke answer carrying the 50-byte WAV.
  FakeHttpServer server([&](const FakeRequest&) { return reply_with(200, karaoke_answer(wav)); });
  // The trailing slash in `server` must not double the slash before "/api/tts". The
  // whitespace-only token must send no Authorization header.
  RemoteJob job{.server = server.base() + "/",
                .text = "Xin chào 2024",
                .dialect = "North",
                .token = " \t ",
                .max_chars = 100000,
                .dictionary = text::TextMap{{"AI", "ây ai"}},
                .speed = 1.25f,
                .alpha = 2.0f,
                .fixed_pauses = true,
                .peak_normalize = true,
                .resolve_oov = false};
  TuiEvent event = run_remote_job(job);
  ASSERT_TRUE(std::holds_alternative<event::Done>(event)) << event.index();
  const JobResult& result = std::get<event::Done>(event).result;
  EXPECT_EQ(std::string(result.wav.begin(), result.wav.end()), wav);
  ASSERT_TRUE(result.karaoke);
  EXPECT_EQ(result.karaoke->units.at(0).text, "xin");
  EXPECT_TRUE(result.remote);

  // Unclamped chunk size, the dialect as typed, the phrase map as overrides, no token.
  hub::HttpTtsRequest expected = hub::HttpTtsRequest::with_defaults();
  expected.text = "Xin chào 2024";
  expected.speed = 1.25f;
  expected.alpha = 2.0f;
  expected.max_chars = 100000;
  expected.fixed_pauses = true;
  expected.peak_normalize = true;
  expected.dialect = "North";
  expected.resolve_oov = false;
  expected.overrides = json::TextMap{{"AI", "ây ai"}};
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/api/tts");
  // The body is compared byte for byte with the encoder's output for `expected`, so field order
  // and formatting must match the encoder's.
  EXPECT_EQ(requests[0].body, hub::encode_karaoke_request_json(expected));
  EXPECT_EQ(requests[0].header("Authorization"), std::nullopt);

  // A token with something in it goes untrimmed; no dictionary goes as no overrides.
  job.token = " s3cret ";
  job.dictionary.reset();
  run_remote_job(job);
  ASSERT_EQ(server.requests().size(), 2u);
  // "Bearer " followed by the untrimmed " s3cret " gives two spaces after Bearer.
  EXPECT_EQ(server.requests()[1].header("Authorization"), "Bearer  s3cret ");
  EXPECT_NE(server.requests()[1].body.find("\"overrides\": null"), std::string::npos);
}

TEST(RemoteJob, FailuresArriveAsTheClientsText) {
  FakeHttpServer server([](const FakeRequest& request) {
    // 8 MiB is 8,388,608 bytes, which base64 turns into 11,184,812 characters, past the
    // 10,485,760-byte cap named in the expected error.
    if (request.header("Authorization") == "Bearer long") return reply_with(200, karaoke_answer(std::string(8u << 20, 'a')));
    // Any token other than "ok" or "long", including none, gets a 401.
    if (request.header("Authorization") != "Bearer ok") return reply_with(401, "Bearer token không hợp lệ");
    // The audio field is six characters with no padding, not a multiple of four, so decoding it
    // fails.
    return reply_with(200, R"({"sample_rate":1,"duration_ms":1,"audio_base64":"UklGRg","karaoke":{"version":1,)"
                           R"("sample_rate":1,"duration_ms":1,"units":[],"lines":[]},"srt":"","vtt":"","vtt_karaoke":""})");
  });
  RemoteJob job = remote_job(server.base());
  auto failure = [](const TuiEvent& event) {
    return std::holds_alternative<event::Failed>(event) ? std::get<event::Failed>(event).text : "no failure";
  };
  // The first job has no token, so the fake server answers 401.
  EXPECT_EQ(failure(run_remote_job(job)), "POST /api/tts karaoke: http status: 401");
  job.token = "ok";
  EXPECT_EQ(failure(run_remote_job(job)), "decode audio_base64: Invalid padding");
  // An answer past the client's cap says what to do about it.
  job.token = "long";
  EXPECT_EQ(failure(run_remote_job(job)),
            "câu trả lời karaoke của server vượt giới hạn 10 MiB của client: hãy gửi văn bản ngắn hơn: parse /api/tts "
            "karaoke: json: the response body is larger than request limit: 10485760 at line 1 column 10485760");

  // A server that never answers: the stop ends the job, which still sends its one event.
  std::atomic<bool> released = false;
  // Holds every request until `released` is set, then returns an empty reply.
  FakeHttpServer silent([&](const FakeRequest&) {
    while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return FakeReply{};
  });
  std::stop_source stop;
  // Requests the stop after 100 ms, while the job is still waiting on the silent server.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop.request_stop();
  });
  EXPECT_EQ(failure(run_remote_job(remote_job(silent.base()), stop.get_token())),
            "POST /api/tts karaoke: cancelled");
  stopper.join();
  // Set only after the job has returned, letting the fake server's handler finish.
  released = true;
}

// A fake hub that answers by request target; 404 for the rest. `hold` answers are sent
// half and then left hanging.
struct FakeHub {
  // Keyed by the exact request target, query string included.
  std::map<std::string, FakeReply> answers;
  // Declared after `answers`, so the map is built before the server starts and the handler
  // captures `this` to read it.
  FakeHttpServer server{[this](const FakeRequest& request) {
    auto found = answers.find(request.target);
    return found == answers.end() ? reply_with(404) : found->second;
  }};

  // A hub over `models` whose requests go to the fake server and can be cut off through `stop`.
  hub::ModelHub over(const fs::path& models, std::stop_token stop = {}) {
    hub::ModelHub hub{models};
    hub.site.base_url = server.base();
    hub.site.stop = std::move(stop);
    return hub;
  }
};

// The call's one event, which names the call it answers.
TuiEvent run_hub_operation(hub::ModelHub hub, HubOperation operation) {
  Channel<TuiEvent> events = make_channel<TuiEvent>();
  // The thread is joined before the event is read, so `try_receive` sees the call's one event if
  // it was sent.
  std::thread(hub_operation_main, events.sender, std::move(hub), std::move(operation), std::uint64_t{7}).join();
  auto event = events.receiver.try_receive();
  EXPECT_TRUE(event);
  if (!event) return TuiEvent{};
  std::visit(
      [](const auto& answer) {
        // Only event kinds with a `call` member are checked, and each must echo the id 7 passed
        // in.
        if constexpr (requires { answer.call; }) {
          EXPECT_EQ(answer.call, 7u);
        }
      },
      *event);
  return std::move(*event);
}

TEST(HubCalls, SearchListAndDownloadEachSendOneEvent) {
  ScratchDir dir;
  const std::string bundle = hub::testing::sample_obnd();
  FakeHub fake;
  // "xin chào" appears percent-encoded as UTF-8, with the space as %20.
  fake.answers["/api/models?search=xin%20ch%C3%A0o&limit=20&full=true"] =
      reply_with(200, R"([{"id":"owner/voice","siblings":[{"rfilename":"v.obnd"}]}])");
  fake.answers["/api/models/owner/voice/tree/main?recursive=true"] =
      reply_with(200, R"([{"type":"file","path":"w/v.obnd","size":9},{"path":"README.md"}])");
  fake.answers["/owner/voice/resolve/main/w/v.obnd"] = reply_with(200, bundle);
  const fs::path models = dir / "models";

  TuiEvent hits = run_hub_operation(fake.over(models), hub_operation::Search{"xin chào"});
  ASSERT_TRUE(std::holds_alternative<event::Repos>(hits)) << hits.index();
  EXPECT_EQ(std::get<event::Repos>(hits).hits,
            (std::vector<HfModel>{HfModel{.id = "owner/voice", .siblings = {{"v.obnd"}}}}));

  TuiEvent files = run_hub_operation(fake.over(models), hub_operation::ListFiles{"owner/voice"});
  ASSERT_TRUE(std::holds_alternative<event::RepoFiles>(files)) << files.index();
  EXPECT_EQ(std::get<event::RepoFiles>(files).files,
            (std::vector<HfFile>{HfFile{.path = "w/v.obnd", .size = 9, .type = "file"}}));

  TuiEvent downloaded = run_hub_operation(fake.over(models), hub_operation::Download{"owner/voice", "w/v.obnd"});
  ASSERT_TRUE(std::holds_alternative<event::Downloaded>(downloaded)) << downloaded.index();
  // The download is stored under the file's own name directly in the models directory, without the
  // "w/" folder.
  EXPECT_EQ(std::get<event::Downloaded>(downloaded).path, models / "v.obnd");
  EXPECT_EQ(testing::read_file(models / "v.obnd"), bundle);

  TuiEvent missing = run_hub_operation(fake.over(models), hub_operation::ListFiles{"owner/none"});
  ASSERT_TRUE(std::holds_alternative<event::HubFailed>(missing)) << missing.index();
  // An unknown repo gets the fake hub's 404, which comes back as a HubFailed event.
  EXPECT_EQ(std::get<event::HubFailed>(missing).text, "GET HuggingFace tree owner/none: http status: 404");
}

// A stopped call reports nothing: the user gave up on it, or the application is gone.
TEST(HubCalls, ADownloadStoppedHalfWayLeavesNothingInTheModelsDirectory) {
  ScratchDir dir;
  FakeHub fake;
  // Sends part of the bundle and then hangs, so the stop arrives in the middle of the download.
  fake.answers["/owner/voice/resolve/main/v.obnd"] = stalled_after(100, 200, hub::testing::sample_obnd());
  std::stop_source stop;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop.request_stop();
  });
  Channel<TuiEvent> events = make_channel<TuiEvent>();
  std::thread(hub_operation_main, events.sender, fake.over(dir / "models", stop.get_token()),
              HubOperation{hub_operation::Download{"owner/voice", "v.obnd"}}, std::uint64_t{1})
      .join();
  stopper.join();
  // A stopped call reports nothing, not even a failure.
  EXPECT_FALSE(events.receiver.try_receive());
  // Either the directory was never made or it holds no partial file.
  EXPECT_TRUE(!fs::exists(dir / "models") || fs::is_empty(dir / "models"));
}

TEST(Channel, QueuedMessagesOutliveTheSendersAndADroppedReceiverRefusesSends) {
  Channel<int> channel = make_channel<int>();
  // The producer holds its own copy of the sender.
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
  // With its receiver gone, a channel refuses sends and `send` returns false.
  EXPECT_FALSE(closed.sender.send(1));
}

}  // namespace
}  // namespace orvane::tui
