/*
 * Serialises the whole state as a signature followed by lists: a head (version, preset name, two
 * empty strings), the owner's section, the controller bindings as name and CC number pairs, then
 * the owner's tail. Read mirrors Write step by step. It builds everything apart from the state in
 * use and publishes it once at the end, even after an error. Each call holds the recursive lock.
 */
#include "klStateStore.h"

#include "klFiles.h"
#include "klMemoryStreamChunk.h"
#include "klStateStream.h"

void TStateStore::SetPresetName(const std::string& Name) {
  auto Lock = Hold();
  // An unchanged name is neither stored again nor reported to the owner.
  if (Name == FPresetName) return;
  FPresetName = Name;
  FOwner.PresetNameChanged(FInHostCall);
}

void TStateStore::Write(TMemoryStreamChunk& Chunk, const std::string& Version) {
  auto Lock = Hold();
  Chunk.Body.clear();
  TStateWriter W(Chunk.Body);
  W.WriteSignature();
  W.WriteListBegin();
  W.WriteString(Version);
  W.WriteString(FPresetName);
  // Two empty strings complete the head; ReadBody reads and discards two strings here, so both
  // sides must keep this layout.
  W.WriteString("");
  W.WriteString("");
  W.WriteListEnd();
  W.WriteListBegin();
  FOwner.WritePluginData(W);
  W.WriteListEnd();
  W.WriteListBegin();
  for (const TMidiCCItem& Item : FBindings().Items()) {
    W.WriteListBegin();
    W.WriteString(Item.ParameterName);
    W.WriteInteger(Item.CCNumber);
    W.WriteListEnd();
  }
  W.WriteListEnd();
  FOwner.WritePluginTail(W);
}

bool TStateStore::Read(TMemoryStreamChunk& Chunk, const std::function<bool(const std::string&)>& PresetExists,
                       std::string& Error, bool DefaultsOnFailure) {
  auto Lock = Hold();
  bool Failed = false;
  // Everything is read apart from the state in use, from the defaults up.
  FOwner.ResetParameters();
  FOwner.BeginPluginData();
  std::string Name;
  std::vector<TMidiCCItem> Bindings;
  try {
    TStateReader R(Chunk.Body.data(), Chunk.Body.size(), &AnsiToUtf8);
    ReadBody(R, Name, Bindings);
    // A name whose preset is not present becomes empty, so publishing clears the preset name.
    if (PresetExists && !Name.empty() && !PresetExists(Name)) Name.clear();
  } catch (const std::exception& E) {
    Failed = true;
    Error = E.what();
  }
  // What was read, up to an error, takes effect as a whole.
  FOwner.PublishParameters(Failed && DefaultsOnFailure);
  FOwner.PublishPluginData();
  FBindings().Assign(Bindings);
  SetPresetName(Name);
  return !Failed;
}

void TStateStore::ReadBody(TStateReader& R, std::string& Name, std::vector<TMidiCCItem>& Bindings) {
  R.ReadSignature();
  R.ReadListBegin();
  std::string Version = R.ReadString();
  Name = R.ReadString();
  R.ReadString();
  R.ReadString();
  R.ReadListEnd();
  R.ReadListBegin();
  FOwner.ReadPluginData(R, Version);
  R.ReadListEnd();
  // A state that ends after the plug-in's section has no bindings list: Bindings stays empty and
  // Read then assigns an empty list.
  if (R.NextValue() == vaNull) return;
  Bindings.clear();
  R.ReadListBegin();
  while (!R.EndOfList()) {
    R.ReadListBegin();
    std::string Parameter = R.ReadString();
    int32_t Number = R.ReadInteger();
    R.ReadListEnd();
    Bindings.push_back({Number, Parameter});
  }
  R.ReadListEnd();
  // The tail is read only when a further list follows, so states written without one still load.
  if (!R.AtEnd() && R.NextValue() == vaList) FOwner.ReadPluginTail(R);
}
