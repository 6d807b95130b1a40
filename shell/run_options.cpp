#include "shell/run_options.h"

#include "shell/saver_settings.h"

namespace hl {

void ApplySettingOverrides(const SettingOverrides& overrides, SaverSettings& settings) {
  if (overrides.mirrors != Choice::Unset) settings.useMirrors = overrides.mirrors == Choice::On ? 1 : 0;
  if (!overrides.pictureFolder.empty()) settings.pictureFolder = overrides.pictureFolder;
}

}  // namespace hl
