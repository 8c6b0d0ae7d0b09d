// The editor as a CLAP embedded window (clap.gui), its size fixed at the host's scale, idled by the
// host's timer and (on Linux) woken by the X connection's descriptor: CLAP hosts send no idle calls.
#pragma once
#include <cstdint>

#include "klClapAbi.h"

class TClapHarmolo;

// [ui] The editor of one instance, from the host's create to its destroy.
class TClapEditor {
public:
  explicit TClapEditor(TClapHarmolo& Plugin);
  ~TClapEditor();
  TClapEditor(const TClapEditor&) = delete;
  TClapEditor& operator=(const TClapEditor&) = delete;

  bool SetScale(double Scale);
  bool Size(uint32_t& Width, uint32_t& Height);
  bool SetParent(const TClapWindow& Window);
  void Idle();

private:
  void Close();

  TClapHarmolo& FPlugin;
  double FScale = 0;      // the host's scale; 0 until it gives one
  bool FScaleSet = false;  // the host's scale stands for the screen's in Follow System
  bool FOpen = false;
  uint32_t FTimer = clap::kInvalidId;
  int FFd = -1;
};

// [any] The editor's extensions (clap.gui, clap.timer-support, clap.posix-fd-support) for Id;
// null for any other, or where the library has no editor.
const void* ClapEditorExtension(TClapHarmolo& Plugin, const char* Id);
