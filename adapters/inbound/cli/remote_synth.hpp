#pragma once
// `synth --server`: the text goes to a running Orvane server, and the WAV and the subtitle
// and karaoke files are written from its answer; no model is loaded here.

#include "adapters/inbound/cli/grammar.hpp"
#include "core/common/error.hpp"

namespace orvane::cli {

Result<void> run_synth_remote(const SynthArgs& args);

}  // namespace orvane::cli
