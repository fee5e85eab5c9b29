// The "-w" option and the split of an argument vector into GhostPDL's
// options, our options and input files.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "engine/frontend/document_info_overrides.h"
#include "engine/frontend/front_end_options.h"

namespace {

// Reads at most kDocumentInfoTextSize bytes, so a field with no terminator still gives a bounded
// string.
std::string Field(const char* field) {
  return std::string(field, strnlen(field, kDocumentInfoTextSize));
}

// The text field a key word names, or nullptr for "Rotate".
const char* FieldFor(const std::string& key) {
  // The overrides are one global shared by every test, so each test clears them before applying an
  // option.
  const DocumentInfoOverrides& o = gDocumentInfoOverrides;
  if (key == "Title") return o.Title;
  if (key == "Author") return o.Author;
  if (key == "Subject") return o.Subject;
  if (key == "Keywords") return o.Keywords;
  if (key == "Creator") return o.Creator;
  if (key == "Producer") return o.Producer;
  return nullptr;
}

// Compares the overrides byte for byte with a static, zero-initialised copy, so Rotate as well as
// every text field must be untouched.
bool AllClear() {
  static const DocumentInfoOverrides zero{};
  return std::memcmp(&gDocumentInfoOverrides, &zero, sizeof zero) == 0;
}

struct TextCase {
  const char* argument;
  const char* key;  // the field that must change, nullptr when none may
  const char* value;
};

// GoogleTest calls this to show a parameter, so a failure names the argument instead of raw bytes.
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.argument; }

class TextOptionTest : public testing::TestWithParam<TextCase> {};

TEST_P(TextOptionTest, SetsOnlyTheNamedField) {
  const TextCase& c = GetParam();
  ClearDocumentInfoOverrides();
  ApplyDocumentInfoOption(c.argument);
  if (c.key == nullptr) {
    EXPECT_TRUE(AllClear()) << c.argument;
    return;
  }
  EXPECT_EQ(Field(FieldFor(c.key)), c.value);
  // Nothing behind the text, and no other field touched.
  const char* field = FieldFor(c.key);
  // Every byte after the value up to the field size must be zero, not only the byte straight after
  // the text.
  for (size_t i = std::strlen(c.value); i < kDocumentInfoTextSize; ++i) ASSERT_EQ(field[i], '\0');
  for (const char* other : {"Title", "Author", "Subject", "Keywords", "Creator", "Producer"}) {
    if (std::strcmp(other, c.key) != 0) {
      EXPECT_EQ(Field(FieldFor(other)), "") << other;
    }
  }
  EXPECT_EQ(gDocumentInfoOverrides.Rotate, 0);
}

// Keys are matched by prefix: "-wTitlePage" selects Title, "-wTitl" is too short to match, and
// "-wTitle" with no '=' changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, TextOptionTest,
    testing::Values(
        TextCase{"-wTitle=(A title)", "Title", "(A title)"},
        TextCase{"-wAuthor=(Someone)", "Author", "(Someone)"},
        TextCase{"-wSubject=(About)", "Subject", "(About)"},
        TextCase{"-wKeywords=(one two)", "Keywords", "(one two)"},
        TextCase{"-wCreator=(Maker)", "Creator", "(Maker)"},
        TextCase{"-wProducer=(Producer)", "Producer", "(Producer)"},
        // A key text that begins with a key word selects it.
        TextCase{"-wTitlePage=(x)", "Title", "(x)"}, TextCase{"-wKeywordsList=k", "Keywords", "k"},
        // Everything after the first '=' is the value, stored as given.
        TextCase{"-wSubject=a=b=c", "Subject", "a=b=c"},
        TextCase{"-wAuthor=Bare word", "Author", "Bare word"}, TextCase{"-wTitle=", "Title", ""},
        // Case matters; unknown keys and a missing '=' change nothing.
        TextCase{"-wtitle=(x)", nullptr, nullptr}, TextCase{"-wTITLE=(x)", nullptr, nullptr},
        TextCase{"-wTitl=(x)", nullptr, nullptr}, TextCase{"-wColor=red", nullptr, nullptr},
        TextCase{"-w=(x)", nullptr, nullptr}, TextCase{"-wTitle", nullptr, nullptr},
        TextCase{"-w", nullptr, nullptr}));

struct RotateCase {
  const char* argument;
  int rotate;
};

void PrintTo(const RotateCase& c, std::ostream* out) { *out << c.argument; }

class RotateOptionTest : public testing::TestWithParam<RotateCase> {};

TEST_P(RotateOptionTest, ReadsTheNumberLikeAtoi) {
  ClearDocumentInfoOverrides();
  // Starting from 7 means a case that expects 0 proves the field was written rather than left
  // alone.
  gDocumentInfoOverrides.Rotate = 7;  // every case must overwrite it
  ApplyDocumentInfoOption(GetParam().argument);
  EXPECT_EQ(gDocumentInfoOverrides.Rotate, GetParam().rotate) << GetParam().argument;
}

// The value after the first '=' is read like atoi: leading blanks and one sign are skipped and
// reading stops at the first non-digit, so "90deg" gives 90, "- 5" gives 0 and "1=2" gives 1.
INSTANTIATE_TEST_SUITE_P(
    Values, RotateOptionTest,
    testing::Values(RotateCase{"-wRotate=90", 90}, RotateCase{"-wRotate=-90", -90},
                    RotateCase{"-wRotate=+45", 45}, RotateCase{"-wRotate=0", 0},
                    RotateCase{"-wRotated=180", 180}, RotateCase{"-wRotate= \t270", 270},
                    RotateCase{"-wRotate=90deg", 90}, RotateCase{"-wRotate=deg", 0},
                    RotateCase{"-wRotate=", 0}, RotateCase{"-wRotate=- 5", 0},
                    RotateCase{"-wRotate=1=2", 1},
                    // Beyond the int range the value saturates.
                    RotateCase{"-wRotate=99999999999", INT_MAX},
                    RotateCase{"-wRotate=-99999999999", INT_MIN},
                    RotateCase{"-wRotate=-2147483648", INT_MIN}));

// A 199-byte value is stored; a 200-byte one is refused as a whole, and the earlier value stays.
TEST(TextOptionLimits, KeepsTheFieldWhenTheTextDoesNotFit) {
  ClearDocumentInfoOverrides();
  const std::string fits(199, 'a');
  ApplyDocumentInfoOption(("-wTitle=" + fits).c_str());
  EXPECT_EQ(Field(gDocumentInfoOverrides.Title), fits);
  ApplyDocumentInfoOption(("-wTitle=" + std::string(200, 'b')).c_str());
  EXPECT_EQ(Field(gDocumentInfoOverrides.Title), fits);
}

TEST(TextOptionLimits, AShorterSecondValueLeavesNothingOfTheFirst) {
  ClearDocumentInfoOverrides();
  ApplyDocumentInfoOption("-wCreator=(a long first value)");
  ApplyDocumentInfoOption("-wCreator=(b)");
  EXPECT_EQ(Field(gDocumentInfoOverrides.Creator), "(b)");
  // From index 3 on, the bytes of the longer first value must all be cleared.
  for (size_t i = 3; i < kDocumentInfoTextSize; ++i)
    ASSERT_EQ(gDocumentInfoOverrides.Creator[i], '\0');
}

// argv[0] is filled in by the test, so arguments[0] is at index 1 and "next" counts argv[0].
struct SplitCase {
  std::vector<std::string> arguments;  // from index 1 on
  std::vector<std::string> ghostpdl;
  std::vector<std::string> document;
  int next;  // index of the input file name, or argc
};

void PrintTo(const SplitCase& c, std::ostream* out) {
  for (const std::string& argument : c.arguments) *out << argument << ' ';
}

class SplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, SeparatesOptionsFromTheInputFile) {
  const SplitCase& c = GetParam();
  std::vector<std::string> storage{"xps"};
  storage.insert(storage.end(), c.arguments.begin(), c.arguments.end());
  std::vector<char*> argv;
  // The pointers point into storage, which has to outlive argv and the parse.
  for (std::string& s : storage) argv.push_back(s.data());
  FrontEndOptions options;
  // Parsing starts at index 1. In the first case the input "in.xps" is the seventh argv entry, so
  // next is 6; an argument after the input, such as "-wAuthor=(a)", is not collected.
  const int next = ParseFrontEndOptions(static_cast<int>(argv.size()), argv.data(), 1, options);
  EXPECT_EQ(next, c.next);
  EXPECT_EQ(std::vector<std::string>(options.ghostpdl.begin(), options.ghostpdl.end()), c.ghostpdl);
  EXPECT_EQ(std::vector<std::string>(options.document.begin(), options.document.end()), c.document);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, SplitTest,
    testing::Values(
        SplitCase{{"-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-sOutputFile=/o.pdf",
                   "in.xps"},
                  {"-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-sOutputFile=/o.pdf"},
                  {},
                  6},
        SplitCase{{"-wTitle=(t)", "-dNOPAUSE", "-wRotate=90", "in.xps", "-wAuthor=(a)"},
                  {"-dNOPAUSE"},
                  {"-wTitle=(t)", "-wRotate=90"},
                  4},
        // "-" alone is standard input, an input file.
        SplitCase{{"-q", "-", "x"}, {"-q"}, {}, 2},
        // Options that take the following argument keep it.
        SplitCase{{"-o", "out.pdf", "in.xps"}, {"-o", "out.pdf"}, {}, 3},
        SplitCase{{"-I", "fonts", "in.xps"}, {"-I", "fonts"}, {}, 3},
        SplitCase{{"-c", "a", "b", "-q", "in.xps"}, {"-c", "a", "b", "-q"}, {}, 5},
        // "-f" names the next argument as the input, even one that looks like an option.
        SplitCase{{"-f", "-odd.xps"}, {"-f"}, {}, 2},
        SplitCase{{"-dNOPAUSE"}, {"-dNOPAUSE"}, {}, 2}, SplitCase{{}, {}, {}, 1}));

// The output file, in each of GhostPDL's spellings; the last one counts.
TEST(OutputFileOption, FindsTheFileGhostPdlWrites) {
  // A null file means no spelling names an output; the last spelling given wins.
  struct Case {
    std::vector<std::string> options;
    const char* file;  // null: none named
  };
  const Case cases[] = {
      {{"-dNOPAUSE", "-sOutputFile=/t/o.pdf", "-dBATCH"}, "/t/o.pdf"},
      {{"-o", "out.pdf"}, "out.pdf"},
      {{"-oout.pdf"}, "out.pdf"},
      {{"-sOutputFile=a.pdf", "-o", "b.pdf"}, "b.pdf"},
      {{"-o", "b.pdf", "-sOutputFile=a.pdf"}, "a.pdf"},
      {{"-sDEVICE=pdfwrite", "-dNOPAUSE"}, nullptr},
      {{"-o"}, nullptr},
  };
  for (const Case& c : cases) {
    std::vector<std::string> storage = c.options;
    std::vector<char*> options;
    // The option pointers point into storage, which stays alive through the call and the checks.
    for (std::string& option : storage) options.push_back(option.data());
    const char* file = OutputFileOption(options);
    if (c.file == nullptr) {
      EXPECT_EQ(file, nullptr) << storage[0];
    } else {
      ASSERT_NE(file, nullptr) << storage[0];
      EXPECT_STREQ(file, c.file) << storage[0];
    }
  }
}

}  // namespace
