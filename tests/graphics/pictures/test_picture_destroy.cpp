// Picture teardown: the active context never outlives its picture, destroy
// listeners are told in order, and a picture's own contexts get its text
// defaults.
#include <functional>
#include <vector>

#include "core/strings/string_core.h"
#include "tests/support/harness.h"
#include "tests/support/picture_pixels.h"

namespace {

// The tests create small DIB pictures, draw on them or register listeners, then free a picture and
// look at the process-wide state left behind: the active context, the active target and the
// listener list. A picture taken out of its PicturePtr with release() is freed by an explicit
// PicturePortRelease. Because that state is shared, contexts are reset and listeners removed
// before a test returns.
class PictureDestroyTest : public LeakCheckedTest {};

TEST_F(PictureDestroyTest, DestroyingTheActiveTargetEndsItsContextFirst) {
  DibPicture* doomed = MakePicture(8, 8).release();
  ContextPtr c(DrawingContextCreate(doomed));
  const ShortRect r{0, 0, 4, 4};
  c->FillRect(&r);
  ASSERT_EQ(DrawingActiveContext(), c.get());
  // FillRect made the context active, and an active context holds one lock on the picture's DC.
  ASSERT_EQ(doomed->DcLockCount(), 1);
  PicturePortRelease(doomed);  // while still locked by the active context
  EXPECT_EQ(DrawingActiveContext(), nullptr);
  EXPECT_EQ(DrawingActiveTarget(), nullptr);
  // The context object is still there after its picture has gone, so its target is cleared before
  // the context itself is destroyed.
  c->TargetSet(nullptr);  // as a picture object does with its cached context
  c.reset();

  PicturePtr next = MakePicture(8, 8);
  ContextPtr d(DrawingContextCreate(next.get()));
  d->ColourSet(DrawColour{255, 0, 0, 0});
  d->FillRect(&r);
  EXPECT_EQ(DrawingActiveContext(), d.get()) << "the next drawing activates its own context";
  d->DrawEnd();
  EXPECT_EQ(PixelAt(next.get(), 1, 1), 0xFF0000u);
}

// Recorders write their ids to one shared log, so the order of the log is the order of the calls.
// The log is not owned, and last is only compared as an address because the picture is being
// destroyed.
class Recorder final : public PictureDestroyListener {
 public:
  Recorder(std::vector<int>* log, int id) : log_(log), id_(id) {}
  void PictureDestroyed(PictureBase* picture) noexcept override {
    log_->push_back(id_);
    last = picture;
    // Runs inside the notification, which lets a test change the listener list while it is being
    // walked.
    if (onTold) onTold();
  }
  std::function<void()> onTold;
  PictureBase* last = nullptr;

 private:
  std::vector<int>* log_;
  int id_;
};

TEST_F(PictureDestroyTest, ListenersAreToldInOrderIncludingOnesAddedMeanwhile) {
  std::vector<int> log;
  Recorder first(&log, 1), second(&log, 2), third(&log, 3), late(&log, 4);
  PictureDestroyListenerAdd(&first);
  PictureDestroyListenerAdd(&second);
  PictureDestroyListenerAdd(&third);
  first.onTold = [&] { PictureDestroyListenerAdd(&late); };
  second.onTold = [&] { PictureDestroyListenerRemove(&second); };  // must not skip third
  DibPicture* p = MakePicture(2, 2).release();
  PicturePortRelease(p);
  EXPECT_EQ(log, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(third.last, static_cast<PictureBase*>(p));

  log.clear();
  // Without this, the next destruction would add late a second time and the log would end in two
  // 4s.
  first.onTold = nullptr;
  PicturePortRelease(MakePicture(2, 2).release());
  EXPECT_EQ(log, (std::vector<int>{1, 3, 4})) << "the removed listener is gone, once";
  // The list holds addresses of local recorders, so they must leave it before the test returns;
  // second has already removed itself.
  PictureDestroyListenerRemove(&first);
  PictureDestroyListenerRemove(&third);
  PictureDestroyListenerRemove(&late);
  log.clear();
  PicturePortRelease(MakePicture(2, 2).release());
  EXPECT_TRUE(log.empty());
}

TEST_F(PictureDestroyTest, PictureContextsTakeThePicturesTextDefaults) {
  PicturePtr p = MakePicture(4, 4);
  StringRecord* name = nullptr;
  StringFromCString(&name, "Courier New", Encoding::ASCII);
  p->TextDefaultsSet(OwnedString::Adopt(name), 21.0f, kStyleItalic, kTextUnitPixel);
  ContextPtr c(PictureDrawingContextNew(p.get()));
  ASSERT_NE(c, nullptr);
  // Compares pointers: the context shares the very string record that the picture adopted.
  EXPECT_EQ(c->FontName(), name);
  EXPECT_EQ(c->FontSize(), 21.0f);
  EXPECT_EQ(c->Style(), kStyleItalic);
  EXPECT_EQ(c->TextUnit(), kTextUnitPixel);
  EXPECT_EQ(PictureDrawingContextNew(nullptr), nullptr);
}

TEST_F(PictureDestroyTest, PictureClearMakesADibWhite) {
  PicturePtr p = MakePicture(4, 4);
  {
    ContextPtr c(DrawingContextCreate(p.get()));
    c->ColourSet(DrawColour{0, 0, 0, 0});
    const ShortRect all{0, 0, 4, 4};
    c->FillRect(&all);
  }
  ASSERT_EQ(PixelsOf(p.get(), 0).size(), 16u);
  PictureClear(p.get());
  EXPECT_EQ(PixelsOf(p.get(), 0xFFFFFF).size(), 16u);
  EXPECT_EQ(DrawingActiveContext(), nullptr) << "the clearing context is gone";
}

TEST_F(PictureDestroyTest, AReferenceCountAtTheTopPinsThePicture) {
  PicturePort port(false, ShortRectPackFirst(0, 0), ShortRectPackFirst(1, 1));
  ExpectChecks(1);
  // From a count of 1, 32766 calls reach INT16_MAX; the last call finds the count at the top and
  // causes the one expected check.
  for (int32_t i = 1; i < INT16_MAX + 1; ++i) port.Retain();
  EXPECT_EQ(port.Count(), INT16_MAX);
  // The port is a local variable, so a release that tried to free it would be an error.
  PicturePortRelease(&port);  // saturated: never freed
  EXPECT_EQ(port.Count(), INT16_MAX);
}

}  // namespace
