/*
 * Wraps a CLAP plug-in, driven through TClapTestHost, in a VST 2 effect record whose function
 * pointers are static thunks that recover the object from its object field. MIDI handed in by
 * effProcessEvents waits in a queue until the next Process. Process feeds it to the plug-in in
 * time order and returns the plug-in's MIDI through the host callback. ClapLibraryEntry stores the
 * path in a global that Entry reads, so it must be called before the host calls Entry.
 */
#include "klClapEffect.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "klClapHost.h"

namespace {

class TClapEffect {
public:
  // Accepts both the MIDI and CLAP note dialects. The parameter descriptions are copied once into
  // FInfo, which every index check and range mapping uses.
  TClapEffect(const std::string& Path, TVstHostCallback Host) : FHost(Host), FClap(Path, clap::kNoteDialectMidi | clap::kNoteDialectClap) {
    FEffect.magic = vst::kEffectMagic;
    FEffect.object = this;
    FEffect.dispatcher = &DispatchThunk;
    FEffect.process = &ProcessThunk;
    FEffect.processReplacing = &ProcessThunk;
    FEffect.setParameter = &SetParameterThunk;
    FEffect.getParameter = &GetParameterThunk;
    FEffect.numPrograms = 1;
    FEffect.numParams = static_cast<int32_t>(FClap.ParamCount());
    FEffect.flags = 0x10 | 0x20 | 0x100;  // replacing, chunks, synth
    for (uint32_t i = 0; i < FClap.ParamCount(); ++i) FInfo.push_back(FClap.ParamInfo(i));
  }
  TVstEffect* Effect() { return &FEffect; }

private:
  static TClapEffect* Of(TVstEffect* E) { return static_cast<TClapEffect*>(E->object); }
  static intptr_t KLVST_CALL DispatchThunk(TVstEffect* E, int32_t Op, int32_t Index, intptr_t Value, void* Ptr, float Opt) {
    return Of(E)->Dispatch(Op, Index, Value, Ptr, Opt);
  }
  static void KLVST_CALL ProcessThunk(TVstEffect* E, float**, float**, int32_t Frames) { Of(E)->Process(Frames); }
  static void KLVST_CALL SetParameterThunk(TVstEffect* E, int32_t Index, float Value) { Of(E)->SetParameter(Index, Value); }
  static float KLVST_CALL GetParameterThunk(TVstEffect* E, int32_t Index) { return Of(E)->GetParameter(Index); }

  bool IsParam(int32_t Index) const { return Index >= 0 && Index < static_cast<int32_t>(FInfo.size()); }
  // snprintf truncates to Size minus one characters and terminates the string; the result is 1
  // even when text was cut.
  static intptr_t Text(void* Out, size_t Size, const std::string& S) {
    if (!Out) return 0;
    std::snprintf(static_cast<char*>(Out), Size, "%s", S.c_str());
    return 1;
  }

  intptr_t Dispatch(int32_t Op, int32_t Index, intptr_t Value, void* Ptr, float Opt) {
    switch (Op) {
      // The object deletes itself here, so the record and every pointer to it are dead after
      // effClose.
      case vst::effClose: delete this; return 1;
      case vst::effGetParamName: return IsParam(Index) ? Text(Ptr, 32, FInfo[Index].name) : 0;
      case vst::effGetParamLabel: return Text(Ptr, 8, "");
      // The buffer is taken as eight bytes, so at most seven characters of the plug-in's text
      // reach the host.
      case vst::effGetParamDisplay: return IsParam(Index) ? Text(Ptr, 8, FClap.ValueToText(Index, FClap.ParamValue(Index))) : 0;
      case vst::effGetParameterProperties: {
        if (!IsParam(Index) || !Ptr) return 0;
        auto* P = static_cast<TVstParameterProperties*>(Ptr);
        *P = TVstParameterProperties{};
        P->minInteger = static_cast<int32_t>(FInfo[Index].min_value);
        P->maxInteger = static_cast<int32_t>(FInfo[Index].max_value);
        return 1;
      }
      case vst::effSetSampleRate:
        // The rate is only stored here; it reaches the plug-in at the next activation.
        if (Opt > 0) FRate = Opt;
        return 0;
      case vst::effSetBlockSize:
        if (Value > 0) FMaxFrames = static_cast<uint32_t>(Value);
        return 0;
      case vst::effMainsChanged:
        // Activation comes before starting, and stopping before deactivation. A repeated call with
        // the same state changes nothing.
        if (Value && !FActive) FClap.Activate(FRate, FMaxFrames), FClap.StartProcessing();
        if (!Value && FActive) FClap.StopProcessing(), FClap.Deactivate();
        FActive = Value != 0;
        return 0;
      case vst::effProcessEvents: {
        const auto* Events = static_cast<const TVstEvents*>(Ptr);
        // Only MIDI events are kept, copied by value, until the next Process.
        for (int32_t i = 0; Events && i < Events->numEvents; ++i)
          if (Events->events[i]->type == vst::kVstMidiType)
            FPendingIn.push_back(*reinterpret_cast<const TVstMidiEvent*>(Events->events[i]));
        return 1;
      }
      case vst::effGetChunk:
        if (!Ptr) return 0;
        FChunk = FClap.SaveState();
        *static_cast<void**>(Ptr) = FChunk.data();
        return static_cast<intptr_t>(FChunk.size());
      case vst::effSetChunk:
        // Gives 1 only when LoadState succeeds; a null pointer or a non-positive size gives 0.
        return Ptr && Value > 0 && FClap.LoadState(std::vector<uint8_t>(static_cast<uint8_t*>(Ptr), static_cast<uint8_t*>(Ptr) + Value)) ? 1 : 0;
      case vst::effGetEffectName: return Text(Ptr, 32, FClap.Descriptor()->name);
      case vst::effGetProductString: return Text(Ptr, 64, FClap.Descriptor()->name);
      case vst::effGetVendorString: return Text(Ptr, 64, FClap.Descriptor()->vendor ? FClap.Descriptor()->vendor : "");
      default: return 0;
    }
  }

  // The host's normalised value onto the range in single precision, as the VST 2 edition maps it:
  // the same values reach the engine through either edition.
  void SetParameter(int32_t Index, float Normalised) {
    if (!IsParam(Index)) return;
    const float Min = static_cast<float>(FInfo[Index].min_value), Max = static_cast<float>(FInfo[Index].max_value);
    const float N = std::clamp(Normalised, 0.0f, 1.0f);
    // A range of 0..11 with N 0.5 gives 5.5. Flush is called straight after only while the effect
    // is inactive.
    FClap.Param(0, static_cast<uint32_t>(Index), Min + N * (Max - Min));
    if (!FActive) FClap.Flush();
  }
  float GetParameter(int32_t Index) {
    if (!IsParam(Index)) return 0;
    const double Min = FInfo[Index].min_value, Max = FInfo[Index].max_value;
    // The inverse of SetParameter, computed in double: 5.5 in 0..11 gives 0.5, and an empty range
    // gives 0.
    return Max != Min ? static_cast<float>((FClap.ParamValue(Index) - Min) / (Max - Min)) : 0;
  }

  void Process(int32_t Frames) {
    const auto* Time = reinterpret_cast<const TVstTimeInfo*>(FHost(&FEffect, vst::audioMasterGetTime, 0, 2, nullptr, 0));
    FClap.Transport.Present = Time != nullptr;
    FClap.Transport.Playing = Time && (Time->flags & vst::kVstTransportPlaying);
    FClap.Transport.SamplePos = Time ? Time->samplePos : 0;
    // A missing or non-positive tempo keeps the previous one.
    if (Time && Time->tempo > 0) FClap.Transport.Tempo = Time->tempo;
    // The sort is stable by frame, so events at one frame keep the order they arrived in. Negative
    // offsets are then clamped to frame 0.
    std::stable_sort(FPendingIn.begin(), FPendingIn.end(),
                     [](const TVstMidiEvent& A, const TVstMidiEvent& B) { return A.deltaFrames < B.deltaFrames; });
    for (const TVstMidiEvent& M : FPendingIn)
      FClap.Midi(static_cast<uint32_t>(std::max(M.deltaFrames, 0)), static_cast<uint8_t>(M.midiData[0]),
                 static_cast<uint8_t>(M.midiData[1]), static_cast<uint8_t>(M.midiData[2]));
    FPendingIn.clear();
    // FMidiOut is reused each block, so the pointers handed to the host hold only until the next
    // Process.
    FMidiOut.clear();
    for (const TClapTestHost::TOut& O : FClap.Process(static_cast<uint32_t>(std::max(Frames, 0)))) {
      if (O.Status < 0x80) continue;  // parameter events
      TVstMidiEvent M{};
      M.type = vst::kVstMidiType;
      M.byteSize = sizeof(TVstMidiEvent);
      M.deltaFrames = static_cast<int32_t>(O.Time);
      M.midiData[0] = O.Status, M.midiData[1] = O.Data1, M.midiData[2] = O.Data2;
      FMidiOut.push_back(M);
    }
    if (FMidiOut.empty()) return;
    // The list lives only for this call, so the host has to take the events before
    // audioMasterProcessEvents returns. Its room is the header plus one pointer per event.
    std::vector<uint8_t> List(sizeof(TVstEvents) + sizeof(TVstEvent*) * FMidiOut.size());
    auto* Events = reinterpret_cast<TVstEvents*>(List.data());
    Events->numEvents = static_cast<int32_t>(FMidiOut.size());
    for (size_t i = 0; i < FMidiOut.size(); ++i) Events->events[i] = reinterpret_cast<TVstEvent*>(&FMidiOut[i]);
    FHost(&FEffect, vst::audioMasterProcessEvents, 0, 0, Events, 0);
  }

  TVstHostCallback FHost;
  TVstEffect FEffect{};
  TClapTestHost FClap;
  std::vector<TClapParamInfo> FInfo;
  double FRate = 44100;
  uint32_t FMaxFrames = 4096;
  bool FActive = false;
  std::vector<uint8_t> FChunk;  // handed out by effGetChunk until the next call
  std::vector<TVstMidiEvent> FPendingIn, FMidiOut;
};

std::string GLibrary;

TVstEffect* KLVST_CALL Entry(TVstHostCallback Host) { return (new TClapEffect(GLibrary, Host))->Effect(); }

}  // namespace

bool IsClapLibrary(const std::string& Path) {
  // The name needs more than the five characters of the suffix, and the match is case-sensitive:
  // a.clap qualifies, while .clap and A.CLAP do not.
  return Path.size() > 5 && Path.compare(Path.size() - 5, 5, ".clap") == 0;
}

TClapLibraryEntry ClapLibraryEntry(const std::string& Path) {
  GLibrary = Path;
  return &Entry;
}
