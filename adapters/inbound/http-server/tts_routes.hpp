#pragma once
// POST /api/tts: one whole synthesis, answered as the WAV file itself, or, when karaoke is
// asked for, as one JSON record with the WAV in Base64, the karaoke document and subtitles.

#include <string>

#include <utility>  // before Asio, whose awaitable.hpp uses std::exchange

#include <boost/asio/awaitable.hpp>

#include "adapters/inbound/http-server/message.hpp"
#include "adapters/inbound/http-server/state.hpp"
#include "adapters/inbound/http-server/tts_request.hpp"
#include "core/application/engine/synthesis.hpp"
#include "core/common/error.hpp"

namespace orvane::http {

boost::asio::awaitable<Answer> handle_tts(Request& request, const ServerContext& context);

// On the blocking pool, with the engine lock held through the lease: "engine lock" once the
// lock is poisoned, else the synthesis.
Result<engine::SynthOutput> synthesize_blocking(const EngineLease& lease, const HttpTtsRequest& request,
                                                const std::string& text);

// The duration with exactly two decimals, ties to even: "1.50".
void add_audio_seconds_header(Response& response, double seconds);

// The answer to a finished synthesis, not counted yet: the WAV, the karaoke record, or 422
// without timings.
CountedResponse synthesis_answer(const engine::SynthOutput& output, bool karaoke);

}  // namespace orvane::http
