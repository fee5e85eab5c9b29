// The metafile recorder: EMF and WMF files checked field by field by a reader
// of the record layouts, and rendered by independent readers.
#include "rastello/image/metafile_recorder.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/rastello/metafile_test_support.h"
#include "tests/support/test_files.h"

namespace {

using namespace rastello;
using namespace metafiletest;

// Builds a DIB whose pixels come from ThreeAreas, so any point's expected colour can be recomputed
// from its coordinates alone.
std::vector<uint8_t> ThreeAreaDib(int width, int height, int32_t pelsPerMeter = 4724) {
  return MakeDib(width, height, pelsPerMeter,
                 [&](int x, int y) { return ThreeAreas(x, y, width, height); });
}

// The drawing the page writers make: white pen and brush, the rectangle,
// the previous pen and brush again, the deletes, then the stretched bitmap.
void DrawPage(MetafileRecorder& recorder, int width, int height, const std::vector<uint8_t>* dib,
              int srcWidth, int srcHeight) {
  // SelectObject returns the previously selected object. Selecting oldPen and oldBrush back before
  // DeleteObject means neither created object is selected when it is deleted.
  const MetafileObject pen = recorder.CreatePen(kPenStyleSolid, 1, MakeColorRef(255, 255, 255));
  const MetafileObject brush = recorder.CreateSolidBrush(MakeColorRef(255, 255, 255));
  const MetafileObject oldPen = recorder.SelectObject(pen);
  const MetafileObject oldBrush = recorder.SelectObject(brush);
  recorder.Rectangle(0, 0, width, height);
  recorder.SelectObject(oldPen);
  recorder.SelectObject(oldBrush);
  recorder.DeleteObject(pen);
  recorder.DeleteObject(brush);
  if (dib != nullptr) {
    recorder.SetStretchBltMode(kStretchModeColorOnColor);
    // The DIB's first 40 bytes are its header, passed as the bitmap info, and the pixel bits start
    // right after it.
    recorder.StretchDIBits(0, 0, width, height, 0, 0, srcWidth, srcHeight, dib->data() + 40,
                           dib->data(), kDibRgbColors, kRopSourceCopy);
  }
}

// The length is given explicitly so the two trailing zero characters become part of the
// description written into the header.
const std::string_view kDescription("www\0\0", 5);

// Records one DrawPage into an enhanced metafile, with a default ScreenContext as the reference
// device, and returns the file's bytes even when an EXPECT inside fails.
std::string RecordEmf(const std::string& path, int width, int height,
                      const std::vector<uint8_t>* dib, int srcWidth, int srcHeight,
                      const MetafileRect& frame = {0, 0, 1000, 800}) {
  ScreenContext screen;
  auto recorder = MetafileRecorder::BeginEnhanced(path, screen, frame, kDescription);
  EXPECT_TRUE(recorder->IsRecording());
  DrawPage(*recorder, width, height, dib, srcWidth, srcHeight);
  EXPECT_TRUE(recorder->Close());
  return testsupport::ReadFile(path);
}

// Same as RecordEmf for a Windows metafile, which takes no reference device, frame or description.
std::string RecordWmf(const std::string& path, int width, int height,
                      const std::vector<uint8_t>* dib, int srcWidth, int srcHeight) {
  auto recorder = MetafileRecorder::BeginWindows(path);
  EXPECT_TRUE(recorder->IsRecording());
  DrawPage(*recorder, width, height, dib, srcWidth, srcHeight);
  EXPECT_TRUE(recorder->Close());
  return testsupport::ReadFile(path);
}

TEST(ReferenceScreen, IsNinetySixDotsPerInchBothWays) {
  // Checks 96 pixels per inch, pixels = 96 × mm / 25.4, kept in integers as pixels × 254 = 96 × mm
  // × 10. For example, 508 mm is 20 inches, which gives 1920 pixels, and 381 mm gives 1440.
  EXPECT_EQ(kReferenceScreen.widthPixels * 254, 96 * kReferenceScreen.widthMm * 10);
  EXPECT_EQ(kReferenceScreen.heightPixels * 254, 96 * kReferenceScreen.heightMm * 10);
  ScreenContext screen;
  EXPECT_EQ(screen.GetDeviceCaps(DeviceCap::HorzSizeMm), 508);
  EXPECT_EQ(screen.GetDeviceCaps(DeviceCap::VertSizeMm), 381);
  EXPECT_EQ(screen.GetDeviceCaps(DeviceCap::HorzResPixels), 1920);
  EXPECT_EQ(screen.GetDeviceCaps(DeviceCap::VertResPixels), 1440);
}

TEST(ReferenceScreen, CanBeReplacedForAWhile) {
  {
    // While replaced lives, a ScreenContext made inside the scope reports the substituted metrics.
    // After the scope, the 508 mm default is back.
    ScopedScreenMetrics replaced({320, 240, 1280, 1024});
    ScreenContext screen;
    EXPECT_EQ(screen.GetDeviceCaps(DeviceCap::HorzSizeMm), 320);
    EXPECT_EQ(screen.GetDeviceCaps(DeviceCap::VertResPixels), 1024);
  }
  EXPECT_EQ(ScreenContext().GetDeviceCaps(DeviceCap::HorzSizeMm), 508);
}

TEST(EnhancedMetafile, HeaderDescribesTheFile) {
  testsupport::TempDir dir;
  const std::vector<uint8_t> dib = ThreeAreaDib(40, 30);
  // The frame is passed explicitly so that the header's frame fields can be compared with it.
  const std::string emf = RecordEmf(dir / "page.emf", 40, 30, &dib, 40, 30, {0, 0, 1058, 793});
  bool complete = false;
  const std::vector<Record> records = EmfRecords(emf, &complete);
  ASSERT_TRUE(complete);

  EXPECT_EQ(U32(emf, 0), 1u);
  EXPECT_EQ(U32(emf, 4), 120u);  // fixed part 108, description 10 bytes padded to 12
  // Bounds: the pixels drawn, inclusive.
  EXPECT_EQ(I32(emf, 8), 0);
  EXPECT_EQ(I32(emf, 12), 0);
  // A 40 × 30 bitmap drawn from the origin gives inclusive bounds that end at 39 and 29.
  EXPECT_EQ(I32(emf, 16), 39);
  EXPECT_EQ(I32(emf, 20), 29);
  // Frame as given.
  EXPECT_EQ(I32(emf, 24), 0);
  EXPECT_EQ(I32(emf, 28), 0);
  EXPECT_EQ(I32(emf, 32), 1058);
  EXPECT_EQ(I32(emf, 36), 793);
  EXPECT_EQ(U32(emf, 40), 0x464D4520u);
  EXPECT_EQ(U32(emf, 44), 0x10000u);
  // The total byte size and the record count must match what was actually written.
  EXPECT_EQ(U32(emf, 48), emf.size());
  EXPECT_EQ(U32(emf, 52), records.size());
  EXPECT_EQ(U16(emf, 56), 3u);  // the reserved slot, the pen and the brush
  // The description length is counted in 16-bit characters. Its five characters start at offset
  // 108 and fill the 10 bytes checked below, plus 2 bytes of padding.
  EXPECT_EQ(U32(emf, 60), 5u);
  EXPECT_EQ(U32(emf, 64), 108u);
  EXPECT_EQ(emf.substr(108, 12), std::string("w\0w\0w\0\0\0\0\0\0\0", 12));
  EXPECT_EQ(U32(emf, 68), 0u);
  // The reference device size in pixels and in millimetres, taken from the default screen metrics.
  EXPECT_EQ(I32(emf, 72), 1920);
  EXPECT_EQ(I32(emf, 76), 1440);
  EXPECT_EQ(I32(emf, 80), 508);
  EXPECT_EQ(I32(emf, 84), 381);
  // The same millimetre sizes multiplied by 1000.
  EXPECT_EQ(I32(emf, 100), 508000);
  EXPECT_EQ(I32(emf, 104), 381000);
}

TEST(EnhancedMetafile, RecordsTheDrawingInOrder) {
  testsupport::TempDir dir;
  // The 40 × 30 bitmap is stretched onto an 80 × 60 page, so the source and destination sizes in
  // the record differ.
  const std::vector<uint8_t> dib = ThreeAreaDib(40, 30, 3780);
  const std::string emf = RecordEmf(dir / "page.emf", 80, 60, &dib, 40, 30);
  bool complete = false;
  const std::vector<Record> records = EmfRecords(emf, &complete);
  ASSERT_TRUE(complete);
  // Between the header and the end record there is one record per DrawPage call, in call order:
  // pen, brush, two selects, rectangle, two selects, two deletes, stretch mode, stretched bitmap.
  ASSERT_EQ(Types(records),
            (std::vector<uint32_t>{1, 38, 39, 37, 37, 43, 37, 37, 40, 40, 21, 81, 14}));

  const size_t pen = records[1].offset;
  EXPECT_EQ(records[1].size, 28u);
  EXPECT_EQ(U32(emf, pen + 8), 1u);          // handle
  EXPECT_EQ(U32(emf, pen + 12), 0u);         // solid
  EXPECT_EQ(I32(emf, pen + 16), 1);          // one unit wide
  EXPECT_EQ(U32(emf, pen + 24), 0xFFFFFFu);  // white
  const size_t brush = records[2].offset;
  EXPECT_EQ(records[2].size, 24u);
  EXPECT_EQ(U32(emf, brush + 8), 2u);
  EXPECT_EQ(U32(emf, brush + 12), 0u);
  EXPECT_EQ(U32(emf, brush + 16), 0xFFFFFFu);
  // The two selects name handles 1 and 2, the ones given to the pen and the brush.
  EXPECT_EQ(U32(emf, records[3].offset + 8), 1u);
  EXPECT_EQ(U32(emf, records[4].offset + 8), 2u);
  const size_t rect = records[5].offset;
  EXPECT_EQ(I32(emf, rect + 8), 0);
  EXPECT_EQ(I32(emf, rect + 12), 0);
  EXPECT_EQ(I32(emf, rect + 16), 80);
  EXPECT_EQ(I32(emf, rect + 20), 60);
  // The defaults come back as stock objects: black pen, white brush.
  EXPECT_EQ(U32(emf, records[6].offset + 8), 0x80000007u);
  EXPECT_EQ(U32(emf, records[7].offset + 8), 0x80000000u);
  // The deletes name the same handles 1 and 2.
  EXPECT_EQ(U32(emf, records[8].offset + 8), 1u);
  EXPECT_EQ(U32(emf, records[9].offset + 8), 2u);
  EXPECT_EQ(U32(emf, records[10].offset + 8), 3u);  // colour on colour

  const size_t s = records[11].offset;
  // The record has an 80-byte fixed part, the 40-byte bitmap header, and 30 rows of 120 bytes
  // each, which is 3 bytes per pixel for a 40-pixel row.
  EXPECT_EQ(records[11].size, 80u + 40u + 120u * 30u);
  EXPECT_EQ(I32(emf, s + 8), 0);  // bounds
  // The bounds are inclusive, so the 80 × 60 destination ends at 79 and 59.
  EXPECT_EQ(I32(emf, s + 16), 79);
  EXPECT_EQ(I32(emf, s + 20), 59);
  EXPECT_EQ(I32(emf, s + 24), 0);  // destination origin
  EXPECT_EQ(I32(emf, s + 28), 0);
  EXPECT_EQ(I32(emf, s + 32), 0);  // source rectangle
  EXPECT_EQ(I32(emf, s + 36), 0);
  EXPECT_EQ(I32(emf, s + 40), 40);
  EXPECT_EQ(I32(emf, s + 44), 30);
  // These fields give the offsets and sizes inside the record: the header at 80 with 40 bytes, and
  // the bits at 120 with 120 × 30 bytes.
  EXPECT_EQ(U32(emf, s + 48), 80u);
  EXPECT_EQ(U32(emf, s + 52), 40u);
  EXPECT_EQ(U32(emf, s + 56), 120u);
  EXPECT_EQ(U32(emf, s + 60), 120u * 30u);
  EXPECT_EQ(U32(emf, s + 64), 0u);           // RGB colours
  EXPECT_EQ(U32(emf, s + 68), 0x00CC0020u);  // source copy
  // The destination size comes last, after the colour usage and the operation.
  EXPECT_EQ(I32(emf, s + 72), 80);
  EXPECT_EQ(I32(emf, s + 76), 60);
  EXPECT_EQ(emf.substr(s + 80, dib.size()), std::string(dib.begin(), dib.end()));

  const size_t eof = records[12].offset;
  EXPECT_EQ(records[12].size, 20u);
  EXPECT_EQ(U32(emf, eof + 8), 0u);
  // The end record repeats its own size in its last field.
  EXPECT_EQ(U32(emf, eof + 16), 20u);
}

TEST(WindowsMetafile, HeaderAndRecords) {
  testsupport::TempDir dir;
  const std::vector<uint8_t> dib = ThreeAreaDib(40, 30);
  const std::string wmf = RecordWmf(dir / "page.wmf", 80, 60, &dib, 40, 30);
  bool complete = false;
  const std::vector<Record> records = WmfRecords(wmf, &complete);
  ASSERT_TRUE(complete);
  // No placeable header: the file starts with the standard one.
  EXPECT_EQ(U16(wmf, 0), 1u);
  EXPECT_EQ(U16(wmf, 2), 9u);
  EXPECT_EQ(U16(wmf, 4), 0x300u);
  // The file size is kept in 16-bit words, split over the two 16-bit fields at offsets 6 and 8.
  // Doubling the combined value gives bytes.
  EXPECT_EQ(2ull * (U16(wmf, 6) | (U16(wmf, 8) << 16)), wmf.size());
  // Pen and brush, and the default pen and brush selected back.
  EXPECT_EQ(U16(wmf, 10), 4u);
  // The header also stores the largest record's size in words.
  size_t largest = 0;
  for (const Record& r : records) largest = std::max(largest, r.size);
  EXPECT_EQ(2ull * (U16(wmf, 12) | (U16(wmf, 14) << 16)), largest);
  EXPECT_EQ(U16(wmf, 16), 0u);

  // Selecting the previous pen and brush back writes a new black pen and a new white brush and
  // selects them in slots 2 and 3. The two deletes then free only slots 0 and 1.
  ASSERT_EQ(Types(records),
            (std::vector<uint32_t>{0x2FA, 0x2FC, 0x12D, 0x12D, 0x41B, 0x2FA, 0x12D, 0x2FC, 0x12D,
                                   0x1F0, 0x1F0, 0x107, 0xF43, 0x000}));
  const size_t pen = records[0].offset;
  EXPECT_EQ(U16(wmf, pen + 6), 0u);
  EXPECT_EQ(I16(wmf, pen + 8), 1);
  EXPECT_EQ(U32(wmf, pen + 12), 0xFFFFFFu);
  const size_t brush = records[1].offset;
  EXPECT_EQ(U16(wmf, brush + 6), 0u);
  EXPECT_EQ(U32(wmf, brush + 8), 0xFFFFFFu);
  EXPECT_EQ(U16(wmf, records[2].offset + 6), 0u);
  EXPECT_EQ(U16(wmf, records[3].offset + 6), 1u);
  const size_t rect = records[4].offset;  // bottom, right, top, left
  EXPECT_EQ(I16(wmf, rect + 6), 60);
  EXPECT_EQ(I16(wmf, rect + 8), 80);
  EXPECT_EQ(I16(wmf, rect + 10), 0);
  EXPECT_EQ(I16(wmf, rect + 12), 0);
  EXPECT_EQ(U32(wmf, records[5].offset + 10), 0u);  // default pen: black
  EXPECT_EQ(U16(wmf, records[6].offset + 6), 2u);
  EXPECT_EQ(U32(wmf, records[7].offset + 8), 0xFFFFFFu);  // default brush: white
  EXPECT_EQ(U16(wmf, records[8].offset + 6), 3u);
  EXPECT_EQ(U16(wmf, records[9].offset + 6), 0u);
  EXPECT_EQ(U16(wmf, records[10].offset + 6), 1u);
  // The deletes name slots 0 and 1, and the stretch mode record carries 3, the same
  // colour-on-colour value as in the enhanced file.
  EXPECT_EQ(U16(wmf, records[11].offset + 6), 3u);

  const size_t s = records[12].offset;
  // The record has a 28-byte fixed part, then the 40-byte bitmap header, then 30 rows of 120
  // bytes.
  EXPECT_EQ(records[12].size, 28u + 40u + 120u * 30u);
  // The operation is a 32-bit value right after the function number, followed by a 16-bit field
  // that must be 0.
  EXPECT_EQ(U32(wmf, s + 6), 0x00CC0020u);
  EXPECT_EQ(U16(wmf, s + 10), 0u);
  const std::vector<int> params{30, 40, 0, 0,
                                60, 80, 0, 0};  // source h, w, y, x; destination h, w, y, x
  for (size_t i = 0; i < params.size(); ++i) EXPECT_EQ(I16(wmf, s + 12 + 2 * i), params[i]) << i;
  EXPECT_EQ(wmf.substr(s + 28, dib.size()), std::string(dib.begin(), dib.end()));
  EXPECT_EQ(records[13].size, 6u);
}

TEST(WindowsMetafile, CoordinatesBeyondSixteenBitsAreKeptAtTheLimit) {
  testsupport::TempDir dir;
  const std::vector<uint8_t> dib = MakeDib(40000, 1, 3780, [](int, int) { return kRed; });
  // A 40000 × 1 bitmap is stretched onto a 40000 × 70000 page, so every size above 32767 has to be
  // stored as 32767.
  const std::string wmf = RecordWmf(dir / "wide.wmf", 40000, 70000, &dib, 40000, 1);
  bool complete = false;
  const std::vector<Record> records = WmfRecords(wmf, &complete);
  ASSERT_TRUE(complete);
  const size_t rect = records[4].offset;
  EXPECT_EQ(I16(wmf, rect + 6), 32767);
  EXPECT_EQ(I16(wmf, rect + 8), 32767);
  const size_t s = records[12].offset;
  // The source height of 1 fits and is kept. The source width of 40000, the destination height of
  // 70000 and the destination width of 40000 are all stored as 32767.
  EXPECT_EQ(I16(wmf, s + 12), 1);
  EXPECT_EQ(I16(wmf, s + 14), 32767);
  EXPECT_EQ(I16(wmf, s + 20), 32767);
  EXPECT_EQ(I16(wmf, s + 22), 32767);
  // The whole bitmap is still stored, and the record size counts it.
  EXPECT_EQ(records[12].size, 28u + 40u + 120000u);

  // The enhanced metafile's 32-bit coordinates need no limit.
  const std::string emf = RecordEmf(dir / "wide.emf", 40000, 70000, &dib, 40000, 1);
  const std::vector<Record> emfRecords = EmfRecords(emf, &complete);
  ASSERT_TRUE(complete);
  // The rectangle's right and bottom and the stretched bitmap's destination width keep their full
  // values.
  EXPECT_EQ(I32(emf, emfRecords[5].offset + 16), 40000);
  EXPECT_EQ(I32(emf, emfRecords[5].offset + 20), 70000);
  EXPECT_EQ(I32(emf, emfRecords[11].offset + 72), 40000);
}

// Header totals stay true whatever was drawn.
TEST(Metafiles, HeaderTotalsMatchTheRecords) {
  testsupport::TempDir dir;
  const std::vector<uint8_t> dib = ThreeAreaDib(7, 5);
  // Each case holds the expected inclusive bounds, the enhanced file's handle count and the
  // Windows file's object count for one drawing.
  struct Case {
    const char* name;
    std::function<void(MetafileRecorder&)> draw;
    int32_t boundsRight, boundsBottom;
    uint16_t emfHandles, wmfObjects;
  };
  // Drawing nothing leaves the bounds at -1 and only the reserved handle. The bitmap at (2, 3)
  // with size 7 × 5 gives bounds 2 + 7 − 1 = 8 and 3 + 5 − 1 = 7, and it creates no objects.
  const std::vector<Case> cases = {
      {"nothing", [](MetafileRecorder&) {}, -1, -1, 1, 0},
      {"rectangle", [](MetafileRecorder& r) { DrawPage(r, 9, 6, nullptr, 0, 0); }, 8, 5, 3, 4},
      {"page", [&](MetafileRecorder& r) { DrawPage(r, 7, 5, &dib, 7, 5); }, 6, 4, 3, 4},
      {"bitmap away from the origin",
       [&](MetafileRecorder& r) {
         r.SetStretchBltMode(kStretchModeColorOnColor);
         r.StretchDIBits(2, 3, 7, 5, 0, 0, 7, 5, dib.data() + 40, dib.data(), kDibRgbColors,
                         kRopSourceCopy);
       },
       8, 7, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The screen context and the recorder go out of scope before the file is read back.
      ScreenContext screen;
      auto emfRecorder =
          MetafileRecorder::BeginEnhanced(dir / "t.emf", screen, {0, 0, 10, 10}, kDescription);
      c.draw(*emfRecorder);
      ASSERT_TRUE(emfRecorder->Close());
    }
    const std::string emf = testsupport::ReadFile(dir / "t.emf");
    bool complete = false;
    const std::vector<Record> records = EmfRecords(emf, &complete);
    ASSERT_TRUE(complete);
    EXPECT_EQ(U32(emf, 48), emf.size());
    EXPECT_EQ(U32(emf, 52), records.size());
    EXPECT_EQ(U16(emf, 56), c.emfHandles);
    EXPECT_EQ(I32(emf, 16), c.boundsRight);
    EXPECT_EQ(I32(emf, 20), c.boundsBottom);

    {
      auto wmfRecorder = MetafileRecorder::BeginWindows(dir / "t.wmf");
      c.draw(*wmfRecorder);
      ASSERT_TRUE(wmfRecorder->Close());
    }
    const std::string wmf = testsupport::ReadFile(dir / "t.wmf");
    const std::vector<Record> wmfRecords = WmfRecords(wmf, &complete);
    ASSERT_TRUE(complete);
    // The same totals are checked for the Windows file, in 16-bit words.
    EXPECT_EQ(2ull * (U16(wmf, 6) | (U16(wmf, 8) << 16)), wmf.size());
    EXPECT_EQ(U16(wmf, 10), c.wmfObjects);
    size_t largest = 0;
    for (const Record& r : wmfRecords) largest = std::max(largest, r.size);
    EXPECT_EQ(2ull * (U16(wmf, 12) | (U16(wmf, 14) << 16)), largest);
  }
}

TEST(Metafiles, AFileThatCannotBeCreatedRecordsNothing) {
  testsupport::TempDir dir;
  // The missing folder is never created, so neither file can be opened.
  const std::string emfPath = dir / "missing/page.emf";
  const std::string wmfPath = dir / "missing/page.wmf";
  ScreenContext screen;
  const std::vector<std::unique_ptr<MetafileRecorder>> recorders = [&] {
    std::vector<std::unique_ptr<MetafileRecorder>> made;
    made.push_back(MetafileRecorder::BeginEnhanced(emfPath, screen, {0, 0, 1, 1}, kDescription));
    made.push_back(MetafileRecorder::BeginWindows(wmfPath));
    return made;
  }();
  const std::vector<uint8_t> dib = ThreeAreaDib(4, 4);
  for (const auto& recorder : recorders) {
    // A recorder whose file could not be opened is still returned. Every call on it then reports
    // failure with kNoObject, false or 0, and Close fails too.
    EXPECT_FALSE(recorder->IsRecording());
    EXPECT_EQ(recorder->CreatePen(kPenStyleSolid, 1, 0), kNoObject);
    EXPECT_EQ(recorder->CreateSolidBrush(0), kNoObject);
    EXPECT_EQ(recorder->SelectObject(kDefaultPen), kNoObject);
    EXPECT_FALSE(recorder->Rectangle(0, 0, 4, 4));
    EXPECT_EQ(recorder->StretchDIBits(0, 0, 4, 4, 0, 0, 4, 4, dib.data() + 40, dib.data(), 0,
                                      kRopSourceCopy),
              0);
    EXPECT_FALSE(recorder->Close());
  }
  // Nothing is left on disk.
  EXPECT_FALSE(testsupport::FileExists(emfPath));
  EXPECT_FALSE(testsupport::FileExists(wmfPath));
}

TEST(Metafiles, DeletedObjectsFreeTheirSlots) {
  testsupport::TempDir dir;
  auto recorder = MetafileRecorder::BeginWindows(dir / "t.wmf");
  const MetafileObject first = recorder->CreatePen(kPenStyleSolid, 1, 0);
  // A second delete of the same handle fails, and so does selecting that handle.
  EXPECT_TRUE(recorder->DeleteObject(first));
  EXPECT_FALSE(recorder->DeleteObject(first));
  EXPECT_EQ(recorder->SelectObject(first), kNoObject);
  const MetafileObject second = recorder->CreateSolidBrush(0);
  ASSERT_TRUE(recorder->Close());
  const std::string wmf = testsupport::ReadFile(dir / "t.wmf");
  bool complete = false;
  const std::vector<Record> records = WmfRecords(wmf, &complete);
  ASSERT_TRUE(complete);
  // The brush gets a handle of its own even though it reuses the pen's slot.
  EXPECT_NE(second, first);
  // Both objects lived in slot 0, one after the other.
  EXPECT_EQ(U16(wmf, 10), 1u);
  // The file holds only the pen, its delete, the brush and the end record, because the failed
  // delete and select write nothing.
  EXPECT_EQ(Types(records), (std::vector<uint32_t>{0x2FA, 0x1F0, 0x2FC, 0x000}));
  EXPECT_EQ(U16(wmf, records[1].offset + 6), 0u);
}

// Rendered by independent readers: the white page with the bitmap stretched
// over it, at 1:1 and at twice its size.
TEST(Metafiles, IndependentReadersDrawThePicture) {
  struct Case {
    int pageWidth, pageHeight;
  };
  const int srcWidth = 40;
  const int srcHeight = 32;
  const std::vector<uint8_t> dib = ThreeAreaDib(srcWidth, srcHeight);
  for (const Case c : {Case{40, 32}, Case{80, 64}}) {
    SCOPED_TRACE(c.pageWidth);
    testsupport::TempDir dir;
    // Scale is page pixels per source pixel, 1 or 2. expected maps a page point back to the source
    // by truncating division, so page x 79 at scale 2 reads source x 39.
    const double scale = static_cast<double>(c.pageWidth) / srcWidth;
    auto expected = [&](int x, int y) {
      return ThreeAreas(static_cast<int>(x / scale), static_cast<int>(y / scale), srcWidth,
                        srcHeight);
    };
    // Points well inside each area.
    const std::vector<std::pair<int, int>> probes = {{1, 1},
                                                     {c.pageWidth / 8, c.pageHeight - 2},
                                                     {c.pageWidth - 3, 2},
                                                     {c.pageWidth / 2, c.pageHeight / 4},
                                                     {c.pageWidth - 3, c.pageHeight - 3},
                                                     {c.pageWidth * 3 / 4, c.pageHeight * 3 / 4}};

    RecordWmf(dir / "p.wmf", c.pageWidth, c.pageHeight, &dib, srcWidth, srcHeight);
    // The Windows file is rendered to a PNG. Its size may differ by one pixel, and colours are
    // compared within NearColour's tolerance.
    const Picture wmf = RenderWmf(dir / "p.wmf", dir / "p.png");
    ASSERT_GT(wmf.width, 0);
    EXPECT_NEAR(wmf.width, c.pageWidth, 1);
    EXPECT_NEAR(wmf.height, c.pageHeight, 1);
    for (auto [x, y] : probes)
      EXPECT_TRUE(NearColour(wmf.At(x, y), expected(x, y))) << x << "," << y;

    RecordEmf(dir / "p.emf", c.pageWidth, c.pageHeight, &dib, srcWidth, srcHeight);
    // The enhanced file is rendered to SVG. The white rectangle and the image must cover the page
    // exactly, while the embedded picture keeps the 40 × 32 source size, so probes are mapped back
    // to source coordinates and compared exactly.
    const std::string svg = RenderEmf(dir / "p.emf", dir / "p.svg");
    ASSERT_FALSE(svg.empty());
    EXPECT_NEAR(std::stod(SvgAttribute(svg, "svg", "width")), c.pageWidth, 1);
    EXPECT_NEAR(std::stod(SvgAttribute(svg, "svg", "height")), c.pageHeight, 1);
    EXPECT_EQ(SvgAttribute(svg, "rect", "fill"), "#FFFFFF");
    EXPECT_EQ(std::stod(SvgAttribute(svg, "rect", "width")), c.pageWidth);
    EXPECT_EQ(std::stod(SvgAttribute(svg, "rect", "height")), c.pageHeight);
    EXPECT_EQ(std::stod(SvgAttribute(svg, "image", "width")), c.pageWidth);
    EXPECT_EQ(std::stod(SvgAttribute(svg, "image", "height")), c.pageHeight);
    const Picture embedded = EmbeddedPicture(svg);
    ASSERT_EQ(embedded.width, srcWidth);
    ASSERT_EQ(embedded.height, srcHeight);
    for (auto [x, y] : probes) {
      const int sx = static_cast<int>(x / scale);
      const int sy = static_cast<int>(y / scale);
      EXPECT_EQ(embedded.At(sx, sy), ThreeAreas(sx, sy, srcWidth, srcHeight)) << sx << "," << sy;
    }
  }
}

}  // namespace
