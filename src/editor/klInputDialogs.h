// The plug-in's dialog contract served by the editor's own dialogs, opened over its window.
#pragma once
#include <vector>

#include "klPluginEditor.h"

class TDialog;
class TWindow;

// [ui] every member.
class TklInputDialogs : public IPluginDialogs {
public:
  explicit TklInputDialogs(TWindow* Owner) : FOwner(Owner) {}
  // Dialogs still open (or waiting to ask again) are cancelled with the editor.
  ~TklInputDialogs() override;
  void InputText(const std::string& Caption, const std::string& Prompt, const std::string& Initial, int MaxLength,
                 bool EmptyAllowed, std::function<void(bool Ok, const std::string& Text)> Done) override;
  void InputNumber(const std::string& Caption, const std::string& Prompt, double Initial, int Decimals,
                   double Min, double Max, std::function<void(bool Ok, double Value)> Done) override;
  // Not served yet: the preset browser comes with the editor; answers "not chosen" at once.
  void BrowsePresets(const std::string& Folder, const std::string& Current,
                     std::function<void(bool Ok, const std::string& Path)> Done) override;
  void FlushMouseMessages() override;
  size_t OpenCount() const { return FOpen.size(); }

private:
  void Forget(TDialog* D);
  TWindow* FOwner;
  std::vector<TDialog*> FOpen;
};
