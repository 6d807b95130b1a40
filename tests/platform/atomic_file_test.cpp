// The atomic-file kit on its own: a replacement that cannot finish leaves the
// old file and nothing beside it, a planted link is replaced and never
// followed, and mkdir -p says which folder it could not make.
#include "platform/linux/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace platform {
namespace {

using testing_support::ScratchFolder;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* entries = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(entries)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(entries);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool Writes(int fd, const std::string& bytes) { return WriteAll(fd, bytes.data(), bytes.size()); }

TEST(ReplaceFile, EndsWithTheWholeNewFileOrTheOldOneAndNothingBeside) {
  struct Case {
    const char* what;
    std::function<void(const ScratchFolder&)> plant;
    std::function<bool(int fd)> fill;
    bool replaced;
    ReplaceStep step;  // when not replaced
    int cause;         // errno, when not replaced
    std::function<void(const ScratchFolder&)> check;
    std::vector<std::string> listing;
  };
  const Case cases[] = {
      {"a new file", [](const ScratchFolder&) {}, [](int fd) { return Writes(fd, "new"); }, true, {}, 0,
       [](const ScratchFolder& t) { EXPECT_EQ(ReadFile(t.File("name")), "new"); },
       {"name"}},
      {"a link planted under the name is replaced, what it points to stays",
       [](const ScratchFolder& t) {
         WriteFile(t.File("victim"), "precious");
         ASSERT_EQ(symlink(t.File("victim").c_str(), t.File("name").c_str()), 0);
       },
       [](int fd) { return Writes(fd, "new"); }, true, {}, 0,
       [](const ScratchFolder& t) {
         EXPECT_EQ(ReadFile(t.File("victim")), "precious");
         struct stat st {};
         ASSERT_EQ(lstat(t.File("name").c_str(), &st), 0);
         EXPECT_TRUE(S_ISREG(st.st_mode));
         EXPECT_EQ(ReadFile(t.File("name")), "new");
       },
       {"name", "victim"}},
      {"a fill that fails part-way leaves the old file whole",
       [](const ScratchFolder& t) { WriteFile(t.File("name"), "the old file"); },
       [](int fd) {
         Writes(fd, "half");
         errno = ENOSPC;
         return false;
       },
       false, ReplaceStep::Write, ENOSPC,
       [](const ScratchFolder& t) { EXPECT_EQ(ReadFile(t.File("name")), "the old file"); },
       {"name"}},
      {"a folder under the name: the rename fails and the folder stays",
       [](const ScratchFolder& t) {
         ASSERT_EQ(mkdir(t.File("name").c_str(), 0700), 0);
         WriteFile(t.File("name/inside"), "kept");
       },
       [](int fd) { return Writes(fd, "new"); }, false, ReplaceStep::Rename, EISDIR,
       [](const ScratchFolder& t) { EXPECT_EQ(ReadFile(t.File("name/inside")), "kept"); },
       {"name"}},
  };
  for (const Case& c : cases) {
    for (const bool durable : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (durable ? ", durable" : ""));
      ScratchFolder temp;
      c.plant(temp);
      const int folder = open(temp.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ASSERT_GE(folder, 0);
      ReplaceStep step = ReplaceStep::Create;
      errno = 0;
      const bool replaced = ReplaceFile(folder, "name", 0644, durable, c.fill, &step);
      const int cause = errno;
      close(folder);
      EXPECT_EQ(replaced, c.replaced);
      if (!c.replaced) {
        EXPECT_EQ(step, c.step);
        EXPECT_EQ(cause, c.cause);
      }
      c.check(temp);
      EXPECT_EQ(Listing(temp.Path()), c.listing) << "no new file stays beside the name";
    }
  }
}

TEST(MakeFolders, MakesWhatIsMissingAndNamesTheFolderItCouldNotMake) {
  struct Case {
    const char* what;
    std::function<void(const ScratchFolder&)> plant;
    const char* folder;  // under the temporary folder
    bool made;
    const char* failed;  // when not made
  };
  const Case cases[] = {
      {"every missing level", [](const ScratchFolder&) {}, "a/b/c", true, nullptr},
      {"all there already", [](const ScratchFolder& t) { ASSERT_EQ(mkdir(t.File("a").c_str(), 0700), 0); }, "a", true,
       nullptr},
      {"a file on the way", [](const ScratchFolder& t) { WriteFile(t.File("a"), "x"); }, "a/b/c", false, "a/b"},
      {"a file at the end counts as made: opening it says what it is",
       [](const ScratchFolder& t) { WriteFile(t.File("a"), "x"); }, "a", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder temp;
    c.plant(temp);
    std::string failed;
    errno = 0;
    EXPECT_EQ(MakeFolders(temp.File(c.folder), 0700, MadeFolderOwner::Process, &failed), c.made);
    if (c.made) {
      struct stat st {};
      ASSERT_EQ(lstat(temp.File(c.folder).c_str(), &st), 0);
    } else {
      EXPECT_EQ(errno, ENOTDIR);
      EXPECT_EQ(failed, temp.File(c.failed));
    }
  }
}

}  // namespace
}  // namespace platform
