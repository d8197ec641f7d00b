/*
 * Reads a text-to-speech answer body into its record through the shared reader.
 */
#include "adapters/outbound/hub/karaoke_answer.hpp"

namespace orvane::hub {

Result<HttpTtsResponse> read_tts_response(HttpResponse& response) {
  return read_json_body<HttpTtsResponse>(response);
}

}  // namespace orvane::hub
