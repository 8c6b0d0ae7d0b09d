// How the plug-in reaches its editor without depending on it: the library's entry registers the
// editor side (when the library is built with one), and the module opens editors through it.
#pragma once
#include <cstdint>
#include <memory>

class TVSTPluginBase;

// One open editor with everything it installed in the plug-in; closing it is destroying it. [ui]
class IEditorSession {
public:
  virtual ~IEditorSession() = default;
};

struct TEditorClass {
  int Width = 0, Height = 0;  // the editor window's designed size
  // [ui] Makes the skin of this index the toolkit's; raises with the reason when it cannot.
  void (*ActivateSkin)(int32_t Style) = nullptr;
  // [ui] Opens the editor as a child of the host's window; null (or raises) when it cannot.
  std::unique_ptr<IEditorSession> (*Open)(TVSTPluginBase& Plugin, void* ParentWindow) = nullptr;
  // [ui] Device pixels per designed pixel for a zoom setting (0: the screen's own) over a window.
  double (*ZoomScale)(int32_t Zoom, void* ParentWindow) = nullptr;
};

// [ui] The library's entry registers its editor once, before it creates a module; null: none.
void SetEditorClass(const TEditorClass* Class);
// [any] The registered editor, or none (the library was built without one).
const TEditorClass* EditorClass();
