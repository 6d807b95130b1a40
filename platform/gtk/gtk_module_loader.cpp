// The program's side of the dialogs and message boxes: finds the dialog's
// description among the resources and hands the work to the GTK module,
// loaded the first time it is needed.
#include <cstdio>
#include <string>

#include "platform/dialog.h"
#include "platform/error_sink.h"
#include "platform/gtk/gtk_module.h"
#include "platform/libraries.h"
#include "platform/message_box.h"

namespace platform {
namespace {

void ReportFromModule(const char* layer, const char* cause) { ReportError(layer, cause); }

const GtkModuleCalls* LoadModule() {
  static const GtkModuleCalls* calls = nullptr;
  static bool tried = false;
  if (tried) return calls;
  tried = true;
  static const GtkModuleHost host = {ReportFromModule};
  std::string why;
  calls = LoadModuleCalls<GtkModuleCalls>(kGtkModuleFile, kGtkModuleEntry, &host, kGtkModuleVersion, &why);
  if (!calls) ReportError("GTK", std::string("cannot load ") + kGtkModuleFile + ": " + why);
  return calls;
}

MessageBoxHandler& Handler() {
  static MessageBoxHandler handler;
  return handler;
}

}  // namespace

intptr_t DialogBoxParamA(ModuleHandle module, const char* name, WindowHandle owner, DialogProc proc, LParam param) {
  const ResourceBytes description = module ? ResourceBytes{} : FindResourceBytes(name, RT_DIALOG);
  if (!description.data || !proc) {
    ReportError("dialog", "no such dialog resource");
    return -1;
  }
  const GtkModuleCalls* gtk = LoadModule();
  if (!gtk) return -1;
  return gtk->runDialog(reinterpret_cast<const char*>(description.data), description.size, owner, proc, param);
}

// The calls below are made by dialog procedures, so the module is loaded.
BOOL CheckDlgButton(DialogHandle dialog, int id, unsigned check) {
  const GtkModuleCalls* gtk = LoadModule();
  return gtk ? gtk->checkDlgButton(dialog, id, check) : 0;
}

unsigned IsDlgButtonChecked(DialogHandle dialog, int id) {
  const GtkModuleCalls* gtk = LoadModule();
  return gtk ? gtk->isDlgButtonChecked(dialog, id) : BST_UNCHECKED;
}

BOOL EndDialog(DialogHandle dialog, intptr_t result) {
  const GtkModuleCalls* gtk = LoadModule();
  return gtk ? gtk->endDialog(dialog, result) : 0;
}

BOOL SetDlgItemTextA(DialogHandle dialog, int id, const char* text) {
  const GtkModuleCalls* gtk = LoadModule();
  return gtk ? gtk->setItemText(dialog, id, text ? text : "") : 0;
}

unsigned GetDlgItemTextA(DialogHandle dialog, int id, char* buffer, int size) {
  const GtkModuleCalls* gtk = LoadModule();
  if (!gtk || !buffer || size <= 0) return 0;
  return gtk->getItemText(dialog, id, buffer, size);
}

// As the system does it: a field's number is its text.
BOOL SetDlgItemInt(DialogHandle dialog, int id, unsigned value, BOOL isSigned) {
  const std::string text =
      isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  return SetDlgItemTextA(dialog, id, text.c_str());
}

unsigned GetDlgItemInt(DialogHandle dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = 0;
  char buffer[64];
  const unsigned length = GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
  std::string text(buffer, length);
  // Spaces around the number do not count; anything else but digits does.
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return 0;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  bool negative = false;
  if (isSigned && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.erase(0, 1);
  }
  if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  const unsigned long long magnitude = std::stoull(text);
  const unsigned long long limit =
      !isSigned ? 0xFFFFFFFFull : negative ? 0x80000000ull : 0x7FFFFFFFull;
  if (text.size() > 10 || magnitude > limit) return 0;
  if (translated) *translated = 1;
  return negative ? static_cast<unsigned>(0 - magnitude) : static_cast<unsigned>(magnitude);
}

std::string BrowseForFolder(DialogHandle dialog, const std::string& start) {
  const GtkModuleCalls* gtk = LoadModule();
  if (!gtk) return "";
  std::string chosen(4096, '\0');
  gtk->browseForFolder(dialog, start.c_str(), chosen.data(), static_cast<int>(chosen.size()));
  return chosen.substr(0, chosen.find('\0'));
}

WindowHandle GetForegroundWindow() {
  const GtkModuleCalls* gtk = LoadModule();
  return gtk ? gtk->getForegroundWindow() : kNoWindow;
}

void MessageBox(const std::string& text, const std::string& caption) {
  if (Handler()) {
    Handler()(text, caption);
    return;
  }
  // The box is the telling; the fault behind it has said why on standard
  // error already (the registry's line with the file, the backend's with the
  // cause). Only where no box can be shown does its text go there too.
  const GtkModuleCalls* gtk = LoadModule();
  if (gtk && gtk->showMessageBox(text.c_str(), caption.c_str())) return;
  std::fprintf(stderr, "harbor-lights: %s\n", text.c_str());
  std::fflush(stderr);
}

void SetMessageBoxHandler(MessageBoxHandler handler) { Handler() = std::move(handler); }

}  // namespace platform
