#include "klVst3View.h"

#include <cstring>
#include <utility>
#include <vector>
#if defined(_WIN32)
#include <windows.h>
#endif

#include "klVst3Plugin.h"
#if defined(HARMOLO_EDITOR)
#include "klPlatform.h"
#include "klZoom.h"
#endif

using namespace vst3;

namespace {
#if defined(_WIN32)
constexpr const char* kPlatformType = kPlatformTypeHwnd;
#else
constexpr const char* kPlatformType = kPlatformTypeX11;
#endif
constexpr uint64_t kIdleMs = 30;  // the editor's idle, as hosts idle VST 2 editors

// While views with a host scale live, that scale stands for the screen's in Follow System.
int GHostScaleUsers = 0;

#if defined(_WIN32)
// Windows hosts have no run loop to lend: the views idle on thread timers of their own.
std::vector<std::pair<UINT_PTR, ITimerHandler*>> GTimers;
void CALLBACK OnThreadTimer(HWND, UINT, UINT_PTR Id, DWORD) {
  for (const auto& [Timer, Handler] : GTimers)
    if (Timer == Id) return Handler->onTimer();
}
#endif
}  // namespace

TVst3View::TVst3View(TVst3Harmolo& Plugin) : FPlugin(&Plugin) { FPlugin->addRef(); }

TVst3View::~TVst3View() {
  Detach();
#if defined(HARMOLO_EDITOR)
  if (FScale > 0 && --GHostScaleUsers == 0) SetHostScale(0);
#endif
  FPlugin->ViewClosing(this);
  FPlugin->release();
}

TResult TVst3View::queryInterface(const char* Iid, void** Object) {
  if (!Object) return kInvalidArgument;
  *Object = nullptr;
  if (!Iid) return kNoInterface;
  if (SameUid(Iid, kIidUnknown) || SameUid(Iid, kIidPlugView))
    *Object = static_cast<IPlugView*>(this);
  else if (SameUid(Iid, kIidPlugViewContentScaleSupport))
    *Object = static_cast<IPlugViewContentScaleSupport*>(this);
  else if (SameUid(Iid, kIidTimerHandler))
    *Object = static_cast<ITimerHandler*>(this);
  else if (SameUid(Iid, kIidEventHandler))
    *Object = static_cast<IEventHandler*>(this);
  else
    return kNoInterface;
  addRef();
  return kResultOk;
}

uint32_t TVst3View::addRef() { return FReferences.fetch_add(1) + 1; }

uint32_t TVst3View::release() {
  const uint32_t Left = FReferences.fetch_sub(1) - 1;
  if (Left == 0) delete this;
  return Left;
}

TResult TVst3View::isPlatformTypeSupported(const char* Type) {
  return Type && std::strcmp(Type, kPlatformType) == 0 ? kResultTrue : kResultFalse;
}

// Opens the editor inside the host's window, then asks the host frame's run loop for the idle.
TResult TVst3View::attached(void* Parent, const char* Type) {
  if (isPlatformTypeSupported(Type) != kResultTrue || !Parent) return kResultFalse;
  Detach();
  if (!FPlugin->Engine().OpenEditor(Parent, FScale)) return kResultFalse;
  FOpen = true;
  Register();
  return kResultOk;
}

// The editor's idle: on Linux the host frame's run loop (a host that gives the frame only after
// attaching is asked then), on Windows a thread timer.
void TVst3View::Register() {
#if defined(_WIN32)
  if (FTimerOn) return;
  if (const UINT_PTR Timer = SetTimer(nullptr, 0, static_cast<UINT>(kIdleMs), OnThreadTimer)) {
    GTimers.push_back({Timer, static_cast<ITimerHandler*>(this)});
    FTimerOn = true;
  }
#else
  void* Loop = nullptr;
  if (FRunLoop || !FFrame || FFrame->queryInterface(kIidRunLoop.Bytes, &Loop) != kResultOk || !Loop) return;
  FRunLoop = static_cast<IRunLoop*>(Loop);
  FTimerOn = FRunLoop->registerTimer(static_cast<ITimerHandler*>(this), kIdleMs) == kResultOk;
#if defined(HARMOLO_EDITOR)
  const int Fd = Platform().EventDescriptor();
  FFdOn = Fd >= 0 && FRunLoop->registerEventHandler(static_cast<IEventHandler*>(this), Fd) == kResultOk;
#endif
#endif
}

TResult TVst3View::removed() {
  Detach();
  return kResultOk;
}

// Everything registered with the host goes before the editor does.
void TVst3View::Detach() {
  Unregister();
  if (FOpen) FPlugin->Engine().CloseEditor();
  FOpen = false;
}

void TVst3View::Unregister() {
#if defined(_WIN32)
  for (auto At = GTimers.begin(); At != GTimers.end(); ++At)
    if (At->second == static_cast<ITimerHandler*>(this)) {
      KillTimer(nullptr, At->first);
      GTimers.erase(At);
      break;
    }
  FTimerOn = false;
#endif
  if (!FRunLoop) return;
  if (FTimerOn) FRunLoop->unregisterTimer(static_cast<ITimerHandler*>(this));
  if (FFdOn) FRunLoop->unregisterEventHandler(static_cast<IEventHandler*>(this));
  FTimerOn = FFdOn = false;
  FRunLoop->release();
  FRunLoop = nullptr;
}

TResult TVst3View::getSize(TViewRect* Size) {
  int Width = 0, Height = 0;
  if (!Size || !FPlugin->Engine().EditorSize(Width, Height)) return kResultFalse;
  *Size = {0, 0, Width, Height};
  return kResultOk;
}

TResult TVst3View::onSize(TViewRect* NewSize) { return NewSize ? kResultOk : kInvalidArgument; }

TResult TVst3View::setFrame(IPlugFrame* Frame) {
  if (Frame != FFrame) Unregister();
  FFrame = Frame;
  if (FOpen) Register();
  return kResultOk;
}

// The size is the editor's own: the host may only confirm it.
TResult TVst3View::checkSizeConstraint(TViewRect* Rect) {
  TViewRect Own{};
  if (!Rect || getSize(&Own) != kResultOk) return kResultFalse;
  *Rect = {Rect->Left, Rect->Top, Rect->Left + Own.Right, Rect->Top + Own.Bottom};
  return kResultOk;
}

// The host's scale (2: the 200 % editor), given before the editor opens.
TResult TVst3View::setContentScaleFactor(float Factor) {
  if (!(Factor > 0)) return kResultFalse;
#if defined(HARMOLO_EDITOR)
  if (!(FScale > 0)) ++GHostScaleUsers;
  SetHostScale(Factor);
#endif
  FScale = Factor;
  return kResultOk;
}

void TVst3View::onTimer() { Idle(); }

void TVst3View::onFDIsSet(int Fd) {
  (void)Fd;
  Idle();
}

void TVst3View::Idle() {
  if (FOpen) FPlugin->Engine().IdleEditor();
  FPlugin->Idle();
}

bool TVst3View::RequestSize(int Width, int Height) {
  if (!FFrame || Width <= 0 || Height <= 0) return false;
  TViewRect Rect{0, 0, Width, Height};
  return FFrame->resizeView(this, &Rect) == kResultOk;
}
