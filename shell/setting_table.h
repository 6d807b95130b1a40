#pragma once
// Every setting of the program, defined once: the registry value that keeps
// it and under which key, its type and default, the dialog control that edits
// it, the command-line options that give it for one run, and the element of
// the screen-saver daemon's settings tool (resources/harbor-lights.xml) that
// passes those options. The settings store, the dialog and the long-option
// parser take their names from here; a test holds the daemon's description
// against it.
#include <cstddef>
#include <cstdint>

namespace hl {

// The registry keys, under HKEY_CURRENT_USER, as the system and this program
// name them.
constexpr const char* kSystemSaverKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers";
constexpr const char* kOwnKey = "Software\\Qz\\Harbor Lights";
// Where the system keeps whether, and after how long, the screen saver starts
// by itself. On Linux the idle watcher (harbor-lights --idle) obeys them.
constexpr const char* kDesktopKey = "Control Panel\\Desktop";

enum class SettingId {
  PasswordDelay,
  MouseThreshold,
  UseMirrors,
  PictureFolder,
  FrameDelay,
  FpsOverlay,
  ScreenSaveActive,
  ScreenSaveTimeOut,
};

enum class SettingKey {
  CommandLineOnly,  // not kept: the command line gives it for one run
  System,           // kSystemSaverKey, read only
  Own,              // kOwnKey, read and written
  Desktop,          // kDesktopKey: the system's, which the Linux dialog writes
};

enum class SettingType {
  Dword,  // 32 bits; a yes/no is 0 or 1
  String,
};

// How the daemon's settings tool shows a setting.
enum class ToolElement { Absent, Boolean, Number, File };

struct SettingRecord {
  SettingId id;
  const char* valueName;  // in the registry; nullptr when not kept
  SettingKey key;
  SettingType type;
  uint32_t defaultDword;
  const char* defaultString;
  int dialogControl;  // the control of dialog 104 that edits it; 0: none
  // The spellings the command line takes, the one the settings tool passes
  // first; nullptr where there is none. `option` gives the value (or says
  // yes), `negation` says no.
  const char* option[2];
  const char* negation[2];
  ToolElement toolElement;
  const char* toolId;  // the element's id
};

// clang-format off
constexpr SettingRecord kSettings[] = {
    // id, registry value, key, type, default (dword, string), dialog control;
    //   options, negations, settings-tool element and id
    {SettingId::PasswordDelay, "Password Delay", SettingKey::System, SettingType::Dword, 15, "", 0,
       {}, {}, ToolElement::Absent, nullptr},
    {SettingId::MouseThreshold, "Mouse Threshold", SettingKey::System, SettingType::Dword, 50, "", 0,
       {}, {}, ToolElement::Absent, nullptr},
    {SettingId::UseMirrors, "UseMirrors", SettingKey::Own, SettingType::Dword, 1, "", 1001,
       {"--mirrors", "-mirrors"}, {"--no-mirrors", "-no-mirrors"}, ToolElement::Boolean, "mirrors"},
    // The folder of the user's own pictures; empty: the embedded ones.
    {SettingId::PictureFolder, "PictureFolder", SettingKey::Own, SettingType::String, 0, "", 1002,
       {"--pictures"}, {}, ToolElement::File, "pictures"},
    // Microseconds slept after each frame: the designed 10 ms.
    {SettingId::FrameDelay, nullptr, SettingKey::CommandLineOnly, SettingType::Dword, 10000, "", 0,
       {"-delay", "--delay"}, {}, ToolElement::Number, "delay"},
    // The frame-rate overlay (--fps is the render's frame rate).
    {SettingId::FpsOverlay, nullptr, SettingKey::CommandLineOnly, SettingType::Dword, 0, "", 0,
       {"-fps", "--fps-overlay"}, {}, ToolElement::Boolean, "showfps"},
    // Whether the saver starts when the session has been idle, and after how
    // many seconds: strings, as the system keeps them ("1" or "0"; "300").
    {SettingId::ScreenSaveActive, "ScreenSaveActive", SettingKey::Desktop, SettingType::String, 0, "0", 1004,
       {}, {}, ToolElement::Absent, nullptr},
    {SettingId::ScreenSaveTimeOut, "ScreenSaveTimeOut", SettingKey::Desktop, SettingType::String, 0, "300", 1005,
       {}, {}, ToolElement::Absent, nullptr},
};
// clang-format on

constexpr const SettingRecord& SettingFor(SettingId id) { return kSettings[static_cast<size_t>(id)]; }

constexpr bool SettingsInIdOrder() {
  for (size_t i = 0; i < sizeof kSettings / sizeof kSettings[0]; ++i) {
    if (static_cast<size_t>(kSettings[i].id) != i) return false;
  }
  return true;
}
static_assert(SettingsInIdOrder(), "kSettings is indexed by SettingId");

// The key path of a kept setting; nullptr for SettingKey::CommandLineOnly.
constexpr const char* KeyPath(SettingKey key) {
  return key == SettingKey::System    ? kSystemSaverKey
         : key == SettingKey::Own     ? kOwnKey
         : key == SettingKey::Desktop ? kDesktopKey
                                      : nullptr;
}

// The setting one of whose spellings is `argument` exactly, or nullptr;
// `negated` tells which of its options it is.
const SettingRecord* SettingForOption(const char* argument, bool* negated);

}  // namespace hl
