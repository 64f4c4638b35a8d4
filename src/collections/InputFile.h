#pragma once
// The one way a program reads a whole input file (a summary file, a settings file, a camera
// file): bounded, so that a wrong file cannot fill the memory, and only from a regular file
// or standard input, so that a pipe without a writer cannot make it wait for ever and a
// device cannot feed it without end.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvek {

// Reads the whole of `fileName` ("-": standard input, whatever it is) into `content`, at
// most `limit` bytes of it. Returns empty on success, else why it could not: the system's
// text for the error ("No such file or directory", "Is a directory" ...), "not a regular
// file", or "larger than <limit>, not <kind>" (the limit in MiB or KiB, `kind` such as
// "a settings file"). `content` holds what was read either way.
std::string ReadInputFile(const std::string& fileName, std::size_t limit, std::string_view kind,
                          std::string& content);

// "16 MiB", "64 KiB" or "100 bytes": a limit as the messages give it.
std::string SizeText(std::size_t bytes);

} // namespace orvek
