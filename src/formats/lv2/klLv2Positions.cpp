// The host's transport in LV2's words: time:Position objects in the input sequence, each size
// checked against the object's end.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <lv2/atom/util.h>
#include <lv2/time/time.h>

#include "klLv2Plugin.h"

namespace {

// The largest frame a position may name: beyond it a double no longer counts single frames.
constexpr double kMaxFrame = 9007199254740992.0;  // 2^53

}  // namespace

void TLv2Harmolo::ReadPositionsFrom(const uint8_t* Next, const uint8_t* End) {
  while (Next < End) {
    const auto Room = static_cast<size_t>(End - Next);
    const auto* Event = reinterpret_cast<const LV2_Atom_Event*>(Next);
    if (!EventFits(Event, Room)) break;
    Next += EventBytes(Event, Room);
    if (Event->body.type != FUrid.MidiEvent) ReadPosition(Event);
  }
}

// An event that fits its sequence: a time:Position object whose header fits its body.
void TLv2Harmolo::ReadPosition(const LV2_Atom_Event* Event) {
  const LV2_Atom& Body = Event->body;
  if (Body.type != FUrid.AtomObject && Body.type != FUrid.AtomBlank) return;
  if (Body.size < sizeof(LV2_Atom_Object_Body)) return;
  const auto* Object = reinterpret_cast<const LV2_Atom_Object*>(&Body);
  if (Object->body.otype != FUrid.TimePosition) return;
  // A frame is the one at the position's own time: the block started that much earlier. A position
  // without one leaves the frame where it was.
  if (ReadTransport(Object))
    FTransport.Position -= static_cast<double>(std::clamp<int64_t>(Event->time.frames, 0, FBlockFrames));
}

// The speed and frame of a position whose body fits: true when it named a frame. Each property
// and value is checked against the object's end; values of any number type are taken.
bool TLv2Harmolo::ReadTransport(const LV2_Atom_Object* Position) {
  const auto* Next = reinterpret_cast<const uint8_t*>(&Position->body + 1);
  const auto* End = reinterpret_cast<const uint8_t*>(&Position->body) + Position->atom.size;
  bool FrameRead = false;
  while (Next < End) {
    const auto Room = static_cast<size_t>(End - Next);
    const auto* Property = reinterpret_cast<const LV2_Atom_Property_Body*>(Next);
    if (Room < sizeof(LV2_Atom_Property_Body) || Property->value.size > Room - sizeof(LV2_Atom_Property_Body)) break;
    const uint64_t Padded = (static_cast<uint64_t>(Property->value.size) + 7) & ~uint64_t{7};
    Next += std::min<uint64_t>(sizeof(LV2_Atom_Property_Body) + Padded, Room);
    double Value;
    if (!NumberOf(&Property->value, Value)) continue;
    if (Property->key == FUrid.TimeSpeed) {
      FRolling = Value != 0;
      FTransport.Playing = FRolling;
    } else if (Property->key == FUrid.TimeTempo) {
      if (Value > 0 && Value < 1e6) FTransport.Tempo = Value;
    } else if (Property->key == FUrid.TimeFrame && std::fabs(Value) <= kMaxFrame) {
      FTransport.Position = std::nearbyint(Value);
      FrameRead = true;
    }
  }
  return FrameRead;
}

// A value whose body holds its whole type, as a finite double: atom:Float, Double, Int or Long.
bool TLv2Harmolo::NumberOf(const LV2_Atom* Value, double& Out) const {
  const auto* Body = reinterpret_cast<const uint8_t*>(Value + 1);
  auto Take = [&](auto Typed) {
    if (Value->size < sizeof Typed) return false;
    std::memcpy(&Typed, Body, sizeof Typed);
    Out = static_cast<double>(Typed);
    return std::isfinite(Out);
  };
  if (Value->type == FUrid.AtomFloat) return Take(float{});
  if (Value->type == FUrid.AtomDouble) return Take(double{});
  if (Value->type == FUrid.AtomInt) return Take(int32_t{});
  if (Value->type == FUrid.AtomLong) return Take(int64_t{});
  return false;
}
