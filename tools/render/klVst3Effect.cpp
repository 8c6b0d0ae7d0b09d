/*
 * Wraps a VST 3 plug-in, run by TVst3TestHost, in a VST 2 effect structure whose function pointers
 * are static thunks that find the object through the structure's object field. Vst3BundleEntry
 * stores the bundle path and returns Entry, which creates one heap object per effect; the object
 * deletes itself on effClose. The host sets rate and block size before switching the effect on,
 * which activates the VST 3 side with them. MIDI from effProcessEvents waits until the next
 * process call, which forwards it, runs the plug-in and sends its output through the host
 * callback.
 */
#include "klVst3Effect.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "klVst3Host.h"

namespace {

class TVst3Effect {
public:
  // Members are initialised in declaration order, FHost, FEffect, then FVst3, so FVst3 loads the
  // bundle here.
  TVst3Effect(const std::string& Path, TVstHostCallback Host) : FHost(Host), FVst3(Path) {
    FEffect.magic = vst::kEffectMagic;
    FEffect.object = this;
    FEffect.dispatcher = &DispatchThunk;
    FEffect.process = &ProcessThunk;
    FEffect.processReplacing = &ProcessThunk;
    FEffect.setParameter = &SetParameterThunk;
    FEffect.getParameter = &GetParameterThunk;
    FEffect.numPrograms = 1;
    FEffect.flags = 0x10 | 0x20 | 0x100;  // replacing, chunks, synth
    // The host-visible parameters: those a host may automate (the MIDI-mapping ones are hidden).
    for (int32_t i = 0; i < FVst3.ParamCount(); ++i) {
      const vst3::TParameterInfo Info = FVst3.ParamInfo(i);
      // The loop stops at the first parameter that cannot be automated, so only the leading run of
      // automatable ones is host-visible; indices into FInfo are the host's parameter indices.
      if (!(Info.Flags & vst3::kCanAutomate)) break;
      FInfo.push_back(Info);
    }
    FEffect.numParams = static_cast<int32_t>(FInfo.size());
  }
  TVstEffect* Effect() { return &FEffect; }

private:
  static TVst3Effect* Of(TVstEffect* E) { return static_cast<TVst3Effect*>(E->object); }
  static intptr_t KLVST_CALL DispatchThunk(TVstEffect* E, int32_t Op, int32_t Index, intptr_t Value, void* Ptr, float Opt) {
    return Of(E)->Dispatch(Op, Index, Value, Ptr, Opt);
  }
  static void KLVST_CALL ProcessThunk(TVstEffect* E, float**, float**, int32_t Frames) { Of(E)->Process(Frames); }
  static void KLVST_CALL SetParameterThunk(TVstEffect* E, int32_t Index, float Value) { Of(E)->SetParameter(Index, Value); }
  static float KLVST_CALL GetParameterThunk(TVstEffect* E, int32_t Index) { return Of(E)->GetParameter(Index); }

  bool IsParam(int32_t Index) const { return Index >= 0 && Index < static_cast<int32_t>(FInfo.size()); }
  vst3::TParamId Id(int32_t Index) const { return FInfo[static_cast<size_t>(Index)].Id; }
  double Plain(int32_t Index, double Normalized) { return FVst3.Controller()->normalizedParamToPlain(Id(Index), Normalized); }
  // snprintf cuts the text to Size - 1 characters and terminates it; the result is 1 whether or
  // not the text was cut, and 0 without a buffer.
  static intptr_t Text(void* Out, size_t Size, const std::string& S) {
    if (!Out) return 0;
    std::snprintf(static_cast<char*>(Out), Size, "%s", S.c_str());
    return 1;
  }
  static std::string Narrow(const vst3::TString128 T) {
    std::string S;
    for (size_t i = 0; i < 128 && T[i]; ++i) S.push_back(T[i] < 0x80 ? static_cast<char>(T[i]) : '?');
    return S;
  }

  intptr_t Dispatch(int32_t Op, int32_t Index, intptr_t Value, void* Ptr, float Opt) {
    switch (Op) {
      // The object frees itself, so the host must not touch the effect afterwards.
      case vst::effClose: delete this; return 1;
      case vst::effGetParamName: return IsParam(Index) ? Text(Ptr, 32, Narrow(FInfo[static_cast<size_t>(Index)].Title)) : 0;
      case vst::effGetParamLabel: return Text(Ptr, 8, "");
      case vst::effGetParamDisplay:
        // The controller's text for the current normalised value, cut to 7 characters by the
        // 8-byte buffer.
        return IsParam(Index) ? Text(Ptr, 8, FVst3.ValueToText(Id(Index), FVst3.ParamNormalized(Id(Index)))) : 0;
      case vst::effGetParameterProperties: {
        if (!IsParam(Index) || !Ptr) return 0;
        auto* P = static_cast<TVstParameterProperties*>(Ptr);
        *P = TVstParameterProperties{};
        P->minInteger = static_cast<int32_t>(Plain(Index, 0));
        P->maxInteger = static_cast<int32_t>(Plain(Index, 1));
        return 1;
      }
      // Non-positive rates and sizes are ignored, keeping the previous value, 44100 and 4096
      // before any call; both take effect only at the next activation.
      case vst::effSetSampleRate:
        if (Opt > 0) FRate = Opt;
        return 0;
      case vst::effSetBlockSize:
        if (Value > 0) FMaxFrames = static_cast<int32_t>(Value);
        return 0;
      case vst::effMainsChanged:
        // Only a change of state activates or deactivates, so switching on twice activates once.
        if (Value && !FActive) FVst3.Activate(FRate, FMaxFrames);
        if (!Value && FActive) FVst3.Deactivate();
        FActive = Value != 0;
        return 0;
      case vst::effProcessEvents: {
        // Only MIDI events are copied; they gather until the next process call, so several calls
        // before one block add up.
        const auto* Events = static_cast<const TVstEvents*>(Ptr);
        for (int32_t i = 0; Events && i < Events->numEvents; ++i)
          if (Events->events[i]->type == vst::kVstMidiType)
            FPendingIn.push_back(*reinterpret_cast<const TVstMidiEvent*>(Events->events[i]));
        return 1;
      }
      case vst::effGetChunk:
        if (!Ptr) return 0;
        // The pointer handed back points into FChunk and stays valid until the next effGetChunk.
        FChunk = FVst3.SaveState();
        *static_cast<void**>(Ptr) = FChunk.data();
        return static_cast<intptr_t>(FChunk.size());
      case vst::effSetChunk:
        // Value carries the byte count; the bytes are copied before LoadState, and 1 means the
        // state loaded.
        return Ptr && Value > 0 && FVst3.LoadState(std::vector<uint8_t>(static_cast<uint8_t*>(Ptr), static_cast<uint8_t*>(Ptr) + Value)) ? 1 : 0;
      case vst::effGetEffectName:
      case vst::effGetProductString:
      case vst::effGetVendorString: {
        vst3::TClassInfo2 Info{};
        // Reads the factory's first class; the effect and product names are both its Name, cut to
        // 31 or 63 characters.
        FVst3.Factory()->getClassInfo2(0, &Info);
        return Text(Ptr, Op == vst::effGetEffectName ? 32 : 64, Op == vst::effGetVendorString ? Info.Vendor : Info.Name);
      }
      default: return 0;
    }
  }

  // The host's normalised value onto the range in single precision, as the VST 2 edition maps it,
  // then told to the controller as a VST 3 host tells a value it sets.
  void SetParameter(int32_t Index, float Normalised) {
    if (!IsParam(Index)) return;
    const auto Min = static_cast<float>(Plain(Index, 0)), Max = static_cast<float>(Plain(Index, 1));
    // E.g. a range of 0 to 1000 and a host value of 0.25 give 250 units, which the controller
    // turns back into its own normalised value; host values outside 0..1 are clamped first.
    const float Units = Min + std::clamp(Normalised, 0.0f, 1.0f) * (Max - Min);
    FVst3.Controller()->setParamNormalized(Id(Index), FVst3.Controller()->plainParamToNormalized(Id(Index), Units));
  }
  float GetParameter(int32_t Index) {
    return IsParam(Index) ? static_cast<float>(FVst3.ParamNormalized(Id(Index))) : 0;
  }

  // The block's MIDI as VST 3 hosts deliver it: notes and key pressure as events; controllers,
  // channel pressure, pitch bend and program change through the plug-in's MIDI mapping.
  void Process(int32_t Frames) {
    // A null answer means no transport: Present and Playing become false and the position 0, while
    // the tempo keeps its last value unless a positive one arrives.
    const auto* Time = reinterpret_cast<const TVstTimeInfo*>(FHost(&FEffect, vst::audioMasterGetTime, 0, 2, nullptr, 0));
    FVst3.Transport.Present = Time != nullptr;
    FVst3.Transport.Playing = Time && (Time->flags & vst::kVstTransportPlaying);
    FVst3.Transport.SamplePos = Time ? static_cast<int64_t>(Time->samplePos) : 0;
    if (Time && Time->tempo > 0) FVst3.Transport.Tempo = Time->tempo;
    // Stable, so events at the same offset keep the order the host sent them in, e.g. a note off
    // before a note on of the same key.
    std::stable_sort(FPendingIn.begin(), FPendingIn.end(),
                     [](const TVstMidiEvent& A, const TVstMidiEvent& B) { return A.deltaFrames < B.deltaFrames; });
    for (const TVstMidiEvent& M : FPendingIn) {
      const int32_t At = std::max(M.deltaFrames, 0);
      const auto Status = static_cast<uint8_t>(M.midiData[0]);
      const int Channel = Status & 0x0F, D1 = M.midiData[1] & 0x7F, D2 = M.midiData[2] & 0x7F;
      switch (Status & 0xF0) {
        // A note on with velocity 0 is a note off, as MIDI defines it.
        case 0x90: FVst3.Note(At, D2 > 0, Channel, D1, D2 / 127.0f); break;
        case 0x80: FVst3.Note(At, false, Channel, D1, D2 / 127.0f); break;
        case 0xB0: FVst3.Controller(At, Channel, D1, D2 / 127.0); break;
        case 0xD0: FVst3.Controller(At, Channel, vst3::kAfterTouch, D1 / 127.0); break;
        // The two 7-bit bytes form 0..16383, low byte first; the centre 8192 becomes about 0.5.
        case 0xE0: FVst3.Controller(At, Channel, vst3::kPitchBend, (D1 | D2 << 7) / 16383.0); break;
        case 0xC0: FVst3.Controller(At, Channel, vst3::kCtrlProgramChange, D1 / 127.0); break;
        case 0xA0: FVst3.KeyPressure(At, Channel, D1, D2 / 127.0f); break;
        default: break;
      }
    }
    // Cleared after forwarding, so each event reaches the plug-in in one block only.
    FPendingIn.clear();
    FMidiOut.clear();
    // FMidiOut is a member, not a local, so the event pointers built below stay valid while the
    // host reads them.
    for (const TVst3TestHost::TOut& O : FVst3.Process(std::max(Frames, 0))) {
      TVstMidiEvent M{};
      M.type = vst::kVstMidiType;
      M.byteSize = sizeof(TVstMidiEvent);
      M.deltaFrames = O.Offset;
      M.midiData[0] = static_cast<char>(O.Status), M.midiData[1] = static_cast<char>(O.Data1);
      M.midiData[2] = static_cast<char>(O.Data2);
      FMidiOut.push_back(M);
    }
    if (FMidiOut.empty()) return;
    // Room for the list header plus one pointer per event.
    std::vector<uint8_t> List(sizeof(TVstEvents) + sizeof(TVstEvent*) * FMidiOut.size());
    auto* Events = reinterpret_cast<TVstEvents*>(List.data());
    Events->numEvents = static_cast<int32_t>(FMidiOut.size());
    for (size_t i = 0; i < FMidiOut.size(); ++i) Events->events[i] = reinterpret_cast<TVstEvent*>(&FMidiOut[i]);
    FHost(&FEffect, vst::audioMasterProcessEvents, 0, 0, Events, 0);
  }

  TVstHostCallback FHost;
  TVstEffect FEffect{};
  TVst3TestHost FVst3;
  std::vector<vst3::TParameterInfo> FInfo;
  double FRate = 44100;
  int32_t FMaxFrames = 4096;
  bool FActive = false;
  std::vector<uint8_t> FChunk;  // handed out by effGetChunk until the next call
  std::vector<TVstMidiEvent> FPendingIn, FMidiOut;
};

// Read by Entry when the host calls it, so every effect created uses the path given to the latest
// Vst3BundleEntry.
std::string GBundle;

TVstEffect* KLVST_CALL Entry(TVstHostCallback Host) { return (new TVst3Effect(GBundle, Host))->Effect(); }

}  // namespace

bool IsVst3Bundle(const std::string& Path) {
  // Trailing slashes are dropped, keeping at least one character, so "Harmolo.vst3/" counts; the
  // suffix match is case-sensitive and needs a character before it.
  std::string P = Path;
  while (P.size() > 1 && (P.back() == '/' || P.back() == '\\')) P.pop_back();
  return P.size() > 5 && P.compare(P.size() - 5, 5, ".vst3") == 0;
}

TVst3BundleEntry Vst3BundleEntry(const std::string& Path) {
  GBundle = Path;
  return &Entry;
}
