// Converts every page of a PDF through librastello.so's entry table, bound at
// run time as the program binds it, and times it next to pdftoppm on the
// same pages in the same run.
//
//   bench_convert_pages [--type bmp|emf|wmf|jpg|png|gif|tif|pcx] [--dpi N]
//                       [--runs N] [file.pdf]
//
// Without a file it converts a generated sample of text and image pages.
// Each side runs --runs times (alternating); the fastest run of each is shown.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "rastello/rastello.h"
#include "bench/support/bench_support.h"

namespace {

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// One --type choice: its name on the command line, the library's output type and pdftoppm's
// nearest format option. An empty option passes none, so pdftoppm writes PPM.
struct TypeInfo {
  const char* name;
  int type;
  const char* referenceFormat;  // pdftoppm's nearest output; "" is its raw PPM
};

const TypeInfo kTypes[] = {
    {"bmp", OutputBmp, ""},       {"emf", OutputEmf, ""},     {"wmf", OutputWmf, ""},
    {"jpg", OutputJpeg, "-jpeg"}, {"png", OutputPng, "-png"}, {"gif", OutputGif, ""},
    {"tif", OutputTiff, "-tiff"}, {"pcx", OutputPcx, ""},
};

// One run of the library; main keeps the run with the smallest totalMs.
struct Run {
  double totalMs = 0;  // open, every page, close
  double pagesMs = 0;  // the page conversions alone
  int pages = 0;
};

// Opens the PDF through the bound entries, sets the output folder, the type and both resolutions,
// converts every page the library counts, then closes it. A handle of zero or less is a failure
// and is reported before any page is converted.
bool ConvertWithLibrary(const bench::LibraryEntries& lib, const std::string& pdf,
                        const TypeInfo& type, int dpi, const std::string& out, Run& run) {
  const auto start = std::chrono::steady_clock::now();
  const int handle = lib.open(pdf.c_str(), nullptr, nullptr);
  if (handle <= 0) {
    std::fprintf(stderr, "open failed: %d\n", handle);
    return false;
  }
  lib.set(handle, OptionOutputFolder, out.c_str(), 0, 0);
  lib.set(handle, OptionOutputType, nullptr, type.type, 0);
  lib.set(handle, OptionDpiX, nullptr, dpi, 0);
  lib.set(handle, OptionDpiY, nullptr, dpi, 0);
  run.pages = lib.count(handle);
  // Sums only the convert calls, so pagesMs leaves out the open, the options and the close that
  // totalMs includes.
  std::chrono::steady_clock::duration pages{};
  for (int page = 1; page <= run.pages; ++page) {
    char name[32];
    // Page 7 becomes page00007; 32 bytes hold the name for any int.
    std::snprintf(name, sizeof name, "page%05d", page);
    const auto before = std::chrono::steady_clock::now();
    lib.convert(handle, page, name);
    pages += std::chrono::steady_clock::now() - before;
  }
  lib.close(handle);
  run.totalMs = Milliseconds(std::chrono::steady_clock::now() - start);
  run.pagesMs = Milliseconds(pages);
  return true;
}

// Times the whole pdftoppm process, start-up included, and returns whether RunTool reported
// success.
bool ConvertWithReference(const std::string& pdf, const TypeInfo& type, int dpi,
                          const std::string& out, double& totalMs) {
  const std::string resolution = std::to_string(dpi);
  const std::string prefix = out + "ref";
  // The crop box, as the library renders it.
  std::vector<std::string> args = {"pdftoppm", "-cropbox", "-r", resolution};
  // For png at 150 dpi the command is pdftoppm -cropbox -r 150 -png <pdf> <out>ref.
  if (type.referenceFormat[0] != '\0') args.push_back(type.referenceFormat);
  args.push_back(pdf);
  args.push_back(prefix);
  bool ok = false;
  totalMs = bench::MillisecondsOf([&] { ok = bench::RunTool(args); });
  return ok;
}

// Twenty pages, with text on even i and a 400 by 300 image on odd i: page 1 reads Sample page 1
// and page 2 is an image.
std::string SamplePdf(const std::string& folder) {
  std::vector<testsupport::PdfPage> pages;
  for (int i = 0; i < 20; ++i) {
    pages.push_back(i % 2 == 0 ? testsupport::TextPage("Sample page " + std::to_string(i + 1))
                               : testsupport::ImagePage(400, 300));
  }
  const std::string path = folder + "sample.pdf";
  std::ofstream(path, std::ios::binary) << testsupport::MakePdf(pages);
  return path;
}

// Deletes every entry of the folder except sample.pdf, so each side writes into an emptied output
// folder.
void Empty(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename() != "sample.pdf") std::filesystem::remove_all(entry.path());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string typeName = "png";
  int dpi = 150;
  int runs = 3;
  std::string pdf;
  // Any argument not starting with '-' is the PDF, and a later one replaces an earlier one. An
  // option without its value, or an unknown one, prints the usage and exits with 2. --runs is at
  // least 1.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--type" && i + 1 < argc) {
      typeName = argv[++i];
    } else if (arg == "--dpi" && i + 1 < argc) {
      dpi = std::atoi(argv[++i]);
    } else if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (!arg.empty() && arg[0] != '-') {
      pdf = platform::FullPath(arg);
    } else {
      std::fprintf(stderr, "usage: %s [--type T] [--dpi N] [--runs N] [file.pdf]\n", argv[0]);
      return 2;
    }
  }
  const TypeInfo* type = nullptr;
  for (const TypeInfo& candidate : kTypes) {
    if (typeName == candidate.name) type = &candidate;
  }
  if (type == nullptr) {
    std::fprintf(stderr, "unknown type %s\n", typeName.c_str());
    return 2;
  }
  bench::LibraryEntries lib;
  if (!bench::BindLibrary(platform::ExecutableFolder() + "librastello.so", lib)) return 1;

  const std::string work = bench::MakeWorkFolder("bench-pages");
  if (work.empty()) return 1;
  // The generated sample is used only when no file was named.
  const bool sample = pdf.empty();
  if (sample) pdf = SamplePdf(work);
  const std::string out = work + "out/";
  std::filesystem::create_directory(out);

  Run best;
  double bestReference = 0;
  bool ok = true;
  // Each round runs the library, then pdftoppm, and stops after the first failure. The fastest run
  // of each side is kept separately: totals of 120, 95 and 110 ms keep the second run.
  for (int i = 0; i < runs && ok; ++i) {
    Run run;
    ok = ConvertWithLibrary(lib, pdf, *type, dpi, out, run);
    Empty(out);
    double reference = 0;
    ok = ok && ConvertWithReference(pdf, *type, dpi, out, reference);
    Empty(out);
    if (i == 0 || run.totalMs < best.totalMs) best = run;
    if (i == 0 || reference < bestReference) bestReference = reference;
  }
  // The work folder, with any generated sample, is removed before the report; a failure or a page
  // count of zero exits with 1.
  std::filesystem::remove_all(work);
  if (!ok || best.pages <= 0) {
    std::fprintf(stderr, "conversion failed\n");
    return 1;
  }
  std::printf("%s, %s at %d dpi, %d pages (fastest of %d runs)\n",
              sample ? "generated sample (text and image pages)" : pdf.c_str(), type->name, dpi,
              best.pages, runs);
  // Per-page figures divide by the library's page count: 2000 ms over 20 pages prints 100.0.
  std::printf(
      "  rastello      : %8.1f ms in all, %7.1f ms per page (page conversions alone %7.1f)\n",
      best.totalMs, best.totalMs / best.pages, best.pagesMs / best.pages);
  // -ppm is shown when no format option was passed.
  std::printf("  pdftoppm %-5s: %8.1f ms in all, %7.1f ms per page (whole process)\n",
              type->referenceFormat[0] != '\0' ? type->referenceFormat : "-ppm", bestReference,
              bestReference / best.pages);
  return 0;
}
