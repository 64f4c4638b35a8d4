#pragma once
// Checks on the files a headless run writes in place (its trace), beside those its CSV
// files make themselves: that two outputs are not one file, and that a file is still where
// it was opened once the run has written it.

#include <cstdio>
#include <string>

namespace orvek {

// True when the open `file` is the file `path` names (the same file, however named).
bool IsFileAt(std::FILE* file, const std::string& path);

// 0 while `path` still names the open `file`; else the error to tell: ENOENT when the file
// or its folder was removed while it was written (or another file took its name), or why
// `path` can no longer be looked up. What was written to a removed file is lost.
int FileLeftItsPlace(std::FILE* file, const std::string& path);

} // namespace orvek
