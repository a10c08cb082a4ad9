// The Save and Save As commands against a scripted dialog, writing real files in a fresh folder.

#include "window/save_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/errors.h"
#include "window/picture_file.h"
#include "window/save_dialog.h"
#include "support/bmp_file.h"
#include "support/test_files.h"

namespace gratings {
namespace {

namespace fs = std::filesystem;

// A dialog whose user does what the test says next: cancel, or accept a given full path.
// Records what its name box held each time it opened.
class ScriptedDialog : public SaveDialog {
 public:
  // The answer stays in force until the next WillCancel or WillAccept: Execute reads it without
  // clearing it, so a second opening would get the same answer.
  void WillCancel() { next_answer_.reset(); }
  void WillAccept(std::string full_path) { next_answer_ = std::move(full_path); }

  bool Execute() override {
    // Recorded before an accepted path overwrites file_name_, so the entry is what the user saw on
    // opening and not what was then chosen.
    prefilled_.push_back(file_name_);
    // A cancel leaves file_name_ as it was, so the next opening shows the same name again.
    if (!next_answer_) return false;
    file_name_ = *next_answer_;
    return true;
  }
  const std::string& FileName() const override { return file_name_; }

  const std::vector<std::string>& Prefilled() const { return prefilled_; }

 private:
  std::optional<std::string> next_answer_;
  std::string file_name_;
  std::vector<std::string> prefilled_;
};

// Compared as a whole with the exception's message, so the wording, the spaces and the full path
// must all match.
std::string CreateErrorMessage(const std::string& full_path) {
  return "ファイル " + full_path + " を作成できません";
}

// --- Sequences of commands ---------------------------------------------------------------------

enum class Command { kSave, kSaveAs };
enum class User { kNoDialog, kCancels, kAccepts };

// One command and everything it must do. Names are relative to the test's folder.
struct Step {
  Command command;
  User user;                // what the user does in the dialog; kNoDialog: it must not open
  std::string accepted;     // the name the user accepts (kAccepts)
  std::string prefilled;    // the dialog's name box when it opens
  // With create_error set this is the path the command tries, since the test's writer notes the
  // name before the attempt fails.
  std::string written;      // the file the command writes ("" = writes nothing)
  bool create_error;        // the command ends with the creation error naming `written`
  std::string remembered;   // CurrentFileName afterwards
};

// The steps of one sequence share a dialog, a SaveCommands object and a folder, so a row's
// expectations depend on the rows before it and rows cannot be reordered freely.
struct Sequence {
  // Becomes the suffix of the GoogleTest test name, so it must be unique among the sequences and
  // hold only letters, digits and underscores.
  const char* name;
  std::vector<std::string> read_only_files;  // exist before the first step, without write bits
  std::vector<Step> steps;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Sequence; without it a failure would show the parameter as raw bytes.
void PrintTo(const Sequence& sequence, std::ostream* os) { *os << sequence.name; }

constexpr auto kSave = Command::kSave;
constexpr auto kSaveAs = Command::kSaveAs;
constexpr auto kNoDialog = User::kNoDialog;
constexpr auto kCancels = User::kCancels;
constexpr auto kAccepts = User::kAccepts;

const Sequence kSequences[] = {
    {"SaveFirstShowsTheDialog",
     {},
     {
         {kSave, kAccepts, "a.bmp", "", "a.bmp", false, "a.bmp"},
     }},
    {"CancelWritesNothingAndSaveShowsTheDialogAgain",
     {},
     {
         {kSave, kCancels, "", "", "", false, ""},
         {kSaveAs, kCancels, "", "", "", false, ""},
         {kSave, kAccepts, "a.bmp", "", "a.bmp", false, "a.bmp"},
     }},
    {"SaveAfterSaveAsWritesTheSamePathWithoutTheDialog",
     {},
     {
         {kSaveAs, kAccepts, "a.bmp", "", "a.bmp", false, "a.bmp"},
         {kSave, kNoDialog, "", "", "a.bmp", false, "a.bmp"},
         {kSave, kNoDialog, "", "", "a.bmp", false, "a.bmp"},
     }},
    {"SaveAsAlwaysShowsTheDialogPrefilledWithTheLastPath",
     {},
     {
         {kSaveAs, kAccepts, "a.bmp", "", "a.bmp", false, "a.bmp"},
         {kSaveAs, kAccepts, "b.bmp", "a.bmp", "b.bmp", false, "b.bmp"},
         {kSaveAs, kCancels, "", "b.bmp", "", false, "b.bmp"},
         {kSaveAs, kAccepts, "b.bmp", "b.bmp", "b.bmp", false, "b.bmp"},
         {kSave, kNoDialog, "", "", "b.bmp", false, "b.bmp"},
     }},
    {"ReadOnlyFileFailsAndEverySaveTriesItAgain",
     {"locked.bmp"},
     {
         {kSaveAs, kAccepts, "a.bmp", "", "a.bmp", false, "a.bmp"},
         {kSaveAs, kAccepts, "locked.bmp", "a.bmp", "locked.bmp", true, "locked.bmp"},
         {kSave, kNoDialog, "", "", "locked.bmp", true, "locked.bmp"},
         {kSave, kNoDialog, "", "", "locked.bmp", true, "locked.bmp"},
         {kSaveAs, kCancels, "", "locked.bmp", "", false, "locked.bmp"},
         {kSave, kNoDialog, "", "", "locked.bmp", true, "locked.bmp"},
     }},
    {"MissingFolderFailsAndEverySaveTriesItAgain",
     {},
     {
         {kSave, kAccepts, "gone/a.bmp", "", "gone/a.bmp", true, "gone/a.bmp"},
         {kSave, kNoDialog, "", "", "gone/a.bmp", true, "gone/a.bmp"},
         {kSaveAs, kAccepts, "b.bmp", "gone/a.bmp", "b.bmp", false, "b.bmp"},
     }},
};

class SaveCommandsSequenceTest : public testing::TestWithParam<Sequence> {};

TEST_P(SaveCommandsSequenceTest, DoesWhatEachStepSays) {
  const Sequence& sequence = GetParam();
  TempFolder folder("save_commands_test");
  const std::string kPreviousContent = "the previous picture";
  for (const std::string& name : sequence.read_only_files) {
    ASSERT_TRUE(WriteWholeFile(folder.Full(name), kPreviousContent));
    // The read bits stay so that the content can be compared at the end. On POSIX systems root
    // ignores the missing write bits, so the expected creation errors need an ordinary user.
    fs::permissions(folder.Full(name), fs::perms::owner_read | fs::perms::group_read |
                                           fs::perms::others_read);
  }

  ScriptedDialog dialog;
  std::vector<std::string> written;
  // The name is noted before SaveToFile runs, so an attempt that throws is still counted. The list
  // is captured by reference and must outlive the commands object, hence its earlier declaration.
  SaveCommands commands(dialog, [&written](const Raster& picture, const std::string& file_name) {
    written.push_back(file_name);
    SaveToFile(picture, file_name);
  });
  const auto picture = std::make_unique<const Raster>();

  for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
    const Step& step = sequence.steps[i];
    SCOPED_TRACE(testing::Message() << "step " << i + 1);
    if (step.user == kAccepts) {
      dialog.WillAccept(folder.Full(step.accepted));
    } else {
      // Also covers kNoDialog: a dialog that opens against expectation is cancelled, and the count
      // of openings then gives it away.
      dialog.WillCancel();
    }
    // The dialog's record grows over the whole sequence, so openings are judged against this
    // count, while the list of writes starts empty at each step.
    const std::size_t shown_before = dialog.Prefilled().size();
    written.clear();
    // A file this step must write is removed first, so that finding it proves the write.
    if (!step.written.empty() && !step.create_error) fs::remove(folder.Full(step.written));

    // Stays empty unless a creation error arrives; an exception of another type is not caught here
    // and fails the test.
    std::optional<std::string> error;
    try {
      if (step.command == kSave) {
        commands.Save(*picture);
      } else {
        commands.SaveAs(*picture);
      }
    } catch (const EFCreateError& e) {
      error = e.Message();
    }

    if (step.user == kNoDialog) {
      EXPECT_EQ(dialog.Prefilled().size(), shown_before) << "the dialog opened";
    } else {
      // An assertion that stops the test, because back() on an empty list would be undefined
      // behaviour.
      ASSERT_EQ(dialog.Prefilled().size(), shown_before + 1) << "the dialog did not open once";
      EXPECT_EQ(dialog.Prefilled().back(), folder.Full(step.prefilled));
    }
    if (step.written.empty()) {
      EXPECT_TRUE(written.empty());
    } else {
      // Comparing whole lists also catches a second write in the same step.
      EXPECT_EQ(written, std::vector<std::string>{folder.Full(step.written)});
    }
    if (step.create_error) {
      // An empty optional equals no string, so this fails as well when no error was thrown.
      EXPECT_EQ(error, CreateErrorMessage(folder.Full(step.written)));
    } else {
      EXPECT_EQ(error, std::nullopt);
      if (!step.written.empty()) {
        // The old file was removed before the command, so a missing file makes file_size throw,
        // and a partly written one has the wrong size.
        EXPECT_EQ(fs::file_size(folder.Full(step.written)), 750054u);
      }
    }
    EXPECT_EQ(commands.CurrentFileName(), folder.Full(step.remembered));
    EXPECT_EQ(dialog.FileName(), folder.Full(step.remembered));
  }

  for (const std::string& name : sequence.read_only_files) {
    // A refused save must not truncate or alter the file already there.
    EXPECT_EQ(ReadWholeFile(folder.Full(name)), kPreviousContent) << name << " lost its content";
  }
}

INSTANTIATE_TEST_SUITE_P(Sequences, SaveCommandsSequenceTest, testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The file written --------------------------------------------------------------------------

// A picture whose red follows x, green follows y and blue both, so that a file flipped,
// mirrored or with its channels swapped cannot match.
std::unique_ptr<Raster> PatternedPicture(int seed) {
  auto picture = std::make_unique<Raster>();
  for (int y = 0; y < Raster::kHeight; ++y) {
    for (int x = 0; x < Raster::kWidth; ++x) {
      // The casts wrap modulo 256: x = 40, y = 0 gives blue 280, stored as 24. Seeds 0 and 1
      // differ in the red of every pixel, so their pictures cannot be confused.
      picture->SetPixel(x, y, {static_cast<std::uint8_t>(x + seed), static_cast<std::uint8_t>(y),
                              static_cast<std::uint8_t>(x * 7 + y * 3)});
    }
  }
  return picture;
}

struct NamedFile {
  // Kept apart from the file name because the dot in a name such as figure.bmp is not allowed in a
  // test name.
  const char* label;
  const char* name;
  bool exists_before;  // a longer file of that name is there already
};

void PrintTo(const NamedFile& file, std::ostream* os) { *os << file.name; }

class SaveCommandsFileTest : public testing::TestWithParam<NamedFile> {};

TEST_P(SaveCommandsFileTest, WritesTheBmpUnderExactlyTheNameChosenWithTheCurrentPicture) {
  TempFolder folder("save_commands_test");
  const std::string target = folder.Full(GetParam().name);
  if (GetParam().exists_before) {
    // 800000 bytes exceed the 750054 of a saved picture, so a save that overwrote without
    // truncating would leave a tail of x and fail the content comparison.
    ASSERT_TRUE(WriteWholeFile(target, std::string(800000, 'x')));
  }
  ScriptedDialog dialog;
  SaveCommands commands(dialog, SaveToFile);
  std::unique_ptr<Raster> picture = PatternedPicture(0);

  dialog.WillAccept(target);
  commands.SaveAs(*picture);
  // The exact set of names shows that no extension was appended, as to the bare "figure", and that
  // no additional file stays behind.
  EXPECT_EQ(NamesInFolder(folder.Path()), std::set<std::string>{GetParam().name});
  EXPECT_EQ(ReadWholeFile(target), ExpectedBmpFile(*picture));

  // Changed without the dialog: Save writes what the picture holds now.
  *picture = *PatternedPicture(1);
  // If Save opened the dialog it would be cancelled and the count below would be 2 instead of 1.
  dialog.WillCancel();
  commands.Save(*picture);
  EXPECT_EQ(dialog.Prefilled().size(), 1u);
  EXPECT_EQ(NamesInFolder(folder.Path()), std::set<std::string>{GetParam().name});
  // The expected bytes come from the changed picture, so a file left over from the first save does
  // not match.
  EXPECT_EQ(ReadWholeFile(target), ExpectedBmpFile(*picture));
}

INSTANTIATE_TEST_SUITE_P(Names, SaveCommandsFileTest,
                         testing::Values(NamedFile{"Bmp", "figure.bmp", false},
                                         NamedFile{"Jpg", "figure.jpg", false},
                                         NamedFile{"NoExtension", "figure", false},
                                         NamedFile{"ReplacesLongerFile", "old.bmp", true}),
                         [](const auto& info) { return std::string(info.param.label); });

// --- Write errors ------------------------------------------------------------------------------

TEST(SaveCommandsTest, WriteErrorLeavesTheCommandAndKeepsTheNewName) {
  ScriptedDialog dialog;
  std::vector<std::string> written;
  // This writer touches no disk, so the folder in the path need not exist; it notes the name and
  // then fails.
  SaveCommands commands(dialog, [&written](const Raster&, const std::string& file_name) {
    written.push_back(file_name);
    throw EWriteError();
  });
  const auto picture = std::make_unique<const Raster>();

  dialog.WillAccept("/nowhere/first.bmp");
  EXPECT_THROW(commands.SaveAs(*picture), EWriteError);
  // The accepted name is kept although its write failed, which lets the Save below retry it
  // without asking.
  EXPECT_EQ(commands.CurrentFileName(), "/nowhere/first.bmp");

  dialog.WillCancel();
  EXPECT_THROW(commands.Save(*picture), EWriteError);
  EXPECT_EQ(dialog.Prefilled().size(), 1u);
  // The extra parentheses keep the macro from splitting its argument at the comma inside the
  // braces.
  EXPECT_EQ(written, (std::vector<std::string>{"/nowhere/first.bmp", "/nowhere/first.bmp"}));
}

}  // namespace
}  // namespace gratings
