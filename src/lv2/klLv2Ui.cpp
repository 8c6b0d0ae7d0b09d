#include "klLv2Ui.h"

#if defined(HARMOLO_EDITOR)
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include "klEngine.h"
#include "klEditorHosting.h"
#include "klLv2Plugin.h"
#include "klLv2X11.h"

namespace {

const void* FeatureData(const LV2_Feature* const* Features, const char* Uri) {
  for (int i = 0; Features && Features[i]; ++i)
    if (std::strcmp(Features[i]->URI, Uri) == 0) return Features[i]->data;
  return nullptr;
}

// The editor of one instance, opened inside the host's window, or in a window of its own for
// hosts that cannot embed (they show and hide it through the show interface). It works on the instance itself
// (instance access), as the editor works on the module in the VST 2 build; its parameter changes
// reach the host through the port writes, each inside a touch so hosts record them.
class TLv2Editor : public ILv2ParameterListener {
public:
  TLv2Editor(TLv2Harmolo& Plugin, unsigned long Parent, LV2UI_Write_Function Write, LV2UI_Controller Controller,
             const LV2UI_Resize* Resize, const LV2UI_Touch* Touch)
      : FPlugin(Plugin), FWrite(Write), FController(Controller), FTouch(Touch) {
    int Width = 0, Height = 0;
    if (Engine().EditorSize(Width, Height)) FWidth = Width, FHeight = Height;
    if (!Parent) {
      FOwnWindow = std::make_unique<TLv2TopLevel>(FWidth, FHeight, "Harmolo");
      Parent = FOwnWindow->Window();
    }
    if (!Engine().OpenEditor(reinterpret_cast<void*>(Parent), 0)) throw std::bad_alloc();
    FWindow = NewestChildWindow(Parent);  // the editor's window, which the host's toolkit embeds
    if (Resize && FWidth > 0) Resize->ui_resize(Resize->handle, FWidth, FHeight);
    FPlugin.SetParameterListener(this);
  }
  ~TLv2Editor() override {
    FPlugin.SetParameterListener(nullptr);
    Engine().CloseEditor();
  }
  TLv2Editor(const TLv2Editor&) = delete;
  TLv2Editor& operator=(const TLv2Editor&) = delete;

  LV2UI_Widget Widget() const { return reinterpret_cast<LV2UI_Widget>(FWindow); }
  // Non-zero once the user closed the window of our own: the host stops idling it then.
  int Idle() {
    Engine().IdleEditor();
    return FOwnWindow && FOwnWindow->Closed() ? 1 : 0;
  }
  int Show() {
    if (FOwnWindow) FOwnWindow->Show();
    return 0;
  }
  int Hide() {
    if (FOwnWindow) FOwnWindow->Hide();
    return 0;
  }

  void ParameterTouched(uint32_t Index, bool Touching) override {
    if (FTouch) FTouch->touch(FTouch->handle, lv2ports::kFirstParameter + Index, Touching);
  }
  void ParameterAutomated(uint32_t Index, float Value) override {
    ParameterTouched(Index, true);
    FWrite(FController, lv2ports::kFirstParameter + Index, sizeof(float), 0, &Value);
    ParameterTouched(Index, false);
  }

private:
  IEngine& Engine() { return FPlugin.Engine(); }

  TLv2Harmolo& FPlugin;
  LV2UI_Write_Function FWrite;
  LV2UI_Controller FController;
  const LV2UI_Touch* FTouch;
  unsigned long FWindow = 0;
  int FWidth = 708, FHeight = 552;
  std::unique_ptr<TLv2TopLevel> FOwnWindow;  // declared last: goes after the editor closes
};

LV2UI_Handle Instantiate(const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function Write,
                         LV2UI_Controller Controller, LV2UI_Widget* Widget, const LV2_Feature* const* Features) {
  auto* Plugin = static_cast<TLv2Harmolo*>(const_cast<void*>(FeatureData(Features, LV2_INSTANCE_ACCESS_URI)));
  const void* Parent = FeatureData(Features, LV2_UI__parent);
  if (!Plugin) return nullptr;
  try {
    RegisterLv2Editor();
    auto* Editor = new TLv2Editor(*Plugin, reinterpret_cast<unsigned long>(Parent), Write, Controller,
                                  static_cast<const LV2UI_Resize*>(FeatureData(Features, LV2_UI__resize)),
                                  static_cast<const LV2UI_Touch*>(FeatureData(Features, LV2_UI__touch)));
    if (Widget) *Widget = Editor->Widget();
    return Editor;
  } catch (...) {
    return nullptr;
  }
}

void Cleanup(LV2UI_Handle Ui) { delete static_cast<TLv2Editor*>(Ui); }

// Host port values reach the editor through the plug-in: run() hands them to the module, whose
// parameter change brings the editor's controls up to date at its next idle.
void PortEvent(LV2UI_Handle, uint32_t, uint32_t, uint32_t, const void*) {}

int Idle(LV2UI_Handle Ui) {
  try {
    return static_cast<TLv2Editor*>(Ui)->Idle();
  } catch (...) {
    return 0;
  }
}

int Show(LV2UI_Handle Ui) { return static_cast<TLv2Editor*>(Ui)->Show(); }
int Hide(LV2UI_Handle Ui) { return static_cast<TLv2Editor*>(Ui)->Hide(); }

const LV2UI_Idle_Interface GIdle = {Idle};
const LV2UI_Show_Interface GShow = {Show, Hide};

const void* ExtensionData(const char* Uri) {
  if (std::string_view(Uri) == LV2_UI__idleInterface) return &GIdle;
  if (std::string_view(Uri) == LV2_UI__showInterface) return &GShow;
  return nullptr;
}

const LV2UI_Descriptor GDescriptor = {HARMOLO_LV2_UI_URI, Instantiate, Cleanup, PortEvent, ExtensionData};

}  // namespace

extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor* lv2ui_descriptor(uint32_t Index) {
  return Index == 0 ? &GDescriptor : nullptr;
}

void RegisterLv2Editor() { RegisterHarmoloEditor(); }

#else

void RegisterLv2Editor() {}

#endif
