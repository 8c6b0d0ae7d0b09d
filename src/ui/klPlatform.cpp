/*
 * Picks the platform to use, an installed one before the native one. It also gates the warning
 * beep on a counter that TSilentBeeps objects raise and lower.
 */
#include "klPlatform.h"

#include <chrono>
#include <thread>

#include "klCommon.h"

namespace {
TPlatform* GInstalled = nullptr;
int GSilentCount = 0;
}

TPlatform& Platform() {
  if (GInstalled) return *GInstalled;
  TPlatform* N = NativePlatform();
  if (!N) throw EklError("There is no window system to show windows on.");
  return *N;
}

void SetPlatform(TPlatform* P) { GInstalled = P; }

void WarningBeep() {
  if (GSilentCount == 0) Platform().Beep();
}

TSilentBeeps::TSilentBeeps() { ++GSilentCount; }
TSilentBeeps::~TSilentBeeps() { --GSilentCount; }
bool TSilentBeeps::Active() { return GSilentCount > 0; }

// This default sleeps the full Ms and reports true on every call.
bool TPlatform::WaitForEvents(int Ms) {
  // Backends that drain their connection at each idle call only wait here.
  std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
  return true;
}
