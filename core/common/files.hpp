#pragma once
// Whole-file reads and writes. A file the system writes is written whole, to a new file
// beside it, and renamed over the target, so a failed write never leaves a broken file.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/common/error.hpp"

namespace orvane {

// The operating system's text for an error number.
std::string os_error_text(int error_number);

// The whole file; the error is the operating system's text alone, for callers that put
// their own context in front.
Result<std::vector<std::uint8_t>> read_file_content(const std::filesystem::path& path);

// Replaces the file whole: written to a new file beside it, flushed, then renamed over it.
// A file that existed keeps its permissions; through a symbolic link the linked file is
// replaced and the link stays. The error is the operating system's text. A `check`, when
// given, examines the new file under its temporary name before the rename; its failure is
// returned as it is, the new file is removed and the target stays as it was.
Result<void> write_file_replacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                  const std::function<Result<void>(const std::filesystem::path&)>& check = {});

}  // namespace orvane
