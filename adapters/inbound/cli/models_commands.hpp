#pragma once
// `models search|files|download|installed`: the model hub from the command line, one line
// per result on standard output.

#include "adapters/inbound/cli/grammar.hpp"
#include "core/common/error.hpp"

namespace orvane::cli {

Result<void> run_models(const ModelsArgs& args);

}  // namespace orvane::cli
