// CopyAttributes: gives one open file exactly the extended attributes of another (ACLs and
// security labels included), for a save that replaces a file by a new one and must keep what
// the old one carried.
//
// Afterwards `to` has every attribute of `from`, with the same value, and no other: one it had
// of its own (an inherited default ACL, a label its folder gave it) is removed. A file system
// without extended attributes has none to copy. Gives false, having changed what it changed so
// far, when an attribute cannot be read, set or removed; the caller then keeps the old file.
// An attribute that cannot be set because `to` already has that value (a label the kernel
// sets by itself) counts as copied.
#ifndef GRATINGS_SAVING_FILE_ATTRIBUTES_H_
#define GRATINGS_SAVING_FILE_ATTRIBUTES_H_

namespace gratings {

[[nodiscard]] bool CopyAttributes(int from, int to);

}  // namespace gratings

#endif  // GRATINGS_SAVING_FILE_ATTRIBUTES_H_
