// The user's private temporary folder: one folder per process that no other
// user can name in advance, so that nobody else can plant, read or block the
// files put there.
#pragma once

#include <string>

namespace platform {

// The temporary folder of this process, ending with '/': a folder
// "brackenfold-<process id>-XXXXXX" made by mkdtemp (mode 0700) under
// $TMPDIR (default /tmp), a place meant for large files; the folder made must
// be the user's own and not a link. The first call of a process makes the
// folder; later calls, also those of another copy of this code in the process
// (the render library's), find it again by its process id, and make a new one
// once it has been removed. Empty when refused; *refusal (when given) then
// says why, in a sentence that names the folder.
std::string UserTempFolder(std::string* refusal = nullptr);

// Removes this process's temporary folder and the files in it, if it has
// one, and the folders MakeUserTempSubfolder made in it. Never follows a
// link.
void RemoveUserTempFolder();

// A folder of its own inside this process's temporary folder, for the files
// of a helper process: "<prefix>XXXXXX" made by mkdtemp (mode 0700), ending
// with '/'. Empty when refused; *refusal (when given) then says why, in a
// sentence that names the folder.
std::string MakeUserTempSubfolder(const std::string& prefix, std::string* refusal = nullptr);

// Removes a folder made by MakeUserTempSubfolder with the files in it; never
// follows a link.
void RemoveUserTempSubfolder(const std::string& folder);

// Removes the temporary folders that processes of this user left behind in
// the base folder of UserTempFolder, and in $XDG_RUNTIME_DIR, where earlier
// versions made them (when it is the user's own folder closed to others and
// not a link): only real folders (a link is left as it is, and so is its
// target) that belong to the user and whose process no longer runs, with
// their helpers' folders.
void RemoveStaleTempFolders();

}  // namespace platform
