// The plug-in's dialog contract served by the editor's own dialogs, opened over its window.
#pragma once
#include <vector>

#include "klPluginEditor.h"

class IMessagePresenter;
class TDialog;
class TfrmPresets;
class TWindow;

// [ui] every member.
class TklInputDialogs : public IPluginDialogs {
public:
  // Presenter: where the preset browser asks its questions (the plug-in's presenter); without
  // one the toolkit's own boxes ask.
  explicit TklInputDialogs(TWindow* Owner, IMessagePresenter* Presenter = nullptr)
      : FOwner(Owner), FPresenter(Presenter) {}
  // Dialogs and the preset browser still open (or waiting to ask again) are cancelled with the editor.
  ~TklInputDialogs() override;
  void InputText(const std::string& Caption, const std::string& Prompt, const std::string& Initial, int MaxLength,
                 bool EmptyAllowed, std::function<void(bool Ok, const std::string& Text)> Done) override;
  void InputNumber(const std::string& Caption, const std::string& Prompt, double Initial, int Decimals,
                   double Min, double Max, std::function<void(bool Ok, double Value)> Done) override;
  // The preset browser over the owner window: Ok with the chosen file, or not Ok. Without an owner,
  // or while a browser is already up, not Ok at once.
  void BrowsePresets(const std::string& Folder, const std::string& Current,
                     std::function<void(bool Ok, const std::string& Path)> Done) override;
  void FlushMouseMessages() override;
  size_t OpenCount() const { return FOpen.size(); }
  // The preset browser while it is up, or null.
  TfrmPresets* Browser() const { return FBrowser; }

private:
  void Forget(TDialog* D);
  TWindow* FOwner;
  IMessagePresenter* FPresenter;
  std::vector<TDialog*> FOpen;
  TfrmPresets* FBrowser = nullptr;
};
