/*
 * On Windows, drives the system presenter's real dialog. A helper thread waits for the box with
 * the test caption to appear, then acts on it with posted messages while the main thread blocks in
 * ShowMessageBox. The fixture creates a visible owner window and skips when there is no desktop.
 * The tests check that Esc answers No in a Yes/No box with and without an owner, that Yes answers
 * Yes, and that the box is centred on its owner.
 */
#include <gtest/gtest.h>

#ifdef _WIN32

#include <windows.h>

#include <functional>
#include <thread>

#include "klMessageBox.h"

namespace {

// Every test passes this same caption, because the driver finds the box by it.
constexpr const wchar_t* kCaption = L"Harmolo Box Test";

// Acts on the box from a second thread once it is on screen, as a user would.
class TBoxDriver {
public:
  explicit TBoxDriver(std::function<void(HWND)> Act)
      : FThread([this, Act] {
          HWND Box = nullptr;
          // Polls up to 2000 times at 10 ms intervals, about 20 seconds, for a window of the
          // standard dialog class that has the test caption.
          for (int Try = 0; Try < 2000 && !(Box = FindWindowW(L"#32770", kCaption)); ++Try) Sleep(10);
          FFound = Box != nullptr;
          // Returns once the box's thread takes messages, that is when the box is fully shown.
          if (Box) SendMessageW(Box, WM_NULL, 0, 0);
          if (Box) Act(Box);
        }) {}
  ~TBoxDriver() { Join(); }
  // Whether the box appeared.
  bool Join() {
    if (FThread.joinable()) FThread.join();
    return FFound;
  }

private:
  bool FFound = false;
  std::thread FThread;
};

HWND CreateOwner() {
  return CreateWindowExW(0, L"STATIC", L"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 120, 90, 700, 500, nullptr,
                         nullptr, GetModuleHandleW(nullptr), nullptr);
}

void PressKey(HWND Box, WPARAM Key) {
  // Keys go to the Yes button when the box has one, otherwise to the box itself.
  HWND Focus = GetDlgItem(Box, IDYES) ? GetDlgItem(Box, IDYES) : Box;
  PostMessageW(Focus, WM_KEYDOWN, Key, 0);
  PostMessageW(Focus, WM_KEYUP, Key, 0);
}

// Windows need a desktop; a console-only wine has none.
class SystemMessagePresenterTest : public testing::Test {
protected:
  HWND Owner = nullptr;
  void SetUp() override {
    Owner = CreateOwner();
    if (!Owner) GTEST_SKIP() << "no desktop to show windows on";
  }
  void TearDown() override {
    if (Owner) DestroyWindow(Owner);
  }
};

TEST_F(SystemMessagePresenterTest, EscAnswersNoInAYesNoBox) {
  for (HWND BoxOwner : {static_cast<HWND>(nullptr), Owner}) {
    TBoxDriver Driver([](HWND Box) { PressKey(Box, VK_ESCAPE); });
    const TMsgResult Result = SystemMessagePresenter().ShowMessageBox(BoxOwner, "Initialize preset?", "Harmolo Box Test",
                                                                      TMsgKind::Confirmation, TMsgButtons::YesNo);
    // Join reports whether the box was ever found; if it was not, the answer below was not given
    // by the driver.
    ASSERT_TRUE(Driver.Join());
    EXPECT_EQ(Result, TMsgResult::No);
  }
}

TEST_F(SystemMessagePresenterTest, YesAnswersYes) {
  TBoxDriver Driver([](HWND Box) { PostMessageW(Box, WM_COMMAND, IDYES, 0); });
  const TMsgResult Result = SystemMessagePresenter().ShowMessageBox(Owner, "Overwrite existing preset?",
                                                                    "Harmolo Box Test", TMsgKind::Confirmation,
                                                                    TMsgButtons::YesNo);
  ASSERT_TRUE(Driver.Join());
  EXPECT_EQ(Result, TMsgResult::Yes);
}

TEST_F(SystemMessagePresenterTest, BoxIsCentredOnItsOwner) {
  RECT BoxRect{};
  TBoxDriver Driver([&BoxRect](HWND Box) {
    GetWindowRect(Box, &BoxRect);
    PostMessageW(Box, WM_COMMAND, IDOK, 0);
  });
  const TMsgResult Result = SystemMessagePresenter().ShowMessageBox(Owner, "Error saving settings.", "Harmolo Box Test",
                                                                    TMsgKind::Warning, TMsgButtons::OK);
  ASSERT_TRUE(Driver.Join());
  EXPECT_EQ(Result, TMsgResult::OK);
  RECT OwnerRect;
  POINT Origin{0, 0};
  GetWindowRect(Owner, &OwnerRect);
  ClientToScreen(Owner, &Origin);
  const int BoxWidth = BoxRect.right - BoxRect.left, BoxHeight = BoxRect.bottom - BoxRect.top;
  // The expected position is the owner's client origin in screen coordinates plus half the
  // difference between the owner's full window size and the box size; e.g. a 700-wide owner and a
  // 300-wide box put the box 200 to the right of that origin.
  EXPECT_EQ(BoxRect.left, Origin.x + ((OwnerRect.right - OwnerRect.left) - BoxWidth) / 2);
  EXPECT_EQ(BoxRect.top, Origin.y + ((OwnerRect.bottom - OwnerRect.top) - BoxHeight) / 2);
}

}  // namespace

#endif
