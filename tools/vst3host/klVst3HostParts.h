// The objects our VST 3 test host hands a plug-in: a memory stream, the component handler with
// the host frame and run loop, a block's event list and parameter changes (room reserved up front,
// so that a block adds nothing to the heap).
#pragma once
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "klVst3Abi.h"
#include "klVst3Host.h"

namespace vst3host {
using namespace vst3;

// A stream over a byte vector that moves at most Step bytes a call, as some hosts' streams do.
class TMemoryStream final : public IBStream {
public:
  // Holds a reference to the caller's vector, so reads and writes act on that vector directly, and
  // it must outlive the stream. Step caps the bytes moved per call, so a plug-in has to loop on
  // the count it gets back.
  TMemoryStream(std::vector<uint8_t>& Bytes, size_t Step) : FBytes(Bytes), FStep(Step) {}
  TResult KLV3_CALL queryInterface(const char* Iid, void** Object) override {
    *Object = nullptr;
    if (!SameUid(Iid, kIidUnknown) && !SameUid(Iid, kIidBStream)) return kNoInterface;
    *Object = this;
    return kResultOk;
  }
  // The counts are fixed at 1 and nothing is freed here; whoever creates the stream owns it.
  uint32_t KLV3_CALL addRef() override { return 1; }
  uint32_t KLV3_CALL release() override { return 1; }
  TResult KLV3_CALL read(void* Buffer, int32_t Bytes, int32_t* Read) override {
    // A negative request counts as zero. For example, with 10 bytes, position 8, Step 4 and a
    // request of 5, the result is min(5, 4, 2), so 2 bytes are read and the position ends at the
    // end of the vector.
    const size_t N = std::min({static_cast<size_t>(std::max(Bytes, 0)), FStep, FBytes.size() - FAt});
    if (N > 0) std::memcpy(Buffer, FBytes.data() + FAt, N);
    // The read still returns kResultOk when nothing is left; the caller sees the end only through
    // a zero in Read.
    FAt += N;
    if (Read) *Read = static_cast<int32_t>(N);
    return kResultOk;
  }
  TResult KLV3_CALL write(void* Buffer, int32_t Bytes, int32_t* Written) override {
    const size_t N = std::min(static_cast<size_t>(std::max(Bytes, 0)), FStep);
    // The bytes are inserted at the position rather than written over it, so any bytes after the
    // position move back by N.
    FBytes.insert(FBytes.begin() + static_cast<ptrdiff_t>(FAt), static_cast<uint8_t*>(Buffer),
                  static_cast<uint8_t*>(Buffer) + N);
    FAt += N;
    if (Written) *Written = static_cast<int32_t>(N);
    return kResultOk;
  }
  TResult KLV3_CALL seek(int64_t Position, int32_t Mode, int64_t* Result) override {
    // Any mode other than kSeekCur or kSeekEnd measures from the start.
    const int64_t Base = Mode == kSeekCur ? static_cast<int64_t>(FAt) : Mode == kSeekEnd ? static_cast<int64_t>(FBytes.size()) : 0;
    // The target is clamped into the vector. With 10 bytes, kSeekEnd and -3 give 7, while kSeekCur
    // from 8 with +5 gives 10. This keeps FAt no greater than the size, which read and write rely
    // on.
    FAt = static_cast<size_t>(std::clamp<int64_t>(Base + Position, 0, static_cast<int64_t>(FBytes.size())));
    if (Result) *Result = static_cast<int64_t>(FAt);
    return kResultOk;
  }
  TResult KLV3_CALL tell(int64_t* Position) override {
    if (Position) *Position = static_cast<int64_t>(FAt);
    return kResultOk;
  }

private:
  std::vector<uint8_t>& FBytes;
  size_t FStep;
  size_t FAt = 0;
};

// The component handler, and for views the host frame with its run loop.
class TVst3HostHandler final : public IComponentHandler, public IComponentHandler2, public IPlugFrame, public IRunLoop {
public:
  // Handler2 decides whether the IComponentHandler2 query succeeds, so a test can act as a host
  // with or without it.
  TVst3HostHandler(TVst3TestHost& Host, bool Handler2) : FHost(Host), FHandler2(Handler2) {}
  TResult KLV3_CALL queryInterface(const char* Iid, void** Object) override {
    *Object = nullptr;
    // IUnknown resolves to the IComponentHandler base, which gives one identity to the object with
    // several interfaces.
    if (SameUid(Iid, kIidUnknown) || SameUid(Iid, kIidComponentHandler))
      *Object = static_cast<IComponentHandler*>(this);
    else if (SameUid(Iid, kIidComponentHandler2) && FHandler2)
      *Object = static_cast<IComponentHandler2*>(this);
    else if (SameUid(Iid, kIidPlugFrame))
      *Object = static_cast<IPlugFrame*>(this);
    else if (SameUid(Iid, kIidRunLoop))
      *Object = static_cast<IRunLoop*>(this);
    else
      return kNoInterface;
    // Only a successful query takes a reference, and the count starts at 1 for the creator.
    addRef();
    return kResultOk;
  }
  uint32_t KLV3_CALL addRef() override { return ++FReferences; }
  uint32_t KLV3_CALL release() override { return --FReferences; }

  // Each edit is logged as 'b', 'p' or 'e' in call order, so a test can check that beginEdit,
  // performEdit and endEdit are correctly paired. The value is only meaningful for 'p'.
  TResult KLV3_CALL beginEdit(TParamId Id) override { return Edit('b', Id, 0); }
  TResult KLV3_CALL performEdit(TParamId Id, double Value) override { return Edit('p', Id, Value); }
  TResult KLV3_CALL endEdit(TParamId Id) override { return Edit('e', Id, 0); }
  TResult KLV3_CALL restartComponent(int32_t Flags) override {
    FHost.Restarts.push_back(Flags);
    return kResultOk;
  }
  TResult KLV3_CALL setDirty(TBool State) override {
    // Only calls with a true state are counted. Calls with false are accepted but leave no trace.
    FHost.DirtyCalls += State ? 1 : 0;
    return kResultOk;
  }
  TResult KLV3_CALL requestOpenEditor(const char*) override { return kNotImplemented; }
  TResult KLV3_CALL startGroupEdit() override { return kNotImplemented; }
  TResult KLV3_CALL finishGroupEdit() override { return kNotImplemented; }

  TResult KLV3_CALL resizeView(IPlugView* View, TViewRect* Size) override {
    if (!View || !Size) return kInvalidArgument;
    // For example, Left 10 and Right 410 give a width of 400.
    const int W = Size->Right - Size->Left, H = Size->Bottom - Size->Top;
    // The request is logged before the host is asked, so refused resizes are recorded too.
    FHost.ResizeRequests.push_back({W, H});
    // With no Resize callback, or when the callback refuses, the view gets no onSize call and the
    // plug-in sees kResultFalse.
    if (!FHost.Resize || !FHost.Resize(W, H)) return kResultFalse;
    View->onSize(Size);
    return kResultOk;
  }

  TResult KLV3_CALL registerEventHandler(IEventHandler* Handler, int Fd) override {
    // The descriptor is checked but not stored. Only the handler is kept, for the test to drive.
    if (!Handler || Fd < 0) return kInvalidArgument;
    FDescriptors.push_back(Handler);
    return kResultOk;
  }
  TResult KLV3_CALL unregisterEventHandler(IEventHandler* Handler) override {
    return Erase(FDescriptors, Handler) ? kResultOk : kInvalidArgument;
  }
  // The interval is ignored. The test decides when registered timers fire.
  TResult KLV3_CALL registerTimer(ITimerHandler* Handler, uint64_t) override {
    if (!Handler) return kInvalidArgument;
    FTimers.push_back(Handler);
    return kResultOk;
  }
  TResult KLV3_CALL unregisterTimer(ITimerHandler* Handler) override {
    // An unknown handler gives kInvalidArgument. Erase removes only the first match, so a handler
    // registered twice needs two unregistrations.
    return Erase(FTimers, Handler) ? kResultOk : kInvalidArgument;
  }

  // These are public so the test can call the registered timer and event handlers itself.
  std::vector<ITimerHandler*> FTimers;
  std::vector<IEventHandler*> FDescriptors;

private:
  TResult Edit(char Kind, TParamId Id, double Value) {
    FHost.Edits.push_back({Kind, Id, Value});
    return kResultOk;
  }
  template <class T>
  static bool Erase(std::vector<T*>& List, T* Item) {
    const auto At = std::find(List.begin(), List.end(), Item);
    if (At == List.end()) return false;
    List.erase(At);
    return true;
  }
  TVst3TestHost& FHost;
  bool FHandler2;
  uint32_t FReferences = 1;
};

// A block's events, with room reserved up front.
class TVst3HostEvents final : public IEventList {
public:
  // With this much reserved, adding up to kRoom events never reallocates during a block.
  TVst3HostEvents() { FEvents.reserve(kRoom); }
  TResult KLV3_CALL queryInterface(const char* Iid, void** Object) override {
    *Object = nullptr;
    if (!SameUid(Iid, kIidUnknown) && !SameUid(Iid, kIidEventList)) return kNoInterface;
    *Object = this;
    return kResultOk;
  }
  uint32_t KLV3_CALL addRef() override { return 1; }
  uint32_t KLV3_CALL release() override { return 1; }
  int32_t KLV3_CALL getEventCount() override { return static_cast<int32_t>(FEvents.size()); }
  TResult KLV3_CALL getEvent(int32_t Index, TEvent& Event) override {
    if (Index < 0 || Index >= getEventCount()) return kInvalidArgument;
    Event = FEvents[static_cast<size_t>(Index)];
    return kResultOk;
  }
  TResult KLV3_CALL addEvent(TEvent& Event) override {
    // Room lets a test lower the limit to check how a plug-in handles a full list. At its default
    // of SIZE_MAX, the limit is kRoom. Events past the limit are rejected with kResultFalse and
    // are not stored.
    if (FEvents.size() >= std::min(Room, kRoom)) return kResultFalse;
    FEvents.push_back(Event);
    return kResultOk;
  }
  static constexpr size_t kRoom = 16384;
  size_t Room = SIZE_MAX;
  std::vector<TEvent> FEvents;
};

// A block's parameter changes: queues and their points with room reserved up front.
class TVst3HostChanges final : public IParameterChanges {
public:
  class TQueue final : public IParamValueQueue {
  public:
    // After this reserve the capacity is at least 256, and addPoint never goes beyond it.
    TQueue() { Points.reserve(256); }
    TResult KLV3_CALL queryInterface(const char* Iid, void** Object) override {
      *Object = nullptr;
      if (!SameUid(Iid, kIidUnknown) && !SameUid(Iid, kIidParamValueQueue)) return kNoInterface;
      *Object = this;
      return kResultOk;
    }
    uint32_t KLV3_CALL addRef() override { return 1; }
    uint32_t KLV3_CALL release() override { return 1; }
    TParamId KLV3_CALL getParameterId() override { return Id; }
    int32_t KLV3_CALL getPointCount() override { return static_cast<int32_t>(Points.size()); }
    TResult KLV3_CALL getPoint(int32_t Index, int32_t& Offset, double& Value) override {
      if (Index < 0 || Index >= getPointCount()) return kInvalidArgument;
      Offset = Points[static_cast<size_t>(Index)].first;
      Value = Points[static_cast<size_t>(Index)].second;
      return kResultOk;
    }
    // Points are kept in the order they are added, with offsets as given; nothing is sorted or
    // merged.
    TResult KLV3_CALL addPoint(int32_t Offset, double Value, int32_t& Index) override {
      // The queue is refused at capacity instead of grown, so adding a point never touches the
      // heap.
      if (Points.size() >= Points.capacity()) return kResultFalse;
      Index = static_cast<int32_t>(Points.size());
      Points.push_back({Offset, Value});
      return kResultOk;
    }
    TParamId Id = 0;
    std::vector<std::pair<int32_t, double>> Points;
  };

  TVst3HostChanges() {
    // All 256 queues are created here, once, so that claiming one later in a block needs no
    // allocation.
    for (auto& Q : FPool) Q = std::make_unique<TQueue>();
  }
  TResult KLV3_CALL queryInterface(const char* Iid, void** Object) override {
    *Object = nullptr;
    if (!SameUid(Iid, kIidUnknown) && !SameUid(Iid, kIidParameterChanges)) return kNoInterface;
    *Object = this;
    return kResultOk;
  }
  uint32_t KLV3_CALL addRef() override { return 1; }
  uint32_t KLV3_CALL release() override { return 1; }
  int32_t KLV3_CALL getParameterCount() override { return FCount; }
  IParamValueQueue* KLV3_CALL getParameterData(int32_t Index) override {
    // Indexes outside the claimed queues give null.
    return Index >= 0 && Index < FCount ? FPool[static_cast<size_t>(Index)].get() : nullptr;
  }
  IParamValueQueue* KLV3_CALL addParameterData(const TParamId& Id, int32_t& Index) override {
    // A parameter that already has a queue in this block gets that queue and its index back, so
    // each Id appears only once.
    for (int32_t i = 0; i < FCount; ++i)
      if (FPool[static_cast<size_t>(i)]->Id == Id) return Index = i, FPool[static_cast<size_t>(i)].get();
    // Once all 256 pool queues are claimed by distinct Ids, further parameters get null.
    if (FCount >= static_cast<int32_t>(FPool.size())) return nullptr;
    TQueue& Q = *FPool[static_cast<size_t>(FCount)];
    Q.Id = Id;
    // Clearing the points keeps their capacity, so a reused queue has its full room again.
    Q.Points.clear();
    Index = FCount++;
    return &Q;
  }
  // Only the count is reset. Old Ids and points stay in the pool until addParameterData claims
  // those queues again.
  void Clear() { FCount = 0; }

private:
  std::array<std::unique_ptr<TQueue>, 256> FPool;
  int32_t FCount = 0;
};

}  // namespace vst3host
