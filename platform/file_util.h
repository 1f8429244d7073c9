// Whole-file reads and safe whole-file writes.
#pragma once

#include <string>

namespace platform {

// Reads the whole file into out. Returns false when it cannot be opened or read, and with
// regularOnly also when it is no regular file (a directory, a device, a pipe).
bool ReadWholeFile(const std::string& path, std::string& out, bool regularOnly = false);

// Writes bytes to a temporary file in the target's directory, checks every write and the
// close, then renames it over the target. When path is a symbolic link the target is the
// file the link leads to (a dangling link: the file it names, created), so the link stays
// a link. A file that is replaced keeps its mode, and its owner and group where the system
// permits. On any failure (also a link chain that loops) the temporary file is removed,
// the target is left as it was, and false is returned.
bool WriteFileReplacing(const std::string& path, const std::string& bytes);

// A private directory (mode 0700) made with mkdtemp under the system's temporary
// directory ($TMPDIR, else /tmp), for files that others must not touch. Empty on failure.
std::string MakePrivateTempDir(const std::string& prefix);

}  // namespace platform
