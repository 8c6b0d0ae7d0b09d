// The plug-in's editor open over a real plug-in instance on a headless screen, with the editor's
// own dialogs, and helpers that click, type and pick menu items as a user does.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "klDesktop.h"
#include "klEditor.h"
#include "klHeadless.h"
#include "klInputDialogs.h"
#include "klInputDlg.h"
#include "klInputDlgNumeric.h"
#include "klSkin.h"
#include "plugin/PluginFixture.h"

class EditorFixture : public PluginFixture {
protected:
  THeadlessPlatform P{{0, 0, 1280, 800}, {40, 40}};
  std::unique_ptr<TfrmEditor> Editor;
  std::unique_ptr<TklInputDialogs> EditorDialogs;

  void SetUp() override {
    PluginFixture::SetUp();
    SetPlatform(&P);
    ActivateSkin("Carbon");
    Create();
    OpenEditor();
  }
  void TearDown() override {
    CloseEditor();
    PluginFixture::TearDown();
    TDesktop::Get().Settle();
    DeactivateSkin();
    SetPlatform(nullptr);
  }

  // As the host's editor-open call does: the window, registered with the module, its dialogs.
  void OpenEditor() {
    Editor = std::make_unique<TfrmEditor>(*Plugin);
    Plugin->SetEditorForm(Editor.get());
    EditorDialogs = std::make_unique<TklInputDialogs>(Editor.get());
    Plugin->SetDialogs(EditorDialogs.get());
    Editor->ShowIn(nullptr);
  }
  void CloseEditor() {
    if (!Editor) return;
    Plugin->SetDialogs(&Dialogs);
    EditorDialogs.reset();
    Plugin->SetEditorForm(nullptr);
    Editor.reset();
    TDesktop::Get().Settle();
  }
  // The host's edit-idle call.
  void EditIdle() { Dispatch(vst::effEditIdle, 0, 0, nullptr, 0); }
  // The host's chunk calls.
  std::vector<uint8_t> GetChunk() {
    void* Data = nullptr;
    intptr_t Size = Dispatch(vst::effGetChunk, 1, 0, &Data, 0);
    const uint8_t* Bytes = static_cast<const uint8_t*>(Data);
    return std::vector<uint8_t>(Bytes, Bytes + Size);
  }
  void SetChunk(std::vector<uint8_t> Bytes) {
    Dispatch(vst::effSetChunk, 1, static_cast<intptr_t>(Bytes.size()), Bytes.data(), 0);
  }
  // The chunk taken from this instance, restored into a new one as the host restores a project.
  void ReopenFromChunk() {
    std::vector<uint8_t> Bytes = GetChunk();
    CloseEditor();
    Create();
    SetChunk(Bytes);
  }

  // A screen point of a widget, from its top-left corner; its centre by default.
  TPoint At(TWidget* W, int X = -1, int Y = -1) {
    TRect R = W->WindowRect();
    return W->Window()->LogicalToScreen({R.X + (X < 0 ? R.W / 2 : X), R.Y + (Y < 0 ? R.H / 2 : Y)});
  }
  // A slider's point for a value of 0..1000.
  TPoint SliderAt(TklSlider* S, int Value) { return At(S, 1 + RoundInt((S->Width() - 2) * Value / 1000.0), 12); }

  // Opens the main menu and chooses the item reached through these captions.
  void ChooseMenu(std::initializer_list<const char*> Path) {
    P.Click(At(Editor->btnMenu));
    ChooseFrom(Editor->ddmMenu, Path);
  }
  // Chooses from an open menu the item reached through these captions.
  void ChooseFrom(TPopupMenu& Menu, std::initializer_list<const char*> Path) {
    ASSERT_TRUE(Menu.IsOpen());
    TMenuItem* Parent = &Menu.Items;
    size_t Level = 0;
    for (const char* Caption : Path) {
      auto Levels = Menu.OpenWindows();
      ASSERT_GT(Levels.size(), Level) << Caption;
      TMenuItem* Item = nullptr;
      int Y = 4;
      for (auto& I : Parent->Items()) {
        if (!I->Visible) continue;
        if (I->Caption == Caption) {
          Item = I.get();
          break;
        }
        Y += I->IsSeparator() ? 9 : 24;
      }
      ASSERT_NE(Item, nullptr) << Caption;
      TPoint Row = Levels[Level]->LogicalToScreen({40, Y + 12});
      if (Item->HasSubmenu()) P.MouseMove(Row);
      else P.Click(Row);
      Parent = Item;
      ++Level;
    }
  }
  // Drops the main menu down and closes it again, so that its items show the state it sees.
  void OpenAndCloseMenu() {
    P.Click(At(Editor->btnMenu));
    ASSERT_TRUE(Editor->ddmMenu.IsOpen());
    Editor->ddmMenu.Close();
  }

  template <class T>
  T* OpenDialog() {
    for (TWindow* W : TDesktop::Get().Windows())
      if (auto* D = dynamic_cast<T*>(W); D && D->IsOpen()) return D;
    return nullptr;
  }
  std::string Info() const { return Editor->lblInfo->Caption(); }
};
