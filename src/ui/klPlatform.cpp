#include "klPlatform.h"

#include "klCommon.h"

namespace {
TPlatform* GInstalled = nullptr;
int GSilence = 0;
}

TPlatform& Platform() {
  if (GInstalled) return *GInstalled;
  TPlatform* N = NativePlatform();
  if (!N) throw EklError("There is no window system to show windows on.");
  return *N;
}

void SetPlatform(TPlatform* P) { GInstalled = P; }

void TPlatform::WarningBeep() {
  if (!TSilence::Active()) Beep();
}

TSilence::TSilence() { ++GSilence; }
TSilence::~TSilence() { --GSilence; }
bool TSilence::Active() { return GSilence > 0; }
