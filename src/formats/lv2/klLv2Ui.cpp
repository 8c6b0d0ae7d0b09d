#include "klLv2Ui.h"

#if defined(HARMOLO_EDITOR)
#include <bitset>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include "klEngine.h"
#include "klLv2Plugin.h"
#include "klLv2X11.h"
#include "klZoom.h"

namespace {

const void* FeatureData(const LV2_Feature* const* Features, const char* Uri) {
  for (int i = 0; Features && Features[i]; ++i)
    if (std::strcmp(Features[i]->URI, Uri) == 0) return Features[i]->data;
  return nullptr;
}

// While one lives, a scale the host gave stands for the screen's in the editors' Follow System.
class THostScaleUse {
public:
  explicit THostScaleUse(double Scale) : FSet(Scale > 0) {
    if (!FSet) return;
    SetHostScale(Scale);
    ++GCount;
  }
  ~THostScaleUse() {
    if (FSet && --GCount == 0) SetHostScale(0);
  }
  THostScaleUse(const THostScaleUse&) = delete;
  THostScaleUse& operator=(const THostScaleUse&) = delete;

private:
  bool FSet;
  static inline int GCount = 0;
};

// The editor of one instance, opened inside the host's window, or in a window of its own for
// hosts that cannot embed (they show and hide it through the show interface). It works on the instance itself
// (instance access), as the editor works on the module in the VST 2 build; its parameter changes
// reach the host through the port writes, those of one gesture inside one touch, so that hosts
// record them as one pass.
class TLv2Editor : public ILv2ParameterListener {
public:
  TLv2Editor(TLv2Harmolo& Plugin, unsigned long Parent, LV2UI_Write_Function Write, LV2UI_Controller Controller,
             const LV2UI_Resize* Resize, const LV2UI_Touch* Touch, double HostScale)
      : FScale(HostScale), FPlugin(Plugin), FWrite(Write), FController(Controller), FResize(Resize), FTouch(Touch) {
    int Width = 0, Height = 0;
    if (Engine().EditorSize(Width, Height)) FWidth = Width, FHeight = Height;
    if (!Parent) {
      FOwnWindow = std::make_unique<TLv2TopLevel>(FWidth, FHeight, "Harmolo");
      Parent = FOwnWindow->Window();
    }
    // The editor's window, which the host's toolkit embeds: the one the plug-in made.
    if (Engine().OpenEditor(reinterpret_cast<void*>(Parent), 0))
      FWindow = reinterpret_cast<unsigned long>(Engine().EditorWindow());
    if (!FWindow) {
      Engine().CloseEditor();
      throw std::bad_alloc();
    }
    if (FResize && FWidth > 0) FResize->ui_resize(FResize->handle, FWidth, FHeight);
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

  // The editor's gestures: a drag's writes come between one touch and its release.
  void ParameterTouched(uint32_t Index, bool Touching) override {
    if (Index >= FTouched.size()) return;
    FTouched[Index] = Touching;
    Touch(Index, Touching);
  }
  void ParameterAutomated(uint32_t Index, float Value) override {
    if (Index >= FTouched.size()) return;
    // The ports hold whole values: the plug-in keeps the one its port will hold, so that the
    // host's write coming back changes nothing.
    const float Whole = std::round(Value);
    if (Whole != Value) Engine().SetParameterFromHost(static_cast<int>(Index), Whole);
    // A change outside a gesture (a preset's values) is a gesture of its own.
    const bool Alone = !FTouched[Index];
    if (Alone) Touch(Index, true);
    FWrite(FController, lv2ports::kFirstParameter + Index, sizeof(float), 0, &Whole);
    if (Alone) Touch(Index, false);
  }
  // A zoom chosen in the editor: the host's frame (or our own window) takes the new size first.
  bool EditorSizeRequested(int Width, int Height) override {
    if (FOwnWindow) FOwnWindow->Resize(Width, Height);
    else if (!FResize || FResize->ui_resize(FResize->handle, Width, Height) != 0) return false;
    FWidth = Width, FHeight = Height;
    return true;
  }

private:
  IEngine& Engine() { return FPlugin.Engine(); }
  void Touch(uint32_t Index, bool Touching) {
    if (FTouch) FTouch->touch(FTouch->handle, lv2ports::kFirstParameter + Index, Touching);
  }

  THostScaleUse FScale;  // first: the editor opens and closes while it holds
  TLv2Harmolo& FPlugin;
  LV2UI_Write_Function FWrite;
  LV2UI_Controller FController;
  const LV2UI_Resize* FResize;
  const LV2UI_Touch* FTouch;
  std::bitset<lv2ports::kParameters> FTouched;  // the parameters inside a gesture of the editor
  unsigned long FWindow = 0;
  int FWidth = 708, FHeight = 552;
  std::unique_ptr<TLv2TopLevel> FOwnWindow;  // declared last: goes after the editor closes
};

// The host's ui:scaleFactor among the UI's options, 0 when it gives none.
double HostScaleFactor(const LV2_Feature* const* Features) {
  const auto* Map = static_cast<const LV2_URID_Map*>(FeatureData(Features, LV2_URID__map));
  const auto* Options = static_cast<const LV2_Options_Option*>(FeatureData(Features, LV2_OPTIONS__options));
  if (!Map || !Options) return 0;
  const LV2_URID Scale = Map->map(Map->handle, LV2_UI__scaleFactor);
  const LV2_URID Float = Map->map(Map->handle, LV2_ATOM__Float);
  const LV2_URID Double = Map->map(Map->handle, LV2_ATOM__Double);
  for (const LV2_Options_Option* O = Options; O->key != 0 || O->value; ++O) {
    if (O->key != Scale || !O->value) continue;
    if (O->type == Float && O->size == sizeof(float)) return *static_cast<const float*>(O->value);
    if (O->type == Double && O->size == sizeof(double)) return *static_cast<const double*>(O->value);
  }
  return 0;
}

LV2UI_Handle Instantiate(const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function Write,
                         LV2UI_Controller Controller, LV2UI_Widget* Widget, const LV2_Feature* const* Features) {
  auto* Plugin = static_cast<TLv2Harmolo*>(const_cast<void*>(FeatureData(Features, LV2_INSTANCE_ACCESS_URI)));
  const void* Parent = FeatureData(Features, LV2_UI__parent);
  if (!Plugin) return nullptr;
  try {
    RegisterLv2Editor();
    auto* Editor = new TLv2Editor(*Plugin, reinterpret_cast<unsigned long>(Parent), Write, Controller,
                                  static_cast<const LV2UI_Resize*>(FeatureData(Features, LV2_UI__resize)),
                                  static_cast<const LV2UI_Touch*>(FeatureData(Features, LV2_UI__touch)),
                                  HostScaleFactor(Features));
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

#endif
