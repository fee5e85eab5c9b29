// A small recorder of vector metafiles: enhanced metafiles (EMF) and Windows
// metafiles (WMF), written record by record as the drawing calls arrive. It
// offers the few drawing calls the metafile writers need (pens, brushes, a
// rectangle and one stretched bitmap), and a reference screen whose metrics
// enhanced metafiles are measured against.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rastello/image/output_file_guard.h"

namespace rastello {

// A display's size in millimetres and in pixels.
struct ScreenMetrics {
  int widthMm;
  int heightMm;
  int widthPixels;
  int heightPixels;
};

// The library runs without a display: enhanced metafiles are recorded against
// a fixed reference screen of exactly 96 dots per inch in both directions,
// 1920 x 1440 pixels on 508 x 381 mm.
constexpr ScreenMetrics kReferenceScreen{508, 381, 1920, 1440};

// Puts other screen metrics in place of the reference screen for as long as
// the object lives, for recordings made meanwhile (tests measure frames with
// the screens they choose).
class ScopedScreenMetrics {
 public:
  explicit ScopedScreenMetrics(const ScreenMetrics& metrics);
  ~ScopedScreenMetrics();
  ScopedScreenMetrics(const ScopedScreenMetrics&) = delete;
  ScopedScreenMetrics& operator=(const ScopedScreenMetrics&) = delete;

 private:
  ScreenMetrics previous_;
};

enum class DeviceCap { HorzSizeMm, VertSizeMm, HorzResPixels, VertResPixels };

// The screen's device context: taken for one recording and answering the
// screen's capabilities. Releasing it (the destructor) frees nothing, since
// the screen is a fixed description.
class ScreenContext {
 public:
  ScreenContext();
  int GetDeviceCaps(DeviceCap cap) const;
  const ScreenMetrics& GetMetrics() const { return metrics_; }

 private:
  ScreenMetrics metrics_;
};

// A rectangle as the records store it; a frame is inclusive, in 0.01 mm.
struct MetafileRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// Colours are stored as 0x00bbggrr.
using ColorRef = uint32_t;
constexpr ColorRef MakeColorRef(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<ColorRef>(red) | (static_cast<ColorRef>(green) << 8) |
         (static_cast<ColorRef>(blue) << 16);
}

// Values the records carry.
constexpr uint32_t kPenStyleSolid = 0;
constexpr uint32_t kBrushStyleSolid = 0;
constexpr int kStretchModeColorOnColor = 3;
constexpr uint32_t kRopSourceCopy = 0x00CC0020;
constexpr uint32_t kDibRgbColors = 0;

// Handle of a pen or a brush within one recording; 0 is no object. A new
// recording starts with a default pen (solid black, zero width) and a default
// brush (solid white) selected; SelectObject hands their handles back.
using MetafileObject = int32_t;
constexpr MetafileObject kNoObject = 0;
constexpr MetafileObject kDefaultPen = -1;
constexpr MetafileObject kDefaultBrush = -2;

class MetafileRecorder {
 public:
  enum class Kind { Enhanced, Windows };

  // Creates an enhanced metafile at `path`, measured against `reference`,
  // with `frame` (0.01 mm, inclusive) and the description stored as given
  // (its NULs included). A recorder whose file could not be created records
  // nothing: every call does nothing and reports failure.
  static std::unique_ptr<MetafileRecorder> BeginEnhanced(const std::string& path,
                                                         const ScreenContext& reference,
                                                         const MetafileRect& frame,
                                                         std::string_view description);
  // Creates a Windows metafile at `path` (standard header, no placeable one).
  static std::unique_ptr<MetafileRecorder> BeginWindows(const std::string& path);

  // Closes the file first when Close was not called.
  ~MetafileRecorder();
  MetafileRecorder(const MetafileRecorder&) = delete;
  MetafileRecorder& operator=(const MetafileRecorder&) = delete;

  bool IsRecording() const { return file_ != nullptr; }

  MetafileObject CreatePen(uint32_t style, int width, ColorRef color);
  MetafileObject CreateSolidBrush(ColorRef color);
  // Selects a pen or brush; returns the one of its kind selected before, or
  // kNoObject when nothing was selected.
  MetafileObject SelectObject(MetafileObject object);
  bool DeleteObject(MetafileObject object);
  bool Rectangle(int left, int top, int right, int bottom);
  // Returns the previous mode, 0 on failure.
  int SetStretchBltMode(int mode);
  // Stretches the source rectangle of a packed bitmap (`info`: info header
  // and colour table; `bits`: its pixel rows) onto the destination
  // rectangle. Returns the number of source rows, 0 when nothing was drawn.
  int StretchDIBits(int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                    int srcWidth, int srcHeight, const void* bits, const void* info, uint32_t usage,
                    uint32_t rop);

  // Writes the end record and completes the header; true when the whole file
  // was written.
  bool Close();
  // The errno value of the step of the system's that failed the file, or 0.
  int SystemError() const { return output_.SystemError(); }

 private:
  struct TableEntry {
    bool used = false;
  };
  enum class ObjectType { Pen, Brush };
  struct ObjectInfo {
    ObjectType type;
    uint32_t style;
    int width;
    ColorRef color;
  };

  MetafileRecorder(Kind kind, const std::string& path);
  void WriteHeader();
  void Emit(const std::vector<uint8_t>& record);
  void Emit(const std::vector<uint8_t>& record, const uint8_t* tail1, size_t size1,
            const uint8_t* tail2, size_t size2);
  int TakeSlot();
  MetafileObject RecordCreate(const ObjectInfo& info);
  // The table slot of a default object in a Windows metafile, which has no
  // stock objects: it is created on its first selection.
  int SlotOfDefault(MetafileObject object);
  void AddBounds(int32_t left, int32_t top, int32_t right, int32_t bottom);

  Kind kind_;
  OutputFileGuard output_;  // before file_, which it opens
  FILE* file_;
  bool failed_ = false;
  // Objects made by the caller: handle - 1 indexes `objects_`.
  std::vector<ObjectInfo> objects_;
  std::vector<int> slotOfObject_;  // table slot of each object, -1 once deleted
  std::vector<TableEntry> table_;
  int defaultPenSlot_ = -1;
  int defaultBrushSlot_ = -1;
  MetafileObject selectedPen_ = kDefaultPen;
  MetafileObject selectedBrush_ = kDefaultBrush;
  int stretchMode_ = 1;  // black-on-white, the default of a new context
  // Totals for the header.
  uint64_t bytes_ = 0;
  uint32_t records_ = 0;
  uint32_t largestRecordWords_ = 0;
  size_t highestSlots_ = 0;
  // Enhanced metafiles only.
  ScreenMetrics reference_{};
  MetafileRect frame_{};
  std::u16string description_;
  bool haveBounds_ = false;
  MetafileRect bounds_{0, 0, -1, -1};
};

}  // namespace rastello
