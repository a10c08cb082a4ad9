// WriteFile against real files: a table of situations, each run in a child process (as root or
// as an unprivileged user), checking the target's bytes, owner, group, mode, inode and link
// count, that nothing else appeared or went, and the error.
#include "writer_test_harness.h"

namespace gratings {
namespace {

// ---------------------------------------------------------------------------------------------
// The table

// How the target must look afterwards.
enum class Expect {
  kCreated,     // a new file with the new content, owned by the writer, mode 0644
  kReplaced,    // the new content in a new inode, with the old owner, group and mode
  kInPlace,     // the new content in the same inode, owner, group, mode and links
  kCreateError, // EFCreateError naming the path; the target as it was
  kWriteError,  // EWriteError; the target as it was
};

// Rows fill these members by position and leave off the defaulted tail. A row that needs root but
// has no extra check must write `{}, true`, and a new member anywhere but the end would shift the
// values of the existing rows.
struct Situation {
  const char* name;
  As as;
  Expect expect;
  // Makes the folder's content; gives the path to write and sets the file to check (the
  // target itself when left empty) and the names the write adds to the tree.
  std::function<std::string(WriterTest& t, std::string& check, std::set<std::string>& added)>
      prepare;
  // Extra checks on the written file.
  std::function<void(const std::string& check)> verify = {};
  // This matters for rows run as kRoot: the test skips a kWriter row without root whether or not
  // the flag is set, because switching users needs root as well.
  bool needs_root = false;  // changes owners or mounts
  // Why the row cannot run on this machine, or empty.
  std::function<std::string()> unavailable = {};
};

// GoogleTest finds this by argument-dependent lookup and names the row in a failure; without it,
// it would dump the struct's raw bytes.
void PrintTo(const Situation& s, std::ostream* out) { *out << s.name; }

class FileWriterTableTest : public WriterTest,
                            public testing::WithParamInterface<Situation> {};

// The test process creates the file, so it starts out under that user. Rows about someone else's
// file call Chown afterwards.
std::string Own(WriterTest& t, const std::string& name, mode_t mode = 0644) {
  const std::string path = t.Path(name);
  Put(path, kOld, mode);
  return path;
}

// lchown changes a symlink itself and not what it points to, which the row with another user's
// link depends on. The assertion returns from this helper only; the row goes on, and the test
// stops at its HasFailure() check after prepare.
void Chown(const std::string& path, uid_t uid, gid_t gid) {
  ASSERT_EQ(lchown(path.c_str(), uid, gid), 0) << path << ": " << std::strerror(errno);
}

// A failed lookup comes back as text holding the errno message, so a lost attribute shows up as a
// readable mismatch. The value must fit in 256 bytes; the ACL built below takes 44.
std::string XattrValue(const std::string& path, const char* name) {
  char value[256];
  const ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
  return n < 0 ? std::string("<none: ") + std::strerror(errno) + ">" : std::string(value, n);
}

// A POSIX access ACL in the kernel's format: the owner rw, user kOtherUid rw, the group r, a
// mask rw, others r.
std::string AccessAcl() {
  std::string acl;
  auto put32 = [&acl](std::uint32_t v) { acl.append(reinterpret_cast<const char*>(&v), 4); };
  // Each entry is 8 bytes: tag, permission bits, id. With the 4-byte version in front, five
  // entries make 4 + 5 * 8 = 44 bytes. Permission 6 is read (4) plus write (2), and 0xffffffff is
  // the id of an entry that names nobody.
  auto entry = [&](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
    acl.append(reinterpret_cast<const char*>(&tag), 2);
    acl.append(reinterpret_cast<const char*>(&perm), 2);
    put32(id);
  };
  put32(2);  // version
  // The kernel accepts entries only in this order, and it demands a mask as soon as a user is
  // named.
  entry(0x01, 6, 0xffffffff);  // owner
  entry(0x02, 6, kOtherUid);   // a named user
  entry(0x04, 4, 0xffffffff);  // owning group
  entry(0x10, 6, 0xffffffff);  // mask
  entry(0x20, 4, 0xffffffff);  // others
  return acl;
}

// For an existing regular file, kReplaced is expected where the plain name has one link and the
// writer can put a new file with the same owner and group in its place. Where that would break a
// link, a mount or the ownership, or the folder forbids it, kInPlace is expected.
const Situation kSituations[] = {
    {"NewFile", As::kRoot, Expect::kCreated,
     [](WriterTest& t, std::string&, std::set<std::string>& added) {
       // Names in `added` are relative to the test folder, as ListTree gives them.
       added = {"new.bmp"};
       return t.Path("new.bmp");
     }},
    {"OwnFile", As::kRoot, Expect::kReplaced,
     [](WriterTest& t, std::string&, std::set<std::string>&) { return Own(t, "own.bmp", 0640); }},
    {"OwnFileAsUnprivilegedUser", As::kWriter, Expect::kReplaced,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       const std::string folder = t.Path("mine");
       EXPECT_EQ(mkdir(folder.c_str(), 0755), 0);
       Chown(folder, kWriterUid, kWriterGid);
       const std::string path = Own(t, "mine/own.bmp", 0600);
       // A file the writer creates here starts with group kWriterGid, so the later group check
       // passes only if the save hands the new file to kSharedGid. An unprivileged owner may do
       // that for a group it belongs to.
       Chown(path, kWriterUid, kSharedGid);  // a group of the writer's other than its own
       return path;
     },
     {}, true},
    {"AnotherUsersGroupWritableFile", As::kWriter, Expect::kInPlace,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       // The writer could create a file in this folder but could not give it to kOtherUid, so
       // replacing would change the owner. Group write permission still lets it change the bytes
       // in place.
       const std::string folder = t.Path("shared");
       EXPECT_EQ(mkdir(folder.c_str(), 02775), 0);
       Chown(folder, kOtherUid, kSharedGid);
       // mkdir filters its mode through the umask: under 022 the group's write bit would be lost
       // and the folder closed to the writer. chmod is not filtered.
       EXPECT_EQ(chmod(folder.c_str(), 02775), 0);
       const std::string path = Own(t, "shared/theirs.bmp", 0664);
       Chown(path, kOtherUid, kSharedGid);
       return path;
     },
     {}, true},
    {"AnotherUsersFileSavedByRoot", As::kRoot, Expect::kReplaced,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       const std::string path = Own(t, "theirs.bmp", 0664);
       Chown(path, kOtherUid, kSharedGid);
       return path;
     },
     {}, true},
    {"HardLinkedFile", As::kRoot, Expect::kInPlace,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       // Renaming a new file over one name would leave the other name with the old content, so
       // both must show the new bytes afterwards.
       const std::string path = Own(t, "linked.bmp");
       EXPECT_EQ(link(path.c_str(), t.Path("other-name").c_str()),
                 0);
       return path;
     },
     [](const std::string& check) {
       EXPECT_TRUE(SameBytes(Read(check.substr(0, check.rfind('/')) + "/other-name"), AsString(New())));
     }},
    {"FileWithAnExtendedAttribute", As::kRoot, Expect::kReplaced,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       const std::string path = Own(t, "tagged.bmp");
       if (setxattr(path.c_str(), "user.origin", "lab 3", 5, 0) != 0) {
         // A fatal assertion cannot be used in a lambda that returns a value. This one only
         // records the failure, and the test stops once prepare has returned.
         ADD_FAILURE() << "no user attributes here: " << std::strerror(errno);
       }
       return path;
     },
     [](const std::string& check) { EXPECT_EQ(XattrValue(check, "user.origin"), "lab 3"); }},
    {"FileWithAnAcl", As::kRoot, Expect::kReplaced,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       // Mode 0664 agrees with the ACL: with a mask present, the mode's group bits show the mask
       // (rw), not the owning group's entry (r). Setting the ACL therefore leaves the mode at
       // 0664.
       const std::string path = Own(t, "acl.bmp", 0664);
       const std::string acl = AccessAcl();
       if (setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
         ADD_FAILURE() << "no ACLs here: " << std::strerror(errno);
       }
       return path;
     },
     [](const std::string& check) {
       EXPECT_EQ(XattrValue(check, "system.posix_acl_access"), AccessAcl());
     }},
    {"WritableFileInAReadOnlyFolder", As::kWriter, Expect::kInPlace,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       // The writer owns the file and may write it, but cannot make a second file beside it to
       // rename over it.
       const std::string folder = t.Path("locked");
       EXPECT_EQ(mkdir(folder.c_str(), 0755), 0);  // root's: the writer may not create files
       const std::string path = Own(t, "locked/mine.bmp", 0644);
       Chown(path, kWriterUid, kWriterGid);
       return path;
     },
     {}, true},
    {"AnotherUsersFileInAStickyFolder", As::kWriter, Expect::kInPlace,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       // Anyone may create files here, but the sticky bit stops the writer from renaming over a
       // file that another user owns. Mode 0666 leaves writing in place open.
       const std::string folder = t.Path("sticky");
       EXPECT_EQ(mkdir(folder.c_str(), 01777), 0);
       EXPECT_EQ(chmod(folder.c_str(), 01777), 0);
       const std::string path = Own(t, "sticky/theirs.bmp", 0666);
       Chown(path, kOtherUid, kSharedGid);
       return path;
     },
     {}, true},
    {"ReadOnlyFile", As::kRoot, Expect::kCreateError,
     [](WriterTest& t, std::string&, std::set<std::string>&) { return Own(t, "ro.bmp", 0444); }},
    {"ReadOnlyFileOfTheUnprivilegedUser", As::kWriter, Expect::kCreateError,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       const std::string path = Own(t, "ro.bmp", 0444);
       Chown(path, kWriterUid, kWriterGid);
       return path;
     },
     {}, true},
    {"MissingFolder", As::kRoot, Expect::kCreateError,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       return t.Path("missing/a.bmp");
     }},
    {"NewFileInAFolderThatForbidsIt", As::kWriter, Expect::kCreateError,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       EXPECT_EQ(mkdir(t.Path("roots").c_str(), 0755), 0);
       return t.Path("roots/a.bmp");
     },
     {}, true},
    {"EmptyName", As::kRoot, Expect::kCreateError,
     [](WriterTest&, std::string&, std::set<std::string>&) { return std::string(); }},
    {"DotDotAfterAMissingFolder", As::kRoot, Expect::kCreateError,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       // Simplifying the text of the path would drop `missing/..` and create a.bmp in the test
       // folder. The kernel looks up `missing` first and fails, and so must the save.
       return t.dir_ + "//missing/../a.bmp";
     }},
    {"AFoldersName", As::kRoot, Expect::kCreateError,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       const std::string path = t.Path("folder");
       EXPECT_EQ(mkdir(path.c_str(), 0755), 0);
       return path;
     }},
    {"ANameEndingInASlash", As::kRoot, Expect::kCreateError,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       // A trailing slash can only name a folder, so no file called `new` may appear; the tree
       // comparison would show it.
       return t.Path("new/");
     }},
    {"AFileUsedAsAFolder", As::kRoot, Expect::kCreateError,
     [](WriterTest& t, std::string&, std::set<std::string>&) { return Own(t, "plain") + "/a.bmp"; }},
    {"SymlinkToAFile", As::kRoot, Expect::kInPlace,
     [](WriterTest& t, std::string& check, std::set<std::string>&) {
       WriterTest& f = t;
       EXPECT_EQ(mkdir(f.Path("real").c_str(), 0755), 0);
       // The file behind the link is checked, under its own name. If the save put a new file in
       // the link's place, this one would still hold the old bytes.
       check = Own(t, "real/picture.bmp");
       EXPECT_EQ(symlink("real/picture.bmp", f.Path("link.bmp").c_str()), 0);
       return f.Path("link.bmp");
     }},
    {"ChainOfSymlinks", As::kRoot, Expect::kInPlace,
     [](WriterTest& t, std::string& check, std::set<std::string>&) {
       WriterTest& f = t;
       check = Own(t, "target.bmp");
       // One link is relative and the other absolute, so the chain l1, l2, target.bmp covers both
       // ways of resolving a link.
       EXPECT_EQ(symlink("target.bmp", f.Path("l2").c_str()), 0);
       EXPECT_EQ(symlink(f.Path("l2").c_str(), f.Path("l1").c_str()), 0);
       return f.Path("l1");
     }},
    {"DanglingSymlink", As::kRoot, Expect::kCreated,
     [](WriterTest& t, std::string& check, std::set<std::string>& added) {
       WriterTest& f = t;
       // The new file must appear where the link points. The link is in the tree before the save,
       // so only the target's name counts as added.
       EXPECT_EQ(symlink("made-through-link.bmp", f.Path("dangling").c_str()), 0);
       check = f.Path("made-through-link.bmp");
       added = {"made-through-link.bmp"};
       return f.Path("dangling");
     }},
    {"SymlinkLoop", As::kRoot, Expect::kCreateError,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       WriterTest& f = t;
       // Following either link never ends, so stat fails before and after, and the test takes the
       // branch that expects no file.
       EXPECT_EQ(symlink("loop-b", f.Path("loop-a").c_str()), 0);
       EXPECT_EQ(symlink("loop-a", f.Path("loop-b").c_str()), 0);
       return f.Path("loop-a");
     }},
    {"NonUtf8NamesOfFileAndFolder", As::kRoot, Expect::kCreated,
     [](WriterTest& t, std::string&, std::set<std::string>& added) {
       WriterTest& f = t;
       EXPECT_EQ(mkdir(f.Path("d\xfe").c_str(), 0755), 0);
       // The bytes 0xfe and 0xff never occur in UTF-8. A hex escape swallows every hex digit after
       // it, so the characters following \xfe and \xff must not be hex digits, as `/` and `.` are
       // not.
       added = {"d\xfe/a\xff.bmp"};
       return f.Path("d\xfe/a\xff.bmp");
     }},
    {"NonUtf8NameOfAnExistingFile", As::kRoot, Expect::kReplaced,
     [](WriterTest& t, std::string&, std::set<std::string>&) { return Own(t, "b\xff\xfe.bmp"); }},
    {"PathOf4090Bytes", As::kRoot, Expect::kCreated,
     [](WriterTest& t, std::string&, std::set<std::string>& added) {
       WriterTest& f = t;
       std::string relative;
       const std::string part(200, 'p');
       // Adds 200-byte folders until the rest fits one file name. With a 40-byte dir_, 19 folders
       // give 19 * 200 + 18 = 3818 bytes, and the name gets 4090 - (40 + 1 + 3818 + 1) = 230. The
       // reserve of 40 keeps the name between 40 and 240 bytes, below the usual limit of 255.
       while (f.dir_.size() + 1 + relative.size() + part.size() + 1 + 40 < 4090) {
         relative += (relative.empty() ? "" : "/") + part;
         EXPECT_EQ(mkdir(f.Path(relative).c_str(), 0755), 0);
       }
       const std::size_t name_size = 4090 - (f.dir_.size() + 1 + relative.size() + 1);
       const std::string path = f.Path(relative + "/" + std::string(name_size, 'n'));
       EXPECT_EQ(path.size(), 4090u);
       added = {relative + "/" + std::string(name_size, 'n')};
       return path;
     }},
    {"ExistingFileAtAPathOf4090Bytes", As::kRoot, Expect::kReplaced,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       WriterTest& f = t;
       std::string relative;
       const std::string part(250, 'q');
       while (f.dir_.size() + 1 + relative.size() + part.size() + 1 + 40 < 4090) {
         relative += (relative.empty() ? "" : "/") + part;
         EXPECT_EQ(mkdir(f.Path(relative).c_str(), 0755), 0);
       }
       const std::size_t name_size = 4090 - (f.dir_.size() + 1 + relative.size() + 1);
       const std::string path = f.Path(relative + "/" + std::string(name_size, 'e'));
       EXPECT_EQ(path.size(), 4090u);
       // Too long for open(2) from the root: written through the last folder.
       const int dir = open(f.Path(relative).c_str(), O_PATH | O_DIRECTORY);
       const int fd = openat(dir, std::string(name_size, 'e').c_str(), O_WRONLY | O_CREAT, 0644);
       // sizeof counts the closing NUL of kOld, which does not belong in the file.
       EXPECT_EQ(write(fd, kOld, sizeof kOld - 1), static_cast<ssize_t>(sizeof kOld - 1));
       close(fd);
       close(dir);
       return path;
     }},
    {"DevNull", As::kRoot, Expect::kInPlace,
     [](WriterTest&, std::string&, std::set<std::string>&) { return std::string("/dev/null"); },
     [](const std::string& check) {
       // Root could rename a regular file over /dev/null, so the name must still lead to a
       // character device.
       struct stat st;
       ASSERT_EQ(stat(check.c_str(), &st), 0);
       EXPECT_TRUE(S_ISCHR(st.st_mode));
     }},
    {"LinkThatTheKernelRefusesToFollow", As::kWriter, Expect::kCreateError,
     [](WriterTest& t, std::string& check, std::set<std::string>&) {
       // Another user's link in a sticky world-writable folder that neither of them owns.
       EXPECT_EQ(mkdir(t.Path("public").c_str(), 01777), 0);
       EXPECT_EQ(chmod(t.Path("public").c_str(), 01777), 0);
       // The writer owns this file and could write it directly, so a refusal can only come from
       // going through the link.
       check = Own(t, "public/mine.bmp", 0666);
       Chown(check, kWriterUid, kWriterGid);
       EXPECT_EQ(symlink("mine.bmp", t.Path("public/planted").c_str()), 0);
       Chown(t.Path("public/planted"), kOtherUid, kSharedGid);
       return t.Path("public/planted");
     },
     {}, true,
     [] {
       // The file holds a digit and a newline, so only the start is compared. If it cannot be
       // read, the row is skipped as well.
       const std::optional<std::string> setting = Read("/proc/sys/fs/protected_symlinks");
       return setting && setting->rfind("1", 0) == 0
                  ? std::string()
                  : std::string("fs.protected_symlinks is off on this machine");
     }},
    {"BindMountedFile", As::kRoot, Expect::kInPlace,
     [](WriterTest& t, std::string&, std::set<std::string>&) {
       WriterTest& f = t;
       const std::string source = Own(t, "source.bmp");
       const std::string path = Own(t, "mounted.bmp");
       // A name that is a mount point cannot be renamed over, so only writing in place can work.
       // From here on the path shows source.bmp's inode, and the `before` snapshot is taken after
       // this.
       if (mount(source.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
         ADD_FAILURE() << "cannot bind-mount: " << std::strerror(errno);
       } else {
         // Registered so that the fixture unmounts it before removing the folder.
         f.Mounted(path);
       }
       return path;
     },
     {}, true},
};

// Prepares the row, records the target and the tree, saves in a child process, then compares. The
// records must come after prepare, so that every difference is the save's doing.
TEST_P(FileWriterTableTest, WritesOrFailsKeepingWhatWasThere) {
  const Situation& s = GetParam();
  if ((s.needs_root || s.as == As::kWriter) && geteuid() != 0) {
    GTEST_SKIP() << "skipped: needs root (to change owners, switch users or mount)";
  }
  if (s.unavailable) {
    const std::string reason = s.unavailable();
    if (!reason.empty()) GTEST_SKIP() << "skipped: " << reason;
  }
  std::string check;
  std::set<std::string> added;
  const std::string path = s.prepare(*this, check, added);
  if (HasFailure()) return;
  // For the row with the empty name both stay empty; stat and Read then find nothing, before or
  // after.
  if (check.empty()) check = path;
  // rfind from position 0 can match only at the start, so this asks whether the path lies outside
  // the test folder. That holds for /dev/null and the empty name, whose old content is not read.
  const bool outside = path.rfind(dir_, 0) != 0;

  struct stat before {};
  const bool existed = stat(check.c_str(), &before) == 0;
  const std::optional<std::string> old_content = outside ? std::nullopt : Read(check);
  std::set<std::string> tree = ListTree(dir_);

  const Result result = Write(s.as, path);

  switch (s.expect) {
    case Expect::kCreated:
    case Expect::kReplaced:
    case Expect::kInPlace:
      ASSERT_EQ(result.kind, Result::kWritten) << result.message;
      if (!outside) {
        EXPECT_TRUE(SameBytes(Read(check), AsString(New())));
      }
      break;
    case Expect::kCreateError:
      EXPECT_EQ(result.kind, Result::kCreateError) << result.message;
      EXPECT_EQ(result.message, CreateErrorText(path));
      break;
    case Expect::kWriteError:
      EXPECT_EQ(result.kind, Result::kWriteError) << result.message;
      break;
  }
  if (s.expect == Expect::kCreateError || s.expect == Expect::kWriteError) {
    // Two missing files compare equal, so this also covers targets that never existed.
    EXPECT_TRUE(SameBytes(Read(check), old_content));
    added.clear();
  }

  struct stat after {};
  const bool exists = stat(check.c_str(), &after) == 0;
  if (s.expect == Expect::kCreated) {
    ASSERT_FALSE(existed);
    ASSERT_TRUE(exists);
    EXPECT_EQ(after.st_uid, s.as == As::kRoot ? 0u : kWriterUid);
    // The mask drops the file type; 0644 is what umask 022 leaves of 0666.
    EXPECT_EQ(after.st_mode & 07777, 0644u);
    EXPECT_EQ(after.st_nlink, 1u);
  } else if (existed) {
    ASSERT_TRUE(exists);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    if (s.expect == Expect::kReplaced) {
      // A file made beside the old one exists at the same time as it, so the two cannot share an
      // inode number.
      EXPECT_NE(after.st_ino, before.st_ino) << "expected a new file renamed over the old";
    } else {
      // Failed saves come here too: the target must still be the very same file.
      EXPECT_EQ(after.st_ino, before.st_ino) << "expected the same file, written in place";
    }
  } else {
    EXPECT_FALSE(exists);
  }

  // The trees must match both ways, so a leftover temporary file fails the row just as a vanished
  // name does.
  tree.insert(added.begin(), added.end());
  EXPECT_EQ(ListTree(dir_), tree);
  if (s.verify && !HasFailure()) s.verify(check);
}

INSTANTIATE_TEST_SUITE_P(Situations, FileWriterTableTest, testing::ValuesIn(kSituations),
                         [](const testing::TestParamInfo<Situation>& info) {
                           // The row's name becomes part of the test's name, so it must be unique
                           // in the table and made of letters, digits or underscores.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace gratings
