// CreateParentFolders: makes every missing folder on the way to a file, so that a stimulus set
// can write "out/r{radius}/{index}.bmp" into a folder that does not exist yet.
//
// Each prefix of `file_name` that ends just before a "/" is created with mkdir (mode 0777, less
// the umask) when it is missing; the bytes are passed as given and the kernel resolves them.
// A prefix that already exists (as a folder, a link to one, or anything else) is left alone;
// other failures are not reported here, the write that follows reports the file.
#ifndef GRATINGS_CLI_PARENT_FOLDERS_H_
#define GRATINGS_CLI_PARENT_FOLDERS_H_

#include <string>

namespace gratings {

void CreateParentFolders(const std::string& file_name);

}  // namespace gratings

#endif  // GRATINGS_CLI_PARENT_FOLDERS_H_
