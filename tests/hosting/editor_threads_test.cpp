// A host restores project chunks on a thread of its own while the user opens and closes the
// editor: a box a load has to show waits for the editor's next idle, or with no editor open is
// the plug-in's own box at once, and the host's thread never reaches the toolkit. Built with
// -DHARMOLO_TSAN=ON this is the test ThreadSanitizer watches for races between the two.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "klDesktop.h"
#include "klEditorHosting.h"
#include "klHeadless.h"
#include "klSkin.h"
#include "plugin/PluginFixture.h"

namespace {

void* const kParent = reinterpret_cast<void*>(uintptr_t{0x1234});

class EditorThreadsTest : public PluginFixture {
protected:
  void SetUp() override {
    PluginFixture::SetUp();
    SetPlatform(&Screen);
    RegisterHarmoloEditor();
    Create();
  }
  void TearDown() override {
    if (Plugin) Plugin->EditClose();
    PluginFixture::TearDown();
    TDesktop::Get().Settle();
    SetPlatform(nullptr);
    DeactivateSkin();
  }
  std::vector<uint8_t> Chunk() {
    void* Data = nullptr;
    // The program's chunk: a damaged one is one load, one box (a bank holds several programs).
    intptr_t Size = Dispatch(vst::effGetChunk, 1, 0, &Data, 0);
    const auto* Bytes = static_cast<const uint8_t*>(Data);
    return std::vector<uint8_t>(Bytes, Bytes + Size);
  }
  THeadlessPlatform Screen;
};

TEST_F(EditorThreadsTest, ChunkLoadsOnAHostThreadRaceWithTheEditorOpeningAndClosing) {
  SetParam("Note2 End", 300);
  const std::vector<uint8_t> Good = Chunk();
  std::vector<uint8_t> Damaged = Good;
  Damaged[0] = 'x';  // not a container: the load tells of it

  std::atomic<bool> Done{false};
  std::atomic<int> DamagedLoads{0};
  std::thread HostThread([&] {
    for (int I = 0; !Done.load(); ++I) {
      std::vector<uint8_t> Bytes = I % 2 ? Damaged : Good;
      Dispatch(vst::effSetChunk, 1, static_cast<intptr_t>(Bytes.size()), Bytes.data(), 0);
      if (I % 2) DamagedLoads.fetch_add(1);
      std::this_thread::yield();
    }
  });
  for (int Cycle = 0; Cycle < 10; ++Cycle) {
    ASSERT_EQ(Dispatch(vst::effEditOpen, 0, 0, kParent, 0), 1);
    for (int I = 0; I < 4; ++I) Dispatch(vst::effEditIdle, 0, 0, nullptr, 0);
    Dispatch(vst::effEditClose, 0, 0, nullptr, 0);
  }
  while (DamagedLoads.load() < 2) std::this_thread::yield();
  Done.store(true);
  HostThread.join();

  // Loads with no editor open told the user through the plug-in's own boxes, and only of the damage.
  EXPECT_LE(Presenter.Boxes.size(), static_cast<size_t>(DamagedLoads.load()));
  for (const auto& Box : Presenter.Boxes) EXPECT_EQ(Box.Caption, "Load Preset");
  EXPECT_EQ(TDesktop::Get().OpenWindowCount(), 0u);
  // The last good load is whole.
  Dispatch(vst::effSetChunk, 1, static_cast<intptr_t>(Good.size()), const_cast<uint8_t*>(Good.data()), 0);
  EXPECT_EQ(Param("Note2 End"), 300);
}

}  // namespace
