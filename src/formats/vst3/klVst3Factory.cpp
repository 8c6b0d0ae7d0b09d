/*
 * Gives hosts the plug-in's VST 3 factory: one static object that reports a single class built
 * from a TVst3ClassDescription and makes TVst3Harmolo instances of it. Vst3Factory builds the
 * object on its first call and returns the same pointer after that; the Description passed on any
 * later call is ignored. Hosts query the factory, read its info records, then call createInstance
 * with the class id and the interface they want.
 */
#include "klVst3Factory.h"

#include <cstdio>
#include <cstring>

#include "klVst3Plugin.h"

using namespace vst3;

namespace {

constexpr const char* kAudioModuleClass = "Audio Module Class";
constexpr const char* kInterfaceVersion = "VST 3.7.9";

// Copies From into a fixed field through snprintf, which cuts it to N minus one characters and
// always ends it with NUL; a null From copies as empty. A 70-character vendor in the 64-byte
// Vendor field keeps its first 63.
template <size_t N>
void Copy(char (&To)[N], const char* From) {
  std::snprintf(To, N, "%s", From ? From : "");
}

class TVst3Factory final : public IPluginFactory2 {
public:
  explicit TVst3Factory(const TVst3ClassDescription& D) : FClass(D) {}

  TResult KLV3_CALL queryInterface(const char* Iid, void** Object) override {
    if (!Object) return kInvalidArgument;
    *Object = nullptr;
    // All three ids get the same pointer, because each interface here is a single-inheritance base
    // of TVst3Factory.
    if (!Iid || !(SameUid(Iid, kIidUnknown) || SameUid(Iid, kIidPluginFactory) || SameUid(Iid, kIidPluginFactory2)))
      return kNoInterface;
    *Object = static_cast<IPluginFactory2*>(this);
    return kResultOk;
  }
  // The factory is the library's own: hosts' counts keep nothing alive.
  uint32_t KLV3_CALL addRef() override { return 1; }
  uint32_t KLV3_CALL release() override { return 1; }

  TResult KLV3_CALL getFactoryInfo(TFactoryInfo* Info) override {
    if (!Info) return kInvalidArgument;
    // Zeroing first leaves Flags at 0, so kFactoryUnicode is not claimed, and clears every byte
    // past each copied string.
    std::memset(Info, 0, sizeof *Info);
    Copy(Info->Vendor, FClass.Vendor);
    Copy(Info->Url, FClass.Url);
    Copy(Info->Email, FClass.Email);
    return kResultOk;
  }
  int32_t KLV3_CALL countClasses() override { return 1; }
  TResult KLV3_CALL getClassInfo(int32_t Index, TClassInfo* Info) override {
    // Only index 0 exists, matching countClasses.
    if (Index != 0 || !Info) return kInvalidArgument;
    std::memset(Info, 0, sizeof *Info);
    std::memcpy(Info->Cid, FClass.ClassId.Bytes, 16);
    Info->Cardinality = kManyInstances;
    Copy(Info->Category, kAudioModuleClass);
    Copy(Info->Name, FClass.Name);
    return kResultOk;
  }
  TResult KLV3_CALL getClassInfo2(int32_t Index, TClassInfo2* Info) override {
    if (Index != 0 || !Info) return kInvalidArgument;
    std::memset(Info, 0, sizeof *Info);
    std::memcpy(Info->Cid, FClass.ClassId.Bytes, 16);
    Info->Cardinality = kManyInstances;
    Copy(Info->Category, kAudioModuleClass);
    Copy(Info->Name, FClass.Name);
    Info->ClassFlags = 0;  // processor and controller are one object: not to be run apart
    Copy(Info->SubCategories, FClass.SubCategories);
    Copy(Info->Vendor, FClass.Vendor);
    Copy(Info->Version, FClass.Version);
    Copy(Info->SdkVersion, kInterfaceVersion);
    return kResultOk;
  }
  TResult KLV3_CALL createInstance(const char* Cid, const char* Iid, void** Object) override {
    if (!Object) return kInvalidArgument;
    *Object = nullptr;
    // Any class id but this factory's own gets kNoInterface; Iid itself is judged only by the new
    // instance's queryInterface.
    if (!Cid || !Iid || !SameUid(Cid, FClass.ClassId)) return kNoInterface;
    try {
      // Exceptions from this hook or from new come back as kInternalError instead of reaching the
      // host.
      if (FClass.BeforeFirstInstance) FClass.BeforeFirstInstance();
      auto* Instance = new TVst3Harmolo(FClass.Engine);
      const TResult R = Instance->queryInterface(Iid, Object);
      Instance->release();  // the host's reference, if it took one, is the one left
      return R;
    } catch (...) {
      return kInternalError;
    }
  }

private:
  TVst3ClassDescription FClass;
};

}  // namespace

IPluginFactory2* Vst3Factory(const TVst3ClassDescription& Description) {
  // A function-local static is initialised once, on the first call, even when calls come from
  // several threads; later Description arguments have no effect.
  static TVst3Factory Factory(Description);
  return &Factory;
}
