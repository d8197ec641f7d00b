#pragma once
// Whole-file reads and writes. A file the system writes is written whole where the file
// system allows it: a regular file (or a missing one) is written to a new file beside it and
// renamed over the target, so a failed write never leaves a broken file. What cannot be
// replaced that way (a pipe, a device, a terminal, a file whose directory takes no new
// file) is written in place; a name of an open descriptor (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N) is written to that descriptor. Reads are bounded, so a device that never
// ends cannot exhaust memory.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/error.hpp"

namespace orvane {

// The most bytes read, when the caller sets no bound, from a file whose size is not known
// beforehand (a pipe, a device); a regular file is read whole whatever its size.
inline constexpr std::uint64_t MAX_UNSIZED_READ_BYTES = std::uint64_t{1} << 30;

// The operating system's text for an error number.
std::string os_error_text(int error_number);

// The whole file; the error is the operating system's text alone, for callers that put
// their own context in front. More than memory can hold is "Cannot allocate memory", more
// than the bound "File too large (more than {max} bytes)": an error, never an abort.
Result<std::vector<std::uint8_t>> read_file_content(const std::filesystem::path& path);
// The same, refusing any file of more than `max_bytes`: a regular file from its size before
// it is read, anything else once it has yielded more.
Result<std::vector<std::uint8_t>> read_file_content(const std::filesystem::path& path, std::uint64_t max_bytes);

// Writes the file whole. Where the path (after following symbolic links) names a regular
// file or nothing, the bytes go to a new file beside the target, which is flushed and
// renamed over it: a file that existed keeps its permissions, a symbolic link stays a link
// and the file it names is replaced (or, when it names nothing yet, created). A name of an
// open descriptor (/dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N, or a
// link to one) is written to the descriptor as it is, wherever it leads: a file behind it is
// appended to at its offset, never replaced. Anything else (a pipe, a device, a terminal),
// and a regular file whose directory cannot take the new file, is opened and written in
// place; such a file gets back what it held when its write fails (it is read into memory
// first: a file that cannot be read whole is not written, unless this user may only write it).
// The error is the operating system's text; a write past the size this process may write
// (RLIMIT_FSIZE) or into a pipe that nobody reads is such an error ("File too large", "Broken
// pipe"), not the end of the program.
//
// A `check`, when given, examines the new file under its temporary name before the rename;
// its failure is returned as it is, the new file is removed and the target stays as it was.
// The bytes are all written before the check runs and are not used after it, so the check
// may free them. Bytes under a check are never written in place: where no new file can be
// made beside the target, the write fails.
//
// The new file is named ".orvane-{pid}-{n}.tmp" in the target's directory. A signal that ends
// the program (see ending_signals.hpp), whichever thread it reaches, first removes the new files
// that exist and gives every file being written in place what it held, then takes the action it
// had: the default one, or a handler the program had set. A signal the program ignores stays
// ignored. A set's renames are not cut in two: a signal that comes meanwhile waits until they
// are all done, and then finds the set whole.
using FileCheck = std::function<Result<void>(const std::filesystem::path&)>;
Result<void> write_file_replacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                  const FileCheck& check = {});

// One file of a set that is written together; `name` is what an error calls it (the path
// when empty).
struct FileOutput {
  std::filesystem::path path;
  std::span<const std::uint8_t> bytes;
  std::string_view name = {};
};

// Writes the outputs of one task as a set, each as `write_file_replacing` would, so that the
// files end all new or all old:
// 1. each rename is checked against what would refuse it (an immutable or append-only target
//    or folder, a sticky folder where neither the target nor the folder is the writer's, a
//    mount on the target), and every file that can be replaced goes to its new file;
// 2. the descriptors, pipes, devices and terminals are written, in order;
// 3. the regular files that must be written in place are written;
// 4. the new files are renamed over their targets, each replaced file kept aside until the
//    last rename has succeeded.
// A failure at any step leaves every file as it was: the new files are removed, the files
// written in place get back what they held (when they could be read), and the replaced files
// are put back; what went to a descriptor, pipe or device stays sent. A signal that ends the
// program before the last rename leaves every file as it was too; after it, the set is whole.
// The error names the output: "ghi {name}: {the operating system's text}", with a path as given
// (bytes that are not UTF-8 shown as U+FFFD).
Result<void> write_files_replacing(std::span<const FileOutput> outputs);

// Whether writing to the path would write to a terminal: a name of a descriptor that is one,
// or a path (links followed) that opens one.
bool is_terminal_output(const std::filesystem::path& path);

// Whether two outputs of one task would end in one file, the later replacing the earlier:
// the same file once symbolic links (dangling ones too), "." and ".." are resolved, or, where
// both exist, the same device and inode. A pipe, device or terminal named twice takes both
// in turn: no collision; nor do two names of descriptors, which both write where those lead.
bool outputs_collide(const std::filesystem::path& a, const std::filesystem::path& b);

// Removes the new files that writers killed before their rename left in `dir`: regular
// files named as above whose process is gone. Best effort: what cannot be removed stays.
void remove_stale_temporaries(const std::filesystem::path& dir);

}  // namespace orvane
