#pragma once
// A folder of the test's own under $TMPDIR (else /tmp), removed with
// everything in it when the test is done. Tests that write files, settings
// homes or rendered frames work in one so that runs never meet.
#include <string>

namespace testing_support {

class ScratchFolder {
 public:
  // `tag` goes into the folder's name, to tell leftovers apart.
  explicit ScratchFolder(const std::string& tag = "test");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Empty when the folder could not be made (the test has then failed).
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes `bytes` to File(name); false when it cannot.
  bool Write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

}  // namespace testing_support
