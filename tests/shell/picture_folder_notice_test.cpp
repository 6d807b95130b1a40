// What the settings dialog says under the folder of the user's own pictures,
// on both systems: nothing for a folder that gives pictures or for none at
// all, and why for one the saver would pass over for its built-in pictures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "shell/config_dialog.h"
#include "tests/support/scratch_folder.h"

namespace hl {
namespace {

TEST(PictureFolderNotice, TellsWhyAFolderCannotBeUsed) {
  testing_support::ScratchFolder scratch("notice");
  ASSERT_FALSE(scratch.Path().empty());
  const std::string pictures = scratch.File("pictures"), notes = scratch.File("notes");
  ASSERT_EQ(mkdir(pictures.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(notes.c_str(), 0700), 0);
  ASSERT_TRUE(scratch.Write("pictures/Photo.JPEG", "any bytes: the name decides, as for the saver"));
  ASSERT_TRUE(scratch.Write("notes/read me.txt", "no picture"));
  ASSERT_TRUE(scratch.Write("notes.jpg", "a file, not a folder"));
  struct Case {
    const char* what;
    std::string folder;
    const char* says;  // nullptr: nothing
  };
  const Case cases[] = {
      {"no folder: the built-in pictures", "", nullptr},
      {"a folder with a JPEG", pictures, nullptr},
      {"a folder that is gone", scratch.File("gone"), "This folder cannot be used (No such file or directory)"},
      {"a file where the folder should be", scratch.File("notes.jpg"), "This folder cannot be used (Not a directory)"},
      {"a folder without a JPEG", notes, "This folder has no JPEG pictures"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string notice = PictureFolderNotice(c.folder);
    if (!c.says) {
      EXPECT_EQ(notice, "");
      continue;
    }
    EXPECT_EQ(notice.rfind(c.says, 0), 0u) << notice;
    EXPECT_NE(notice.find("the built-in pictures show instead."), std::string::npos) << notice;
  }
}

}  // namespace
}  // namespace hl
