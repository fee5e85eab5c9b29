/*
 * Records enhanced (EMF) and Windows (WMF) metafiles straight into a file. Each drawing or object
 * call builds one little-endian record, and Emit appends it at the end of the file while keeping
 * running totals: bytes, record count, largest record and handle slots, plus the drawn bounds for
 * EMF. WriteHeader puts a placeholder header at the start when recording begins and rewrites it
 * with those totals from Close, after the EOF record has been appended. Caller objects are
 * numbered from 1 and mapped to handle-table slots, and slots freed by DeleteObject are reused.
 * ScreenContext copies the process-wide screen metrics, which ScopedScreenMetrics replaces for a
 * scope.
 */
#include "rastello/image/metafile_recorder.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace rastello {
namespace {

// Shared by every ScreenContext made afterwards; only ScopedScreenMetrics changes it, and it
// restores the earlier value when it goes.
ScreenMetrics currentScreen = kReferenceScreen;

// Record types of enhanced metafiles.
constexpr uint32_t kEmrHeader = 1;
constexpr uint32_t kEmrEof = 14;
constexpr uint32_t kEmrSetStretchBltMode = 21;
constexpr uint32_t kEmrSelectObject = 37;
constexpr uint32_t kEmrCreatePen = 38;
constexpr uint32_t kEmrCreateBrushIndirect = 39;
constexpr uint32_t kEmrDeleteObject = 40;
constexpr uint32_t kEmrRectangle = 43;
constexpr uint32_t kEmrStretchDIBits = 81;
constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr uint32_t kEmfVersion = 0x00010000;
// Header with both extensions (pixel format, micrometres); the description
// follows it.
constexpr uint32_t kEmfHeaderFixedBytes = 108;
// 8 bytes of type and size plus the 18 four-byte fields StretchDIBits writes; the bitmap's info
// block starts at this offset and its pixels follow straight after.
constexpr uint32_t kEmfStretchDIBitsFixedBytes = 80;
// Stock objects are selected by index with the high bit set.
constexpr uint32_t kEmfStockObject = 0x80000000;
constexpr uint32_t kStockWhiteBrush = 0;
constexpr uint32_t kStockBlackPen = 7;

// Record functions of Windows metafiles.
constexpr uint16_t kMetaEof = 0x0000;
constexpr uint16_t kMetaSetStretchBltMode = 0x0107;
constexpr uint16_t kMetaSelectObject = 0x012D;
constexpr uint16_t kMetaDeleteObject = 0x01F0;
constexpr uint16_t kMetaCreatePenIndirect = 0x02FA;
constexpr uint16_t kMetaCreateBrushIndirect = 0x02FC;
constexpr uint16_t kMetaRectangle = 0x041B;
constexpr uint16_t kMetaStretchDib = 0x0F43;
constexpr uint16_t kWmfHeaderWords = 9;
constexpr uint16_t kWmfVersion = 0x0300;
constexpr uint16_t kWmfTypeMemory = 1;
// A 32-bit size in words, then a 16-bit function, as StartMeta writes them; StretchDIBits adds 22
// bytes of parameters (a 32-bit raster operation and nine 16-bit values).
constexpr uint32_t kWmfRecordHeaderBytes = 6;

// Little-endian record builder.
class Bytes {
 public:
  explicit Bytes(std::vector<uint8_t>& out) : out_(out) {}
  void U16(uint32_t value) {
    out_.push_back(static_cast<uint8_t>(value));
    out_.push_back(static_cast<uint8_t>(value >> 8));
  }
  // The low half goes first, so 0x00010000 is stored as the bytes 00 00 01 00.
  void U32(uint32_t value) {
    U16(value & 0xFFFF);
    U16(value >> 16);
  }
  void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
  void I16(int16_t value) { U16(static_cast<uint16_t>(value)); }

 private:
  std::vector<uint8_t>& out_;
};

// Windows metafiles hold 16-bit coordinates: larger values are kept at the
// nearest one the record can hold.
int16_t ToCoord16(int value) {
  // For example 40000 is stored as 32767 and -40000 as -32768.
  return static_cast<int16_t>(std::clamp(value,
                                         static_cast<int>(std::numeric_limits<int16_t>::min()),
                                         static_cast<int>(std::numeric_limits<int16_t>::max())));
}

uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The byte sizes of a packed bitmap's info block (header, masks, colour
// table) and of its pixel data, from its info header. False when the header
// does not describe a bitmap.
bool MeasureDib(const uint8_t* info, uint64_t* infoBytes, uint64_t* bitsBytes) {
  // A header shorter than 40 bytes is refused, so the fields read below always lie inside it.
  const uint32_t headerSize = ReadU32(info);
  if (headerSize < 40) return false;
  const int64_t width = static_cast<int32_t>(ReadU32(info + 4));
  const int64_t height = static_cast<int32_t>(ReadU32(info + 8));
  const uint32_t bitCount = ReadU16(info + 14);
  const uint32_t compression = ReadU32(info + 16);
  const uint32_t sizeImage = ReadU32(info + 20);
  const uint32_t colorsUsed = ReadU32(info + 32);
  if (width <= 0 || height == 0 || bitCount == 0 || bitCount > 32) return false;
  uint64_t colors = colorsUsed;
  // A palette bitmap that states no colour count carries a full table: 256 entries of 4 bytes at 8
  // bits.
  if (bitCount <= 8 && colors == 0) colors = uint64_t{1} << bitCount;
  uint64_t masks = 0;
  // Bit-field masks follow a 40-byte header as three 4-byte values; larger headers hold them
  // inside.
  if (compression == 3 && headerSize == 40) masks = 12;
  *infoBytes = headerSize + masks + colors * 4;
  // A negative height marks rows stored top-down; the row count is its size either way.
  const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
  // Uncompressed rows are padded to 4 bytes: 24 bits by 1000 pixels gives (24000 + 31) / 32 * 4 =
  // 3000 bytes, and 600 rows take 1,800,000. Compressed pixel data is taken at the header's stated
  // size.
  if (compression == 0 || compression == 3) {
    *bitsBytes = (static_cast<uint64_t>(bitCount) * width + 31) / 32 * 4 * rows;
  } else {
    *bitsBytes = sizeImage;
  }
  return true;
}

// Starts a record: an enhanced record's type and size in bytes, or a Windows
// record's size in words and its function.
std::vector<uint8_t> StartEmr(uint32_t type, uint32_t size) {
  // The size given is the finished record's, tails and padding included; the caller appends the
  // fields that make it up.
  std::vector<uint8_t> record;
  Bytes out(record);
  out.U32(type);
  out.U32(size);
  return record;
}

// The size counts the whole record in 16-bit words: a select record is 6 header bytes plus a
// 2-byte index, 8 bytes or 4 words.
std::vector<uint8_t> StartMeta(uint16_t function, uint32_t words) {
  std::vector<uint8_t> record;
  Bytes out(record);
  out.U32(words);
  out.U16(function);
  return record;
}

}  // namespace

// The previous metrics are kept here, so nested scopes are undone in reverse order.
ScopedScreenMetrics::ScopedScreenMetrics(const ScreenMetrics& metrics) : previous_(currentScreen) {
  currentScreen = metrics;
}

ScopedScreenMetrics::~ScopedScreenMetrics() { currentScreen = previous_; }

// The metrics are copied now; a later change of the shared metrics does not reach this context.
ScreenContext::ScreenContext() : metrics_(currentScreen) {}

int ScreenContext::GetDeviceCaps(DeviceCap cap) const {
  switch (cap) {
    case DeviceCap::HorzSizeMm:
      return metrics_.widthMm;
    case DeviceCap::VertSizeMm:
      return metrics_.heightMm;
    case DeviceCap::HorzResPixels:
      return metrics_.widthPixels;
    case DeviceCap::VertResPixels:
      return metrics_.heightPixels;
  }
  // A capability outside the switch reads as 0.
  return 0;
}

MetafileRecorder::MetafileRecorder(Kind kind, const std::string& path)
    : kind_(kind), output_(path), file_(output_.Open()) {
  // Slot 0 of an enhanced metafile's handle table stands for the metafile.
  if (kind_ == Kind::Enhanced) table_.push_back(TableEntry{true});
}

std::unique_ptr<MetafileRecorder> MetafileRecorder::BeginEnhanced(const std::string& path,
                                                                  const ScreenContext& reference,
                                                                  const MetafileRect& frame,
                                                                  std::string_view description) {
  std::unique_ptr<MetafileRecorder> recorder(new MetafileRecorder(Kind::Enhanced, path));
  recorder->reference_ = reference.GetMetrics();
  recorder->frame_ = frame;
  // The description is stored in UTF-16; the text given is single-byte.
  for (char c : description) recorder->description_.push_back(static_cast<unsigned char>(c));
  recorder->WriteHeader();
  return recorder;
}

std::unique_ptr<MetafileRecorder> MetafileRecorder::BeginWindows(const std::string& path) {
  std::unique_ptr<MetafileRecorder> recorder(new MetafileRecorder(Kind::Windows, path));
  recorder->WriteHeader();
  return recorder;
}

MetafileRecorder::~MetafileRecorder() { Close(); }

// Writes the header at the start of the file: once as a placeholder when the
// recording begins, and again with the totals when it closes.
void MetafileRecorder::WriteHeader() {
  // A file that could not be opened records nothing: every method checks file_ and returns early.
  if (file_ == nullptr) return;
  std::vector<uint8_t> header;
  Bytes out(header);
  if (kind_ == Kind::Enhanced) {
    const uint32_t descriptionBytes = static_cast<uint32_t>(description_.size() * 2);
    // The fixed part plus the description rounded up to 4 bytes: 10 description bytes give 108 +
    // 12 = 120.
    const uint32_t size = kEmfHeaderFixedBytes + (descriptionBytes + 3) / 4 * 4;
    out.U32(kEmrHeader);
    out.U32(size);
    out.I32(bounds_.left);
    out.I32(bounds_.top);
    out.I32(bounds_.right);
    out.I32(bounds_.bottom);
    out.I32(frame_.left);
    out.I32(frame_.top);
    out.I32(frame_.right);
    out.I32(frame_.bottom);
    out.U32(kEmfSignature);
    out.U32(kEmfVersion);
    // On the first writing bytes_ is still 0, so the placeholder reports its own size; at Close
    // bytes_ covers the whole file.
    out.U32(static_cast<uint32_t>(std::max<uint64_t>(bytes_, size)));
    out.U32(std::max<uint32_t>(records_, 1));
    out.U16(static_cast<uint32_t>(std::max<size_t>(highestSlots_, 1)));
    out.U16(0);  // reserved
    out.U32(static_cast<uint32_t>(description_.size()));
    // The description starts right after the fixed part, or its offset is 0 when there is none.
    out.U32(description_.empty() ? 0 : kEmfHeaderFixedBytes);
    out.U32(0);  // palette entries
    out.I32(reference_.widthPixels);
    out.I32(reference_.heightPixels);
    out.I32(reference_.widthMm);
    out.I32(reference_.heightMm);
    out.U32(0);  // pixel format size
    out.U32(0);  // pixel format offset
    out.U32(0);  // not OpenGL
    out.I32(reference_.widthMm * 1000);
    out.I32(reference_.heightMm * 1000);
    for (char16_t c : description_) out.U16(c);
    // Zero padding up to the rounded size written in the record.
    header.resize(size, 0);
  } else {
    // The file's size in words, never less than the 18-byte header.
    const uint64_t words = std::max<uint64_t>(bytes_, 2 * kWmfHeaderWords) / 2;
    out.U16(kWmfTypeMemory);
    out.U16(kWmfHeaderWords);
    out.U16(kWmfVersion);
    out.U32(static_cast<uint32_t>(words));
    out.U16(static_cast<uint32_t>(highestSlots_));
    out.U32(largestRecordWords_);
    out.U16(0);  // members, unused
  }
  // Only the first writing sets the totals; the rewrite from Close leaves the totals the records
  // added.
  if (bytes_ == 0) {
    // First writing: the header counts as the first record.
    bytes_ = header.size();
    if (kind_ == Kind::Enhanced) records_ = 1;
  }
  // The header is always written at the start; Emit seeks to the end before each record, so the
  // rewrite never disturbs the appends.
  if (std::fseek(file_, 0, SEEK_SET) != 0 ||
      std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
    failed_ = true;
  }
}

void MetafileRecorder::Emit(const std::vector<uint8_t>& record) {
  Emit(record, nullptr, 0, nullptr, 0);
}

// Appends a record made of `record` and up to two tails (a bitmap's info
// block and pixels), padded to the record's unit.
void MetafileRecorder::Emit(const std::vector<uint8_t>& record, const uint8_t* tail1, size_t size1,
                            const uint8_t* tail2, size_t size2) {
  if (file_ == nullptr) return;
  const uint64_t unpadded = record.size() + size1 + size2;
  const uint64_t unit = kind_ == Kind::Enhanced ? 4 : 2;
  // Enhanced records end on 4-byte boundaries and Windows ones on 2-byte ones; 1,800,070 bytes
  // would become 1,800,072 in an EMF.
  const uint64_t padded = (unpadded + unit - 1) / unit * unit;
  static const uint8_t zeros[4] = {0, 0, 0, 0};
  bool ok = std::fseek(file_, 0, SEEK_END) == 0;
  ok = ok && std::fwrite(record.data(), 1, record.size(), file_) == record.size();
  if (size1 > 0) ok = ok && std::fwrite(tail1, 1, size1, file_) == size1;
  if (size2 > 0) ok = ok && std::fwrite(tail2, 1, size2, file_) == size2;
  if (padded > unpadded)
    ok = ok && std::fwrite(zeros, 1, padded - unpadded, file_) == padded - unpadded;
  if (!ok) failed_ = true;
  // The totals grow even when a write failed; failed_ makes Close report the failure and keep the
  // file from its name.
  bytes_ += padded;
  ++records_;
  largestRecordWords_ = std::max<uint32_t>(largestRecordWords_, static_cast<uint32_t>(padded / 2));
}

// The lowest free slot is reused first; the slot count in the header grows only when the table
// itself grows.
int MetafileRecorder::TakeSlot() {
  for (size_t i = 0; i < table_.size(); ++i) {
    if (!table_[i].used) {
      table_[i].used = true;
      return static_cast<int>(i);
    }
  }
  table_.push_back(TableEntry{true});
  highestSlots_ = std::max(highestSlots_, table_.size());
  return static_cast<int>(table_.size() - 1);
}

MetafileObject MetafileRecorder::RecordCreate(const ObjectInfo& info) {
  const int slot = TakeSlot();
  std::vector<uint8_t> record;
  if (kind_ == Kind::Enhanced) {
    if (info.type == ObjectType::Pen) {
      // 28 bytes: 8 of type and size, then slot, style, width as x and y, and colour, 4 bytes
      // each.
      record = StartEmr(kEmrCreatePen, 28);
      Bytes out(record);
      out.U32(static_cast<uint32_t>(slot));
      out.U32(info.style);
      out.I32(info.width);
      out.I32(0);
      out.U32(info.color);
    } else {
      record = StartEmr(kEmrCreateBrushIndirect, 24);
      Bytes out(record);
      out.U32(static_cast<uint32_t>(slot));
      out.U32(info.style);
      out.U32(info.color);
      out.U32(0);  // hatch
    }
  } else {
    if (info.type == ObjectType::Pen) {
      record = StartMeta(kMetaCreatePenIndirect, 8);
      Bytes out(record);
      // A Windows create record names no slot; later select and delete records use the one
      // TakeSlot chose.
      out.U16(info.style);
      out.I16(ToCoord16(info.width));
      out.I16(0);
      out.U32(info.color);
    } else {
      record = StartMeta(kMetaCreateBrushIndirect, 7);
      Bytes out(record);
      out.U16(info.style);
      out.U32(info.color);
      out.U16(0);  // hatch
    }
  }
  Emit(record);
  return slot;
}

// The number returned is the object's position from 1 in objects_ and slotOfObject_; kNoObject
// when nothing is recorded.
MetafileObject MetafileRecorder::CreatePen(uint32_t style, int width, ColorRef color) {
  if (file_ == nullptr) return kNoObject;
  const ObjectInfo info{ObjectType::Pen, style, width, color};
  objects_.push_back(info);
  slotOfObject_.push_back(RecordCreate(info));
  return static_cast<MetafileObject>(objects_.size());
}

MetafileObject MetafileRecorder::CreateSolidBrush(ColorRef color) {
  if (file_ == nullptr) return kNoObject;
  const ObjectInfo info{ObjectType::Brush, kBrushStyleSolid, 0, color};
  objects_.push_back(info);
  slotOfObject_.push_back(RecordCreate(info));
  return static_cast<MetafileObject>(objects_.size());
}

// A Windows metafile has no stock objects, so a black pen or a white brush is created on first use
// and its slot kept for later selections.
int MetafileRecorder::SlotOfDefault(MetafileObject object) {
  int& slot = object == kDefaultPen ? defaultPenSlot_ : defaultBrushSlot_;
  if (slot < 0) {
    slot = object == kDefaultPen
               ? RecordCreate(ObjectInfo{ObjectType::Pen, kPenStyleSolid, 0, MakeColorRef(0, 0, 0)})
               : RecordCreate(ObjectInfo{ObjectType::Brush, kBrushStyleSolid, 0,
                                         MakeColorRef(255, 255, 255)});
  }
  return slot;
}

MetafileObject MetafileRecorder::SelectObject(MetafileObject object) {
  if (file_ == nullptr) return kNoObject;
  bool isPen;
  uint32_t index;
  if (object == kDefaultPen || object == kDefaultBrush) {
    isPen = object == kDefaultPen;
    if (kind_ == Kind::Enhanced) {
      // Enhanced metafiles select stock objects by index with the high bit set, so no create
      // record is needed.
      index = kEmfStockObject | (isPen ? kStockBlackPen : kStockWhiteBrush);
    } else {
      index = static_cast<uint32_t>(SlotOfDefault(object));
    }
  } else {
    // A number never handed out, or one already deleted, selects nothing and writes no record.
    if (object <= 0 || static_cast<size_t>(object) > objects_.size() ||
        slotOfObject_[object - 1] < 0) {
      return kNoObject;
    }
    isPen = objects_[object - 1].type == ObjectType::Pen;
    index = static_cast<uint32_t>(slotOfObject_[object - 1]);
  }
  std::vector<uint8_t> record;
  if (kind_ == Kind::Enhanced) {
    record = StartEmr(kEmrSelectObject, 12);
    Bytes(record).U32(index);
  } else {
    record = StartMeta(kMetaSelectObject, 4);
    Bytes(record).U16(index);
  }
  Emit(record);
  MetafileObject& selected = isPen ? selectedPen_ : selectedBrush_;
  const MetafileObject previous = selected;
  // The previously selected object of the same kind is returned so that the caller can select it
  // again.
  selected = object;
  return previous;
}

bool MetafileRecorder::DeleteObject(MetafileObject object) {
  if (file_ == nullptr || object <= 0 || static_cast<size_t>(object) > objects_.size())
    return false;
  int& slot = slotOfObject_[object - 1];
  if (slot < 0) return false;
  std::vector<uint8_t> record;
  if (kind_ == Kind::Enhanced) {
    record = StartEmr(kEmrDeleteObject, 12);
    Bytes(record).U32(static_cast<uint32_t>(slot));
  } else {
    record = StartMeta(kMetaDeleteObject, 4);
    Bytes(record).U16(static_cast<uint32_t>(slot));
  }
  Emit(record);
  table_[slot].used = false;
  // The freed slot can be taken by the next object, and a second delete or a select of this number
  // fails.
  slot = -1;
  return true;
}

// Widens the drawing's bounds (device units, inclusive) by a drawn area.
void MetafileRecorder::AddBounds(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // Swapped corners are put in order first, so the bounds always hold left <= right and top <=
  // bottom.
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (!haveBounds_) {
    bounds_ = MetafileRect{left, top, right, bottom};
    haveBounds_ = true;
    return;
  }
  bounds_.left = std::min(bounds_.left, left);
  bounds_.top = std::min(bounds_.top, top);
  bounds_.right = std::max(bounds_.right, right);
  bounds_.bottom = std::max(bounds_.bottom, bottom);
}

bool MetafileRecorder::Rectangle(int left, int top, int right, int bottom) {
  if (file_ == nullptr) return false;
  std::vector<uint8_t> record;
  if (kind_ == Kind::Enhanced) {
    record = StartEmr(kEmrRectangle, 24);
    Bytes out(record);
    out.I32(left);
    out.I32(top);
    out.I32(right);
    out.I32(bottom);
    // The outline of a rectangle covers its left and top edges up to, not
    // including, its right and bottom ones.
    AddBounds(std::min(left, right), std::min(top, bottom), std::max(left, right) - 1,
              std::max(top, bottom) - 1);
  } else {
    record = StartMeta(kMetaRectangle, 7);
    Bytes out(record);
    // A Windows rectangle stores its parameters last first.
    out.I16(ToCoord16(bottom));
    out.I16(ToCoord16(right));
    out.I16(ToCoord16(top));
    out.I16(ToCoord16(left));
  }
  Emit(record);
  return true;
}

int MetafileRecorder::SetStretchBltMode(int mode) {
  if (file_ == nullptr) return 0;
  std::vector<uint8_t> record;
  if (kind_ == Kind::Enhanced) {
    record = StartEmr(kEmrSetStretchBltMode, 12);
    Bytes(record).U32(static_cast<uint32_t>(mode));
  } else {
    record = StartMeta(kMetaSetStretchBltMode, 4);
    Bytes(record).U16(static_cast<uint32_t>(mode));
  }
  Emit(record);
  const int previous = stretchMode_;
  // The mode in force before the call is returned, as with the pen and brush.
  stretchMode_ = mode;
  return previous;
}

int MetafileRecorder::StretchDIBits(int xDest, int yDest, int destWidth, int destHeight, int xSrc,
                                    int ySrc, int srcWidth, int srcHeight, const void* bits,
                                    const void* info, uint32_t usage, uint32_t rop) {
  // Returns 0 and records nothing when there is no file, no bits or header, an unreadable header,
  // or a record too large for its size field.
  if (file_ == nullptr || bits == nullptr || info == nullptr) return 0;
  const uint8_t* infoBytes = static_cast<const uint8_t*>(info);
  uint64_t infoSize = 0;
  uint64_t bitsSize = 0;
  if (!MeasureDib(infoBytes, &infoSize, &bitsSize)) return 0;
  const uint64_t fixed =
      kind_ == Kind::Enhanced ? kEmfStretchDIBitsFixedBytes : kWmfRecordHeaderBytes + 22;
  const uint64_t unit = kind_ == Kind::Enhanced ? 4 : 2;
  const uint64_t total = (fixed + infoSize + bitsSize + unit - 1) / unit * unit;
  // Sizes are 32-bit: in bytes in an enhanced metafile, in words in a
  // Windows one.
  const uint64_t limit = kind_ == Kind::Enhanced ? 0xFFFFFFFFull : 0xFFFFFFFFull * 2;
  if (total > limit) return 0;
  std::vector<uint8_t> record;
  if (kind_ == Kind::Enhanced) {
    record = StartEmr(kEmrStretchDIBits, static_cast<uint32_t>(total));
    Bytes out(record);
    // The corners are inclusive: x 0 and width 800 give right 799, while width -800 gives -799.
    const int32_t right = xDest + destWidth - (destWidth > 0 ? 1 : destWidth < 0 ? -1 : 0);
    const int32_t bottom = yDest + destHeight - (destHeight > 0 ? 1 : destHeight < 0 ? -1 : 0);
    out.I32(xDest);
    out.I32(yDest);
    out.I32(right);
    out.I32(bottom);
    out.I32(xDest);
    out.I32(yDest);
    out.I32(xSrc);
    out.I32(ySrc);
    out.I32(srcWidth);
    out.I32(srcHeight);
    out.U32(kEmfStretchDIBitsFixedBytes);
    out.U32(static_cast<uint32_t>(infoSize));
    out.U32(static_cast<uint32_t>(kEmfStretchDIBitsFixedBytes + infoSize));
    out.U32(static_cast<uint32_t>(bitsSize));
    out.U32(usage);
    out.U32(rop);
    out.I32(destWidth);
    out.I32(destHeight);
    // A destination of zero width or height draws nothing and leaves the bounds alone.
    if (destWidth != 0 && destHeight != 0) AddBounds(xDest, yDest, right, bottom);
  } else {
    // total is already a whole number of words, since it was rounded to 2 bytes.
    record = StartMeta(kMetaStretchDib, static_cast<uint32_t>(total / 2));
    Bytes out(record);
    out.U32(rop);
    out.U16(usage);
    out.I16(ToCoord16(srcHeight));
    out.I16(ToCoord16(srcWidth));
    out.I16(ToCoord16(ySrc));
    out.I16(ToCoord16(xSrc));
    out.I16(ToCoord16(destHeight));
    out.I16(ToCoord16(destWidth));
    out.I16(ToCoord16(yDest));
    out.I16(ToCoord16(xDest));
  }
  Emit(record, infoBytes, infoSize, static_cast<const uint8_t*>(bits), bitsSize);
  // The number of source rows is returned, also for a bottom-up source given with a negative
  // height.
  return srcHeight < 0 ? -srcHeight : srcHeight;
}

bool MetafileRecorder::Close() {
  if (file_ == nullptr) return false;
  std::vector<uint8_t> record;
  if (kind_ == Kind::Enhanced) {
    // 20 bytes: type, size, palette count and offset, and the size again as the last field.
    record = StartEmr(kEmrEof, 20);
    Bytes out(record);
    out.U32(0);   // palette entries
    out.U32(16);  // where they would start
    out.U32(20);  // this record's size, repeated at its end
  } else {
    record = StartMeta(kMetaEof, 3);
  }
  Emit(record);
  WriteHeader();
  // The file takes its name only when every record was written.
  if (!output_.Commit(!failed_)) failed_ = true;
  // A second Close, such as the destructor's after an explicit one, returns false and writes
  // nothing more.
  file_ = nullptr;
  return !failed_;
}

}  // namespace rastello
