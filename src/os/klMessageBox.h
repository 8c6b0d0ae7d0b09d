// Modal message boxes, behind an interface so that tests can record and answer them.
#pragma once
#include <functional>
#include <string>

enum class TMsgKind { Warning, Error, Information, Confirmation };
enum class TMsgButtons { OK, YesNo };
enum class TMsgResult { OK, Yes, No };

// [ui]
class IMessagePresenter {
public:
  virtual ~IMessagePresenter();
  // OwnerWindow: the native window to centre on (HWND on Windows), or null for the screen.
  virtual TMsgResult ShowMessageBox(void* OwnerWindow, const std::string& Text, const std::string& Caption,
                                    TMsgKind Kind, TMsgButtons Buttons) = 0;
  // Shows the box and returns at once; Done gets the answer later, or never if the box goes with
  // its owner. Presenters that can only block answer before returning.
  virtual void ShowMessageBoxAsync(void* OwnerWindow, const std::string& Text, const std::string& Caption,
                                   TMsgKind Kind, TMsgButtons Buttons, std::function<void(TMsgResult)> Done);
};

// [ui] Windows: the system's message box; Esc answers No in a Yes/No box.
// Elsewhere: one line "Caption: text" on standard error, answered Yes or OK.
IMessagePresenter& SystemMessagePresenter();
