// How the plug-in reaches its editor without depending on it: the library's entry registers the
// editor side (when the library is built with one), and the module opens editors through it.
#pragma once
#include <cstdint>
#include <memory>

class IEditorPlugin;
class IMessagePresenter;
class IPluginDialogs;
class IPluginEditor;

// One open editor with everything it installed in the plug-in; closing it is destroying it. [ui]
class IEditorSession {
public:
  virtual ~IEditorSession() = default;
};

// The plug-in as an opening editor session sees it: what the editor reads and calls, and the
// places where it lends the plug-in its window, message boxes and dialogs while it is open. [ui]
class IEditorSite {
public:
  virtual ~IEditorSite() = default;
  virtual IEditorPlugin& Plugin() = 0;
  // The editor's message boxes for the plug-in's own; null gives the plug-in its own back.
  virtual void LendPresenter(IMessagePresenter* Presenter) = 0;
  virtual void LendDialogs(IPluginDialogs* Dialogs) = 0;
  // The window the plug-in calls from now on; null before anything of the editor goes.
  virtual void AttachEditor(IPluginEditor* Editor) = 0;
  // Activates the plug-in's skin; a failure is told through the presenter lent.
  virtual void ApplySkin() = 0;
};

struct TEditorClass {
  int Width = 0, Height = 0;  // the editor window's designed size
  // [ui] Makes the skin of this index the toolkit's; raises with the reason when it cannot.
  void (*ActivateSkin)(int32_t Style) = nullptr;
  // [ui] Opens the editor as a child of the host's window; null (or raises) when it cannot.
  std::unique_ptr<IEditorSession> (*Open)(IEditorSite& Site, void* ParentWindow) = nullptr;
  // [ui] Device pixels per designed pixel for a zoom setting (0: the screen's own) over a window.
  double (*ZoomScale)(int32_t Zoom, void* ParentWindow) = nullptr;
};

// [ui] The library's entry registers its editor once, before it creates a module; null: none.
void SetEditorClass(const TEditorClass* Class);
// [any] The registered editor, or none (the library was built without one).
const TEditorClass* EditorClass();
