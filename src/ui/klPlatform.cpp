#include "klPlatform.h"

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
