// The stored state: writing and reading the whole state (its head with the version and the preset
// name, the plug-in's section, the controller bindings), the preset name, and the host's chunk
// calls. [any] but [audio]; one lock, recursive, serialises the state's writers.
#pragma once
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "klMidiCC.h"
#include "klScopedValue.h"

class TMemoryStreamChunk;
class TStateReader;
class TStateWriter;

// What the store needs of the plug-in whose state it keeps. Every hook runs on one thread at a
// time, any but [audio], under the store's lock.
class IStateOwner {
public:
  virtual ~IStateOwner() = default;
  virtual void WritePluginData(TStateWriter& Writer) = 0;  // [any] but [audio]
  // A read starts from the defaults and is read apart from the state in use: the parameters read
  // are kept from their defaults up (ResetParameters) and the plug-in's section from its own
  // (BeginPluginData); at the end the parameters (PublishParameters: what was read, or with
  // Defaults their defaults) and the section (PublishPluginData) are made current, each once.
  virtual void ResetParameters() = 0;                                                   // [any] but [audio]
  virtual void BeginPluginData() = 0;                                                   // [any] but [audio]
  virtual void ReadPluginData(TStateReader& Reader, const std::string& Version) = 0;  // [any] but [audio]
  virtual void PublishParameters(bool Defaults) = 0;                                    // [any] but [audio]
  virtual void PublishPluginData() = 0;                                                 // [any] but [audio]
  // [any] but [audio]. The state's tail, after the controller list: what earlier versions' readers
  // never reach. A reader finds it only when it is there.
  virtual void WritePluginTail(TStateWriter& Writer) { (void)Writer; }
  virtual void ReadPluginTail(TStateReader& Reader) { (void)Reader; }
  // [any] but [audio]. The preset name changed, inside a host chunk call or not.
  virtual void PresetNameChanged(bool InHostCall) = 0;
};

class TStateStore {
public:
  TStateStore(IStateOwner& Owner, std::function<TMidiCCList&()> Bindings)
      : FOwner(Owner), FBindings(std::move(Bindings)) {}

  // Holds the state's writers out for a scope.
  std::unique_lock<std::recursive_mutex> Hold() const { return std::unique_lock<std::recursive_mutex>(FLock); }

  // A host chunk call, for its scope: the writers held out and InHostCall true.
  class THostCall {
  public:
    explicit THostCall(TStateStore& S) : FHold(S.FLock), FFlag(S.FInHostCall, true) {}

  private:
    std::unique_lock<std::recursive_mutex> FHold;
    TScopedValue<bool> FFlag;
  };
  bool InHostCall() const {
    auto Lock = Hold();
    return FInHostCall;
  }

  std::string PresetName() const {
    auto Lock = Hold();
    return FPresetName;
  }
  void SetPresetName(const std::string& Name);

  // Writes the whole state under Version; raises on a failed write.
  void Write(TMemoryStreamChunk& Chunk, const std::string& Version);
  // Reads a whole state. Everything read replaces the state in use at once, at the end (also
  // after an error, with what was read up to it). A preset name for which PresetExists says no
  // is dropped. False with the error's text; with DefaultsOnFailure the parameters are then at their
  // defaults instead of what was read.
  bool Read(TMemoryStreamChunk& Chunk, const std::function<bool(const std::string&)>& PresetExists,
            std::string& Error, bool DefaultsOnFailure = false);

private:
  void ReadBody(TStateReader& R, std::string& Name, std::vector<TMidiCCItem>& Bindings);

  IStateOwner& FOwner;
  std::function<TMidiCCList&()> FBindings;
  mutable std::recursive_mutex FLock;  // never taken on [audio]
  std::string FPresetName;    // under FLock
  bool FInHostCall = false;   // under FLock: a host chunk call is running
};
