// The editor as a VST 3 view: embedded in the host's X11 window or HWND, its size fixed at the
// host's content scale, idled on Linux by the host frame's run loop (a timer, and the X
// connection's descriptor) since VST 3 hosts send no idle calls; a zoom picked in the editor asks
// the host frame for the new size.
#pragma once
#include <atomic>
#include <cstdint>

#include "klVst3Abi.h"

class TVst3Harmolo;

// [ui] One view of one instance; it holds a reference to the instance while it lives.
class TVst3View final : public vst3::IPlugView,
                        public vst3::IPlugViewContentScaleSupport,
                        public vst3::ITimerHandler,
                        public vst3::IEventHandler {
public:
  explicit TVst3View(TVst3Harmolo& Plugin);
  TVst3View(const TVst3View&) = delete;
  TVst3View& operator=(const TVst3View&) = delete;

  vst3::TResult KLV3_CALL queryInterface(const char* Iid, void** Object) override;
  uint32_t KLV3_CALL addRef() override;
  uint32_t KLV3_CALL release() override;

  vst3::TResult KLV3_CALL isPlatformTypeSupported(const char* Type) override;
  vst3::TResult KLV3_CALL attached(void* Parent, const char* Type) override;
  vst3::TResult KLV3_CALL removed() override;
  vst3::TResult KLV3_CALL onWheel(float) override { return vst3::kResultFalse; }
  vst3::TResult KLV3_CALL onKeyDown(vst3::TChar16, int16_t, int16_t) override { return vst3::kResultFalse; }
  vst3::TResult KLV3_CALL onKeyUp(vst3::TChar16, int16_t, int16_t) override { return vst3::kResultFalse; }
  vst3::TResult KLV3_CALL getSize(vst3::TViewRect* Size) override;
  vst3::TResult KLV3_CALL onSize(vst3::TViewRect* NewSize) override;
  vst3::TResult KLV3_CALL onFocus(vst3::TBool) override { return vst3::kResultOk; }
  vst3::TResult KLV3_CALL setFrame(vst3::IPlugFrame* Frame) override;
  vst3::TResult KLV3_CALL canResize() override { return vst3::kResultFalse; }  // zooms are picked in the editor
  vst3::TResult KLV3_CALL checkSizeConstraint(vst3::TViewRect* Rect) override;
  vst3::TResult KLV3_CALL setContentScaleFactor(float Factor) override;
  void KLV3_CALL onTimer() override;
  void KLV3_CALL onFDIsSet(int Fd) override;

  // The editor asks for a new size (a zoom picked in it): the host frame resizes its window.
  bool RequestSize(int Width, int Height);
  // The instance ends or opens another view: the editor closes, the host's run loop is let go.
  void Detach();

private:
  ~TVst3View();
  void Idle();
  void Register();
  void Unregister();

  std::atomic<uint32_t> FReferences{1};
  TVst3Harmolo* FPlugin;
  vst3::IPlugFrame* FFrame = nullptr;
  vst3::IRunLoop* FRunLoop = nullptr;
  double FScale = 0;  // the host's content scale; 0 until it gives one
  bool FOpen = false;
  bool FTimerOn = false, FFdOn = false;
};
