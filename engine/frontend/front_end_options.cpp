#include "engine/frontend/front_end_options.h"

#include <climits>
#include <cstring>

#include "engine/frontend/document_info_overrides.h"

namespace {

bool IsOption(const char* argument) { return argument[0] == '-' && argument[1] != '\0'; }

// atoi's reading of a decimal number, without its undefined behaviour on
// overflow: the result saturates at the int range.
int ReadInteger(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

void ApplyDocumentInfoOption(const char* argument) {
  const char* equals = std::strchr(argument, '=');
  if (equals == nullptr) return;  // no value to read
  const char* key = argument + 2;
  const char* value = equals + 1;

  struct TextKey {
    const char* word;
    char* field;
  };
  const TextKey textKeys[] = {
      {"Title", gDocumentInfoOverrides.Title},     {"Author", gDocumentInfoOverrides.Author},
      {"Subject", gDocumentInfoOverrides.Subject}, {"Keywords", gDocumentInfoOverrides.Keywords},
      {"Creator", gDocumentInfoOverrides.Creator}, {"Producer", gDocumentInfoOverrides.Producer},
  };
  for (const TextKey& textKey : textKeys) {
    if (std::strncmp(key, textKey.word, std::strlen(textKey.word)) != 0) continue;
    size_t length = std::strlen(value);
    // A longer text would have to be cut, and a cut value (say, a string
    // without its closing parenthesis) would break the PDF: keep the field.
    if (length >= kDocumentInfoTextSize) return;
    // Clear the whole field first so nothing of an earlier value is left behind.
    std::memset(textKey.field, 0, kDocumentInfoTextSize);
    std::memcpy(textKey.field, value, length);
    return;
  }
  if (std::strncmp(key, "Rotate", 6) == 0) gDocumentInfoOverrides.Rotate = ReadInteger(value);
}

int ParseFrontEndOptions(int argc, char** argv, int start, FrontEndOptions& options) {
  int index = start;
  while (index < argc && IsOption(argv[index])) {
    char* argument = argv[index++];
    if (argument[1] == 'w') {
      options.document.push_back(argument);
      continue;
    }
    options.ghostpdl.push_back(argument);
    if (std::strcmp(argument, "-f") == 0) {
      return index;  // the next argument is an input file name
    }
    if ((std::strcmp(argument, "-o") == 0 || std::strcmp(argument, "-I") == 0) && index < argc) {
      options.ghostpdl.push_back(argv[index++]);
    } else if (argument[1] == 'c') {
      while (index < argc && argv[index][0] != '-') options.ghostpdl.push_back(argv[index++]);
    }
  }
  return index;
}

const char* OutputFileOption(const std::vector<char*>& ghostpdl) {
  static const char kOutputFile[] = "-sOutputFile=";
  const char* file = nullptr;
  for (size_t i = 0; i < ghostpdl.size(); ++i) {
    const char* option = ghostpdl[i];
    if (std::strncmp(option, kOutputFile, sizeof kOutputFile - 1) == 0) {
      file = option + sizeof kOutputFile - 1;
    } else if (std::strncmp(option, "-o", 2) == 0) {
      if (option[2] != '\0') {
        file = option + 2;
      } else if (i + 1 < ghostpdl.size()) {
        file = ghostpdl[++i];
      }
    }
  }
  return file;
}
