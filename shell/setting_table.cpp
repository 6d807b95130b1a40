#include "shell/setting_table.h"

#include <cstring>

namespace hl {

const SettingRecord* SettingForOption(const char* argument, bool* negated) {
  for (const SettingRecord& setting : kSettings) {
    for (int no = 0; no < 2; ++no) {
      for (const char* spelling : no ? setting.negation : setting.option) {
        if (spelling && std::strcmp(spelling, argument) == 0) {
          *negated = no != 0;
          return &setting;
        }
      }
    }
  }
  return nullptr;
}

}  // namespace hl
