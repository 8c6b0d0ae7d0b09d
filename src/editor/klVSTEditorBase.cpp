#include "klVSTEditorBase.h"

#include "klPlatform.h"

TfrmVSTEditorBase::TfrmVSTEditorBase(IEditorPlugin& Plugin) : TWindow(TWindowKind::Child), FPlugin(Plugin) {
  SetBounds({0, 0, 531, 396});
}

TfrmVSTEditorBase::~TfrmVSTEditorBase() = default;

void* TfrmVSTEditorBase::NativeWindow() const { return const_cast<TfrmVSTEditorBase*>(this); }

void TfrmVSTEditorBase::Idle() { Platform().Idle(); }
