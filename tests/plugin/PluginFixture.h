// An in-process plug-in instance with a scripted host, a temporary documents folder, a recording
// message presenter and scripted dialogs.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "klFakeRegistry.h"
#include "klFiles.h"
#include "klPlugin.h"
#include "klVst2Effect.h"
#include "shared/klPluginInternals.h"
#include "shared/klTempFolder.h"
#include "klRecordingPresenter.h"

// Host end of the VST 2 callback. It records what the plug-in reports and answers from fields that
// a test sets before the call.
struct TScriptedHost {
  TVstTimeInfo Time{};
  bool ProvidesTime = true;
  // Counted on each audioMasterGetTime, whether or not time is then given.
  int TimeQuestions = 0;
  std::string Product = "Test Host";
  // One (parameter index, value) pair per audioMasterAutomate, in call order.
  std::vector<std::pair<int32_t, float>> Automations;
  int StateChanges = 0;  // audioMasterUpdateDisplay: the state outside the parameters changed
  struct TOut {
    int32_t Delta;
    uint8_t Status, Data1, Data2;
  };
  // The plug-in's MIDI output from audioMasterProcessEvents, one entry per event, in the order
  // sent.
  std::vector<TOut> Sent;
  int ProcessEventsCalls = 0;
  bool ResizesWindows = true;                   // answers audioMasterSizeWindow with yes
  std::vector<std::pair<int, int>> SizeWindows;  // the sizes asked for

  // The static callback gets no user pointer, so it reaches the test's host through this
  // thread-local. SetUp sets it and TearDown clears it, and while it is null every opcode answers
  // 0.
  static inline thread_local TScriptedHost* Current = nullptr;
  static intptr_t KLVST_CALL Callback(TVstEffect*, int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr,
                                      float Opt) {
    (void)Value;
    TScriptedHost* H = Current;
    if (!H) return 0;
    switch (Opcode) {
      case vst::audioMasterVersion: return 2400;
      case vst::audioMasterSizeWindow:
        H->SizeWindows.push_back({Index, int(Value)});
        return H->ResizesWindows ? 1 : 0;
      case vst::audioMasterAutomate: H->Automations.push_back({Index, Opt}); return 1;
      case vst::audioMasterUpdateDisplay: ++H->StateChanges; return 1;
      case vst::audioMasterGetTime:
        ++H->TimeQuestions;
        // Hands out the address of Time itself, so the plug-in reads whatever Play or Stop last
        // wrote there.
        return H->ProvidesTime ? reinterpret_cast<intptr_t>(&H->Time) : 0;
      case vst::audioMasterGetProductString:
        // Copies at most 63 characters into the host-supplied buffer. An empty Product answers 0,
        // meaning no product string.
        std::strncpy(static_cast<char*>(Ptr), H->Product.c_str(), 63);
        return H->Product.empty() ? 0 : 1;
      case vst::audioMasterProcessEvents: {
        ++H->ProcessEventsCalls;
        auto* List = static_cast<TVstEvents*>(Ptr);
        for (int i = 0; i < List->numEvents; ++i) {
          // Every event in the list is read as a MIDI event, so the recorded status and data are
          // its first three MIDI bytes.
          auto* M = reinterpret_cast<TVstMidiEvent*>(List->events[i]);
          H->Sent.push_back({M->deltaFrames, M->midiData[0], M->midiData[1], M->midiData[2]});
        }
        return 1;
      }
      default: return 0;
    }
  }
};

// Lets an instance use a registry that the test keeps.
struct TRegistryView : IRegistry {
  // Holds only a reference, so the registry it forwards to must outlive the view.
  explicit TRegistryView(IRegistry& R) : Target(R) {}
  IRegistry& Target;
  bool KeyExists(const std::string& Key) override { return Target.KeyExists(Key); }
  bool ReadString(const std::string& Key, const std::string& Name, std::string& Value) override {
    return Target.ReadString(Key, Name, Value);
  }
  bool DeleteKeyTree(const std::string& Parent, const std::string& Sub) override {
    return Target.DeleteKeyTree(Parent, Sub);
  }
};

// Dialogs that answer from a script, at once.
struct TScriptedDialogs : IPluginDialogs {
  struct TTextAnswer {
    bool Ok;
    std::string Text;
  };
  // Scripted answers, one deque per kind of dialog. Each call takes the front answer, so a test
  // pushes one answer for every dialog it expects before it starts the command.
  std::deque<TTextAnswer> Texts;
  std::deque<std::pair<bool, double>> Numbers;
  std::deque<std::pair<bool, std::string>> Browses;
  // Browse calls record the word "Browse" in place of a caption.
  std::vector<std::string> Asked;  // captions in order
  // These keep only the most recent call's arguments.
  double LastInitialNumber = 0;
  std::string LastInitialText;
  bool LastEmptyAllowed = false;
  int MouseFlushes = 0;

  void InputText(const std::string& Caption, const std::string&, const std::string& Initial, int,
                 bool EmptyAllowed, std::function<void(bool, const std::string&)> Done) override {
    Asked.push_back(Caption);
    LastInitialText = Initial;
    LastEmptyAllowed = EmptyAllowed;
    // The answer is popped before Done runs, so a Done that opens another dialog of the same kind
    // gets the next queued answer.
    auto A = Texts.front();
    Texts.pop_front();
    Done(A.Ok, A.Text);
  }
  void InputNumber(const std::string& Caption, const std::string&, double Initial, int, double, double,
                   std::function<void(bool, double)> Done) override {
    Asked.push_back(Caption);
    LastInitialNumber = Initial;
    auto A = Numbers.front();
    Numbers.pop_front();
    Done(A.first, A.second);
  }
  void BrowsePresets(const std::string&, const std::string&,
                     std::function<void(bool, const std::string&)> Done) override {
    Asked.push_back("Browse");
    auto A = Browses.front();
    Browses.pop_front();
    Done(A.first, A.second);
  }
  // Only counts the calls.
  void FlushMouseMessages() override { ++MouseFlushes; }
};

class PluginFixture : public ::testing::Test {
protected:
  TTempFolder Documents;  // stands for the user's documents folder
  TScriptedHost Host;
  TRecordingPresenter Presenter;
  TScriptedDialogs Dialogs;
  // Create captures this raw pointer. While it is null, every registry open gives a new, empty
  // TFakeRegistry, so nothing persists between opens.
  std::unique_ptr<TFakeRegistry> PendingRegistry;  // seen by the instances created from now on
  std::string FactoryFolder;  // the presets shipped beside the library, for instances created from now on
  // Declared before Plugin, so on destruction the plug-in goes first. Close resets them in that
  // same order.
  std::unique_ptr<TVst2Effect> Vst2;  // the host's way in: the effect record over Plugin
  std::unique_ptr<TVSTPlugin> Plugin;

  // Current is set before any instance exists, because module creation in Create may already call
  // the host.
  void SetUp() override { TScriptedHost::Current = &Host; }
  void TearDown() override {
    // Close runs while Current still points at Host, so callbacks made during module destruction
    // are still answered.
    Close();
    TScriptedHost::Current = nullptr;
  }

  // Returns Documents.Bare() followed by "Kelvane" and "Harmolo", each with a path delimiter after
  // it, so with '/' it gives Bare() + "/Kelvane/Harmolo/".
  std::string BaseFolder() const;  // documents + Kelvane/Harmolo/
  std::string PresetsFolder() const;

  // Creates an instance the way the entry point does, with our services plugged in.
  TVSTPlugin& Create() {
    // Any open instance is closed first, so a test can call Create again to start over after
    // changing PendingRegistry, FactoryFolder or the documents folder's contents.
    Close();
    Vst2 = std::make_unique<TVst2Effect>(&TScriptedHost::Callback);
    Plugin = std::make_unique<TVSTPlugin>();
    Plugin->SetMessagePresenter(&Presenter);
    Plugin->SetDialogs(&Dialogs);
    // The folder and FactoryFolder are copied into the lambdas. Later changes to FactoryFolder
    // reach only instances created after them.
    std::string Docs = Documents.Bare();
    Plugin->Settings().DocumentsFolderSource = [Docs] { return Docs; };
    Plugin->FactoryPresetsSource = [F = FactoryFolder] { return F; };
    TFakeRegistry* Reg = PendingRegistry.get();
    Plugin->Settings().OpenRegistry = [Reg]() -> std::unique_ptr<IRegistry> {
      if (Reg) return std::make_unique<TRegistryView>(*Reg);
      return std::make_unique<TFakeRegistry>();
    };
    // Services are plugged in before Prepare. The engine host is set and the record attached
    // before VSTModuleCreate, so whatever module creation does already goes through the scripted
    // host, presenter and dialogs.
    Plugin->Prepare();
    Plugin->SetEngineHost(Vst2.get());
    Vst2->Attach(Plugin.get());
    Plugin->VSTModuleCreate();
    return *Plugin;
  }
  void Close() {
    if (!Plugin) return;
    // Module destroy runs while the effect record still exists. The plug-in is freed before the
    // record that points at it.
    Plugin->VSTModuleDestroy();
    Plugin.reset();
    Vst2.reset();
  }
  // A call of the effect record's dispatcher, as the host makes it.
  intptr_t Dispatch(int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt) {
    // Goes through the effect record, not the plug-in, so tests take the same opcode path a host
    // does.
    return Vst2->Dispatch(Opcode, Index, Value, Ptr, Opt);
  }

  // Host-side helpers.
  void Play(double SamplePos) {
    // Overwrites flags with playing alone and leaves the rest of Time as it was.
    Host.Time.samplePos = SamplePos;
    Host.Time.flags = vst::kVstTransportPlaying;
  }
  // Zero flags means not playing. samplePos is kept.
  void Stop() { Host.Time.flags = 0; }
  void Midi(uint8_t Status, uint8_t D1, uint8_t D2, int32_t Delta = 0) {
    TVstMidiEvent E{};
    E.type = vst::kVstMidiType;
    E.byteSize = 24;
    E.deltaFrames = Delta;
    E.midiData[0] = Status;
    E.midiData[1] = D1;
    E.midiData[2] = D2;
    // One event per dispatch. The list and event live on this stack frame, so the plug-in must
    // take what it needs before Dispatch returns.
    TVstEvents List{};
    List.numEvents = 1;
    List.events[0] = reinterpret_cast<TVstEvent*>(&E);
    Dispatch(vst::effProcessEvents, 0, 0, &List, 0);
  }
  void Block(int32_t Frames) {
    // Two zeroed output channels whose audio is thrown away. The call only lets the plug-in run
    // one processing block, so that waiting events can start sounding.
    std::vector<float> L(static_cast<size_t>(Frames)), R(static_cast<size_t>(Frames));
    float* Out[2] = {L.data(), R.data()};
    Vst2->ProcessReplacing(Out, Frames);
  }
  void SetParam(const std::string& Name, float Value) {
    // Values are in the parameter's own units, e.g. 10 for a 10 ms delay, passed through
    // SetParameterAutomated at the index FindByName gives.
    Plugin->SetParameterAutomated(Plugin->ParameterValues().FindByName(Name), Value);
  }
  float Param(const std::string& Name) { return Plugin->ParameterValues().Items(Name).Value(); }
  // Queued events as (kind, note, velocity, time).
  std::vector<TMidiEvent> Queue() {
    std::vector<TMidiEvent> Q;
    // A copy, so later processing does not change the returned vector.
    for (int i = 0; i < QueueOf(*Plugin).Count(); ++i) Q.push_back(QueueOf(*Plugin).Items(i));
    return Q;
  }
};

inline std::string PluginFixture::BaseFolder() const {
  std::string D(1, kPathDelim);
  return Documents.Bare() + D + "Kelvane" + D + "Harmolo" + D;
}
inline std::string PluginFixture::PresetsFolder() const {
  // Ends with the delimiter, so a file name can be appended directly.
  return BaseFolder() + "Presets" + std::string(1, kPathDelim);
}
