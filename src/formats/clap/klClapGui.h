// The editor as a CLAP embedded window (clap.gui), idled by the host's timer and woken by the X
// connection's descriptor, since CLAP hosts send no idle calls.
#pragma once

class TClapHarmolo;

// [ui] The editor of one instance, from create to destroy.
class TClapEditor {
public:
  virtual ~TClapEditor() = default;
};

// [any] The editor's extensions (clap.gui, clap.timer-support, clap.posix-fd-support) for Id;
// null for any other, or where the library has no editor.
const void* ClapEditorExtension(TClapHarmolo& Plugin, const char* Id);
