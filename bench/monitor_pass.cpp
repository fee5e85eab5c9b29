// Times one folder-monitor pass over a folder of 20 XPS documents through the
// engine, next to the front end and the library called on their own for the
// same documents, and next to reference tools, in the same run:
//
//   PNG at 150 dpi           next to  mutool draw -r 150
//   G4 multi-page TIFF, 300  next to  GhostPDL's gxps to PDF, then
//                                      gs -sDEVICE=tiffg4 -r300
//
// The direct run splits its time into the front end (XPS to PDF) and the
// library's work (drawing, taking the page in, reducing and encoding it).
// Beside them stands one renderer drawing the same pages alone in one
// thread: the library draws on two threads while it writes, so that time is
// not a part of the library's but what its drawing would take without them.
//
//   bench_monitor_pass [--runs N] [--copies N] [file.xps]
//
// The folder holds 19 copies of a one-page vector document (GhostPDL's
// tiger.xps, or the file given) and one 36-page text document made here.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "engine/frontend/front_end.h"
#include "engine/monitor_run.h"
#include "engine/render_library_binding.h"
#include "engine/temporary_pdf.h"
#include "platform/heap_tuning.h"
#include "platform/paths.h"
#include "rastello/render/page_renderer.h"
#include "tests/support/xps_maker.h"

namespace {

namespace fs = std::filesystem;

// The reference tools' warnings (mutool's about the fonts it is given) go
// to nowhere while this lives; their failures are counted.
class QuietTools {
 public:
  QuietTools() : saved_(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    close(null);
  }
  ~QuietTools() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  void Run(const std::vector<std::string>& args) {
    if (!bench::RunTool(args)) ++failures;
  }
  static inline int failures = 0;

 private:
  int saved_;
};

// A page that shows nothing: the engine's runs report to it.
class QuietPage : public engine::MonitorRunView {
 public:
  void ShowMessage(const std::string&, const std::string&, engine::MessageIcon) override {}
  void ShowProblem(const std::string&) override {}
  void RequestMainWindowClose() override {}
  void SetConvertingState(int) override {}
  bool AskSavePath(const std::string&, const std::string&, std::string*) override { return false; }
  void SetStatusLine(const std::string&) override {}
  void FinishMonitorControls(bool) override {}
};

struct Job {
  const char* label;
  engine::JobSettings settings;
};

engine::JobSettings PngJob() {
  engine::JobSettings job;
  job.type = engine::kImagePng;
  job.colorText = "High Color (24bits)";
  job.xdpi = job.ydpi = 150;
  return job;
}

engine::JobSettings G4Job() {
  engine::JobSettings job;
  job.type = engine::kImageTiff;
  job.colorText = "2 black/white (1bits)";
  job.compression = 5;  // the "CCITT G4" radio
  job.multiPage = 1;
  job.xdpi = job.ydpi = 300;
  return job;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string TextDocument(int pages) {
  const std::string font = ReadAll("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
  std::vector<testsupport::XpsPage> list;
  for (int p = 0; p < pages; ++p) {
    std::string body;
    for (int line = 0; line < 45; ++line) {
      body += testsupport::XpsGlyphs("/Resources/sans.otf",
                                     "Page " + std::to_string(p + 1) + ", line " +
                                         std::to_string(line) +
                                         ": the quick brown fox jumps over the lazy dog 0123456789",
                                     72, 96 + line * 20, 14);
    }
    list.push_back({816, 1056, body});
  }
  return testsupport::MakeXps(list, {{"Resources/sans.otf", font}});
}

void EmptyFolder(const std::string& folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  fs::create_directories(folder, ignored);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

std::vector<std::string> Documents(const std::string& folder) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::directory_iterator(folder)) paths.push_back(entry.path().string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

// What the front end and the library cost on their own: the same calls as
// the engine makes, without its scan, names, log and page.
struct DirectTimes {
  double frontEnd = 0;
  double library = 0;
  double rendering = 0;
  int pages = 0;
};

DirectTimes RunDirect(const std::vector<std::string>& documents, const engine::JobSettings& job,
                      const engine::RenderLibraryBinding& binding, const std::string& work) {
  DirectTimes times;
  const std::string out = work + "out-direct/";
  EmptyFolder(out);
  const std::string pdf = work + "direct.pdf";
  int index = 0;
  for (const std::string& document : documents) {
    std::vector<std::string> args = {"xps",     "-dNOPAUSE",         "-dBATCH",
                                     "-dSAFER", "-sDEVICE=pdfwrite", "-sOutputFile=" + pdf,
                                     document};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    times.frontEnd += bench::MillisecondsOf([&] { RunFrontEnd(7, argv.data(), nullptr, nullptr); });

    int pages = 0;
    times.library += bench::MillisecondsOf([&] {
      const DocumentHandle handle = binding.open(pdf.c_str(), nullptr, nullptr);
      if (handle <= 0) return;
      engine::SendJobOptions(binding, handle, job);
      binding.option(handle, OptionOutputFolder, out.c_str(), 0, 0);
      pages = binding.count(handle);
      const std::string name = "d" + std::to_string(index++);
      if (job.multiPage == 1) {
        binding.option(handle, OptionMultiPage, nullptr, 1, 0);
        binding.option(handle, OptionBaseName, name.c_str(), 0, 0);
      }
      for (int page = 1; page <= pages; ++page) {
        const std::string pageName = name + "p" + std::to_string(page);
        binding.page(handle, page, job.multiPage == 1 ? nullptr : pageName.c_str());
      }
      binding.close(handle);
    });
    times.pages += pages;

    // The renderer alone on the same PDF, at the same resolution.
    rastello::PageRenderer renderer;
    if (renderer.Open(pdf.c_str(), nullptr, nullptr) == rastello::OpenResult::Opened) {
      renderer.SetParam({100, job.xdpi, job.ydpi});
      times.rendering += bench::MillisecondsOf([&] {
        for (int page = 1; page <= renderer.GetPageCount(); ++page) renderer.RenderPage(page);
      });
    }
  }
  return times;
}

double RunEngine(const std::string& input, const std::string& work, const engine::JobSettings& job,
                 QuietPage& page) {
  const std::string out = work + "out-engine/";
  EmptyFolder(out);
  engine::MonitorRun run(page);
  run.SetSettingsPath(work + "Settings.ini");
  if (!run.LoadRenderLibrary()) return -1;
  run.job = job;
  run.inputFolder = input;
  run.outputFolder = out;
  run.existsPolicy = 1;
  const double ms = bench::MillisecondsOf([&] { run.MonitorPass(); });
  return ms;
}

double RunMutool(const std::vector<std::string>& documents, const std::string& work) {
  const std::string out = work + "out-mutool/";
  EmptyFolder(out);
  int index = 0;
  QuietTools tools;
  return bench::MillisecondsOf([&] {
    for (const std::string& document : documents) {
      tools.Run({"mutool", "draw", "-q", "-r", "150", "-o",
                 out + "m" + std::to_string(index++) + "-%d.png", document});
    }
  });
}

struct GhostTimes {
  double gxps = 0;
  double gs = 0;
};

GhostTimes RunGhostscript(const std::vector<std::string>& documents, const std::string& work,
                          const std::string& gxps) {
  const std::string out = work + "out-gs/";
  EmptyFolder(out);
  GhostTimes times;
  int index = 0;
  QuietTools tools;
  for (const std::string& document : documents) {
    const std::string pdf = work + "gxps.pdf";
    times.gxps += bench::MillisecondsOf([&] {
      tools.Run({gxps, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                 "-sOutputFile=" + pdf, document});
    });
    times.gs += bench::MillisecondsOf([&] {
      tools.Run({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffg4", "-r300",
                 "-sOutputFile=" + out + "g" + std::to_string(index++) + ".tif", pdf});
    });
  }
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  // As the program sets it up.
  platform::KeepLargeBlocksOnTheHeap();
  int runs = 3;
  int copies = 19;
  std::string vector = GHOSTPDL_SOURCE_DIR "/xps/tools/tiger.xps";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--copies" && i + 1 < argc) {
      copies = std::max(0, std::atoi(argv[++i]));
    } else {
      vector = arg;
    }
  }
  const std::string work = bench::MakeWorkFolder("bench-monitor");
  if (work.empty()) return 1;
  const std::string input = work + "in/";
  fs::create_directories(input);
  for (int i = 0; i < copies; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "vector%02d.xps", i + 1);
    fs::copy_file(vector, input + name);
  }
  std::ofstream(input + "text36.xps", std::ios::binary) << TextDocument(36);
  const std::vector<std::string> documents = Documents(input);
  const std::string gxps = platform::ExecutableFolder() + "gxps";

  engine::RenderLibraryBinding binding;
  if (!engine::BindRenderLibrary(binding, engine::DefaultRenderLibraryPath())) {
    std::fprintf(stderr, "cannot bind %s\n", engine::DefaultRenderLibraryPath().c_str());
    return 1;
  }
  QuietPage page;
  std::printf("%zu documents (%d x %s, one 36-page text document), median of %d runs, ms\n",
              documents.size(), copies, fs::path(vector).filename().c_str(), runs);
  const Job jobs[] = {{"PNG 150 dpi", PngJob()}, {"G4 TIFF 300 dpi", G4Job()}};
  for (const Job& job : jobs) {
    std::vector<double> engineMs, directMs, frontMs, libraryMs, renderMs, referenceMs, gxpsMs, gsMs;
    int pages = 0;
    for (int r = 0; r < runs; ++r) {
      // Alternated, so that all see the same machine load.
      engineMs.push_back(RunEngine(input, work, job.settings, page));
      const DirectTimes direct = RunDirect(documents, job.settings, binding, work);
      directMs.push_back(direct.frontEnd + direct.library);
      frontMs.push_back(direct.frontEnd);
      libraryMs.push_back(direct.library);
      renderMs.push_back(direct.rendering);
      pages = direct.pages;
      if (job.settings.type == engine::kImagePng) {
        referenceMs.push_back(RunMutool(documents, work));
      } else {
        const GhostTimes ghost = RunGhostscript(documents, work, gxps);
        gxpsMs.push_back(ghost.gxps);
        gsMs.push_back(ghost.gs);
        referenceMs.push_back(ghost.gxps + ghost.gs);
      }
    }
    const double engineTime = Median(engineMs);
    const double directTime = Median(directMs);
    const double front = Median(frontMs);
    const double library = Median(libraryMs);
    const double render = Median(renderMs);
    const double reference = Median(referenceMs);
    std::printf("\n%s, %d pages\n", job.label, pages);
    std::printf("  engine, one monitor pass          %9.0f  (%.2f ms/page)\n", engineTime,
                engineTime / pages);
    std::printf("  front end + library on their own  %9.0f  engine / direct = %.3f\n", directTime,
                engineTime / directTime);
    std::printf("    front end (XPS to PDF)          %9.0f  %4.0f%%\n", front,
                100 * front / directTime);
    std::printf("    library (drawing to writing)    %9.0f  %4.0f%%\n", library,
                100 * library / directTime);
    std::printf("  one renderer alone, one thread    %9.0f  (drawing only)\n", render);
    if (job.settings.type == engine::kImagePng) {
      std::printf("  mutool draw -r 150 (processes)    %9.0f  engine / mutool = %.2f\n", reference,
                  engineTime / reference);
    } else {
      std::printf("  gxps + gs tiffg4 -r300            %9.0f  engine / reference = %.2f\n",
                  reference, engineTime / reference);
      std::printf("    gxps (XPS to PDF)               %9.0f\n", Median(gxpsMs));
      std::printf("    gs -sDEVICE=tiffg4 -r300        %9.0f\n", Median(gsMs));
    }
  }
  if (QuietTools::failures > 0)
    std::printf("\n%d reference tool runs failed\n", QuietTools::failures);
  engine::ReleaseRenderLibrary(binding);
  engine::RemoveTemporaryPdf();
  std::error_code ignored;
  fs::remove_all(work, ignored);
  return 0;
}
