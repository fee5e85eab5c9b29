// Times XPS to PDF conversions: our in-process front end next to GhostPDL's
// standalone XPS program built from the same source and library (gxps, built
// beside this tool), on the same files in the same run. Runs alternate
// between the two so that both see the same machine load.
//
//   bench_frontend [--runs N] [file.xps ...]
//
// Without files it times the GhostPDL sample tiger.xps and two documents it
// makes itself (20 pages of shapes and text, 100 pages of shapes).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/frontend/front_end.h"
#include "tests/support/xps_maker.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The one argument list both sides get: no pause, batch, safer, the pdfwrite device and the output
// file, with the input last and `program` as argv[0].
std::vector<std::string> FixedVector(const std::string& program, const std::string& input,
                                     const std::string& output) {
  return {program, "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-sOutputFile=" + output,
          input};
}

// An argv-style array of the strings' own buffers, ended with null as execv needs; it stays valid
// only while `strings` lives unchanged.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Times RunFrontEnd in this process with argv[0] set to xps; a non-zero result gives -1 in place
// of the time.
double InProcess(const std::string& input, const std::string& output) {
  std::vector<std::string> args = FixedVector("xps", input, output);
  std::vector<char*> argv = Pointers(args);
  const auto start = Clock::now();
  const int result = RunFrontEnd(static_cast<int>(args.size()), argv.data(), nullptr, nullptr);
  const double ms = Milliseconds(Clock::now() - start);
  return result == 0 ? ms : -1;
}

double Standalone(const std::string& program, const std::string& input, const std::string& output) {
  std::vector<std::string> args = FixedVector(program, input, output);
  std::vector<char*> argv = Pointers(args);
  // The time covers the fork, the exec, the whole child process and the wait.
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    // The child sends its standard input, output and error to /dev/null before the exec; its exit
    // code is 127 when the exec fails.
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  // A failed fork or wait, a child killed by a signal, or a non-zero exit each give -1.
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  const double ms = Milliseconds(Clock::now() - start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

int PageCount(const std::string& pdf) {
  // Reads the first integer qpdf prints as the page count; the count is 0 when the pipe cannot be
  // opened or nothing can be read, as when qpdf is absent.
  const std::string command = "qpdf --show-npages '" + pdf + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return 0;
  int pages = 0;
  if (std::fscanf(pipe, "%d", &pages) != 1) pages = 0;
  pclose(pipe);
  return pages;
}

double Median(std::vector<double> values) {
  // Sorts a copy and takes the upper middle for an even count: of 10 values, index 5, the sixth
  // smallest. An empty list gives 0.
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

std::string ExecutableFolder() {
  char path[4096];
  // readlink does not end the path with a null, so its length builds the string.
  // /opt/build/bench_frontend gives /opt/build/, and a failure gives ./.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "./";
  std::string full(path, static_cast<size_t>(length));
  return full.substr(0, full.rfind('/') + 1);
}

std::string MadeDocument(const std::string& folder, const std::string& name, int pages,
                         bool withText) {
  std::vector<testsupport::XpsPage> list;
  std::vector<testsupport::ZipEntry> parts;
  std::string font;
  // With text, the font file is read whole; if it is missing or empty, no font part is added and
  // the pages carry shapes only.
  if (withText) {
    std::ifstream in("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
                     std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    font = bytes.str();
    if (!font.empty()) parts.emplace_back("Resources/sans.otf", font);
  }
  for (int p = 0; p < pages; ++p) {
    std::string body;
    for (int i = 0; i < 40; ++i) {
      // Forty rectangles per page, 70 by 150, in eight columns and five rows: rectangle 9 stands
      // at x 130, y 240, and odd and even ones differ in colour.
      body += testsupport::XpsRectangle(40 + (i % 8) * 90, 60 + (i / 8) * 180, 70, 150,
                                        i % 2 ? "#FF3366CC" : "#80CC3300");
    }
    if (!font.empty()) {
      for (int line = 0; line < 30; ++line) {
        body += testsupport::XpsGlyphs("/Resources/sans.otf",
                                       "Line " + std::to_string(line) + " of page " +
                                           std::to_string(p + 1) +
                                           ": the quick brown fox jumps over the lazy dog",
                                       60, 100 + line * 30, 16);
      }
    }
    // 816 by 1056 units is 8.5 by 11 inches at XPS's 96 units per inch.
    list.push_back({816, 1056, body});
  }
  const std::string path = folder + name;
  std::ofstream(path, std::ios::binary) << testsupport::MakeXps(list, parts);
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 10;
  std::vector<std::string> files;
  // --runs N sets the number of runs, at least 1; any other argument is taken as a file.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      files.push_back(arg);
    }
  }

  std::string pattern = (std::filesystem::temp_directory_path() / "bench-frontend-XXXXXX").string();
  // mkdtemp replaces XXXXXX with a unique name and makes the folder; a failure exits with 1.
  const char* made = mkdtemp(pattern.data());
  if (made == nullptr) return 1;
  const std::string work = std::string(made) + "/";
  if (files.empty()) {
    files.push_back(GHOSTPDL_SOURCE_DIR "/xps/tools/tiger.xps");
    files.push_back(MadeDocument(work, "text-20.xps", 20, true));
    files.push_back(MadeDocument(work, "shapes-100.xps", 100, false));
  }
  const std::string standalone = ExecutableFolder() + "gxps";

  std::printf("%-40s %6s %14s %14s %14s %14s %7s\n", "document", "pages", "in-process ms",
              "per page", "standalone ms", "per page", "ratio");
  int status = 0;
  for (const std::string& file : files) {
    const std::string inPdf = work + "in.pdf";
    const std::string outPdf = work + "out.pdf";
    // One untimed run each, to warm the file cache.
    InProcess(file, inPdf);
    Standalone(standalone, file, outPdf);
    // The page count is read from the warm-up's in-process output.
    const int pages = PageCount(inPdf);
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int r = 0; r < runs; ++r) {
      ours.push_back(InProcess(file, inPdf));
      theirs.push_back(Standalone(standalone, file, outPdf));
    }
    // A failed run on either side skips the file's row and makes the exit status 1.
    if (std::count(ours.begin(), ours.end(), -1.0) ||
        std::count(theirs.begin(), theirs.end(), -1.0)) {
      std::fprintf(stderr, "%s: a conversion failed\n", file.c_str());
      status = 1;
      continue;
    }
    const double a = Median(ours);
    const double b = Median(theirs);
    // At least 1, so a page count of 0 divides by 1 and the per-page columns repeat the totals.
    const double perPage = std::max(pages, 1);
    // The name after the last slash, or the whole path when there is none, since npos + 1 is 0.
    std::string name = file.substr(file.rfind('/') + 1);
    // A ratio below 1 means the in-process side is faster: medians of 60 and 80 ms print 0.75.
    std::printf("%-40s %6d %14.1f %14.2f %14.1f %14.2f %7.2f\n", name.c_str(), pages, a,
                a / perPage, b, b / perPage, a / b);
  }
  std::printf("(median of %d runs each; ratio = in-process / standalone)\n", runs);
  // Only the known files are removed; rmdir then succeeds only if nothing else is left.
  std::remove((work + "in.pdf").c_str());
  std::remove((work + "out.pdf").c_str());
  std::remove((work + "text-20.xps").c_str());
  std::remove((work + "shapes-100.xps").c_str());
  rmdir(work.c_str());
  return status;
}
