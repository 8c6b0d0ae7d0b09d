#include "klRegistry.h"

namespace {

// Settings from the Windows registry can only exist on Windows.
class TNoRegistry : public IRegistry {
public:
  bool KeyExists(const std::string&) override { return false; }
  bool ReadString(const std::string&, const std::string&, std::string&) override { return false; }
  bool DeleteKeyTree(const std::string&, const std::string&) override { return false; }
};

}  // namespace

std::unique_ptr<IRegistry> CreateCurrentUserRegistry() { return std::make_unique<TNoRegistry>(); }
