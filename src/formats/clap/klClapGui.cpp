/*
 * Exposes the plug-in's editor to CLAP hosts. A table of gui callbacks creates and destroys a
 * TClapEditor in the plug-in's editor slot, reports the editor's fixed size and hands it the
 * host's window, and timer and (off Windows) file-descriptor callbacks drive its idle. TClapEditor
 * opens the engine's editor in that parent, then registers a 30 ms timer and the platform's event
 * descriptor with the host; Close unregisters both before it closes the editor. A host scale can
 * be set only while the editor is closed, and a count shared by all editors decides when that
 * scale is cleared. A build without the editor offers no extensions at all.
 */
#include "klClapGui.h"

#include <cstring>
#include <memory>

#include "klClapPlugin.h"

#if defined(HARMOLO_EDITOR)
#include "klPlatform.h"
#include "klZoom.h"

namespace {

#if defined(_WIN32)
constexpr const char* kApi = clap::kWindowApiWin32;
#else
constexpr const char* kApi = clap::kWindowApiX11;
#endif
constexpr uint32_t kIdleMs = 30;  // the editor's idle, as hosts idle VST 2 editors

// While editors with a host scale live, that scale stands for the screen's in Follow System.
int GHostScaleUsers = 0;

TClapEditor* EditorOf(const TClapPlugin* P) { return TClapHarmolo::Of(P)->Editor(); }

bool GuiIsApiSupported(const TClapPlugin*, const char* Api, bool IsFloating) {
  // Floating windows are refused, and the api has to be the one this platform embeds in.
  return !IsFloating && Api && std::strcmp(Api, kApi) == 0;
}
bool GuiPreferredApi(const TClapPlugin*, const char** Api, bool* IsFloating) {
  if (Api) *Api = kApi;
  if (IsFloating) *IsFloating = false;
  return true;
}
bool GuiCreate(const TClapPlugin* P, const char* Api, bool IsFloating) {
  if (!GuiIsApiSupported(P, Api, IsFloating)) return false;
  TClapHarmolo& Plugin = *TClapHarmolo::Of(P);
  // A second create keeps the existing editor and still succeeds.
  if (!Plugin.Editor()) Plugin.EditorSlot() = std::make_unique<TClapEditor>(Plugin);
  return true;
}
void GuiDestroy(const TClapPlugin* P) { TClapHarmolo::Of(P)->EditorSlot().reset(); }
// Fails with no editor, and also once the editor is open, since SetScale refuses then.
bool GuiSetScale(const TClapPlugin* P, double Scale) { return EditorOf(P) && EditorOf(P)->SetScale(Scale); }
bool GuiGetSize(const TClapPlugin* P, uint32_t* Width, uint32_t* Height) {
  return EditorOf(P) && Width && Height && EditorOf(P)->Size(*Width, *Height);
}
bool GuiCanResize(const TClapPlugin*) { return false; }  // zooms are picked in the editor
// Hosts that ask (Qtractor) hear that the frame is not to be stretched.
bool GuiResizeHints(const TClapPlugin*, TClapGuiResizeHints* Hints) {
  if (!Hints) return false;
  *Hints = TClapGuiResizeHints{false, false, false, 0, 0};
  return true;
}
// Whatever size the host proposes, it gets the editor's own size back.
bool GuiAdjustSize(const TClapPlugin* P, uint32_t* Width, uint32_t* Height) { return GuiGetSize(P, Width, Height); }
// The size is the editor's own: the host may only confirm it.
bool GuiSetSize(const TClapPlugin* P, uint32_t Width, uint32_t Height) {
  uint32_t W = 0, H = 0;
  // With an editor of 800×600, set_size(800, 600) succeeds and set_size(900, 600) fails.
  return GuiGetSize(P, &W, &H) && W == Width && H == Height;
}
bool GuiSetParent(const TClapPlugin* P, const TClapWindow* Window) {
  return EditorOf(P) && Window && Window->api && std::strcmp(Window->api, kApi) == 0 && EditorOf(P)->SetParent(*Window);
}
bool GuiSetTransient(const TClapPlugin*, const TClapWindow*) { return false; }
void GuiSuggestTitle(const TClapPlugin*, const char*) {}
// Showing and hiding follow the host's window, so these only report whether an editor exists.
bool GuiShow(const TClapPlugin* P) { return EditorOf(P) != nullptr; }
bool GuiHide(const TClapPlugin* P) { return EditorOf(P) != nullptr; }

const TClapPluginGui kGui = {GuiIsApiSupported, GuiPreferredApi, GuiCreate,   GuiDestroy,     GuiSetScale,
                             GuiGetSize,        GuiCanResize,    GuiResizeHints, GuiAdjustSize, GuiSetSize,
                             GuiSetParent,      GuiSetTransient, GuiSuggestTitle, GuiShow,      GuiHide};

void OnTimer(const TClapPlugin* P, uint32_t) {
  if (TClapEditor* E = EditorOf(P)) E->Idle();
}
const TClapPluginTimerSupport kTimer = {OnTimer};

#if !defined(_WIN32)
void OnFd(const TClapPlugin* P, int, uint32_t) {
  if (TClapEditor* E = EditorOf(P)) E->Idle();
}
const TClapPluginPosixFdSupport kFd = {OnFd};
#endif

}  // namespace

TClapEditor::TClapEditor(TClapHarmolo& Plugin) : FPlugin(Plugin) {}

TClapEditor::~TClapEditor() {
  Close();
  // Once the last editor that set a scale is gone, the host scale goes back to 0.
  if (FScaleSet && --GHostScaleUsers == 0) SetHostScale(0);
}

bool TClapEditor::SetScale(double Scale) {
  // A NaN scale is rejected as well, since !(NaN > 0) is true.
  if (!(Scale > 0) || FOpen) return false;
  FScale = Scale;
  // Counted once per editor, however often the host sets a scale.
  if (!FScaleSet) ++GHostScaleUsers;
  FScaleSet = true;
  SetHostScale(Scale);
  return true;
}

bool TClapEditor::Size(uint32_t& Width, uint32_t& Height) {
  int W = 0, H = 0;
  if (!FPlugin.Engine().EditorSize(W, H) || W <= 0 || H <= 0) return false;
  Width = static_cast<uint32_t>(W), Height = static_cast<uint32_t>(H);
  return true;
}

// Opens the editor inside the host's window, then asks the host for its idle: a timer, and on
// Linux the X connection's descriptor, so that input is handled as soon as it comes.
bool TClapEditor::SetParent(const TClapWindow& Window) {
  // Unregisters and closes anything left from an earlier parent, so that a second call does not
  // register twice.
  Close();
#if defined(_WIN32)
  void* Parent = Window.win32;
#else
  void* Parent = reinterpret_cast<void*>(Window.x11);
#endif
  if (!FPlugin.Engine().OpenEditor(Parent, FScale)) return false;
  FOpen = true;
  const TClapHost* Host = FPlugin.Host();
  // A failed registration resets FTimer to kInvalidId, so Close does not unregister an id it never
  // got.
  if (const auto* Timers = static_cast<const TClapHostTimerSupport*>(Host->get_extension(Host, clap::kExtTimerSupport));
      Timers && Timers->register_timer && !Timers->register_timer(Host, kIdleMs, &FTimer))
    FTimer = clap::kInvalidId;
  // Only a descriptor of 0 or more that the host accepted is kept, and a kept one is unregistered
  // by Close.
  const int Fd = Platform().EventDescriptor();
  if (const auto* Fds = static_cast<const TClapHostPosixFdSupport*>(Host->get_extension(Host, clap::kExtPosixFdSupport));
      Fd >= 0 && Fds && Fds->register_fd && Fds->register_fd(Host, Fd, clap::kPosixFdRead))
    FFd = Fd;
  return true;
}

void TClapEditor::Idle() {
  // Timer or descriptor calls that arrive while the editor is closed do nothing.
  if (FOpen) FPlugin.Engine().IdleEditor();
}

// Everything registered with the host goes before the editor does.
void TClapEditor::Close() {
  const TClapHost* Host = FPlugin.Host();
  if (FTimer != clap::kInvalidId) {
    if (const auto* Timers = static_cast<const TClapHostTimerSupport*>(Host->get_extension(Host, clap::kExtTimerSupport)))
      Timers->unregister_timer(Host, FTimer);
    FTimer = clap::kInvalidId;
  }
  if (FFd >= 0) {
    if (const auto* Fds = static_cast<const TClapHostPosixFdSupport*>(Host->get_extension(Host, clap::kExtPosixFdSupport)))
      Fds->unregister_fd(Host, FFd);
    FFd = -1;
  }
  if (FOpen) FPlugin.Engine().CloseEditor();
  FOpen = false;
}

const void* ClapEditorExtension(TClapHarmolo& Plugin, const char* Id) {
  (void)Plugin;
  // Returns pointers to static tables, so they stay valid for as long as the library is loaded.
  if (std::strcmp(Id, clap::kExtGui) == 0) return &kGui;
  if (std::strcmp(Id, clap::kExtTimerSupport) == 0) return &kTimer;
#if !defined(_WIN32)
  if (std::strcmp(Id, clap::kExtPosixFdSupport) == 0) return &kFd;
#endif
  return nullptr;
}

#else  // a library without an editor

TClapEditor::TClapEditor(TClapHarmolo& Plugin) : FPlugin(Plugin) {}
TClapEditor::~TClapEditor() = default;

const void* ClapEditorExtension(TClapHarmolo& Plugin, const char* Id) {
  (void)Plugin, (void)Id;
  return nullptr;
}

#endif
