#include "klPlatform.h"

#include "klCommon.h"

namespace {
TPlatform* GInstalled = nullptr;
}

TPlatform& Platform() {
  if (GInstalled) return *GInstalled;
  TPlatform* N = NativePlatform();
  if (!N) throw EklError("There is no window system to show windows on.");
  return *N;
}

void SetPlatform(TPlatform* P) { GInstalled = P; }
