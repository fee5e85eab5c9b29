// Convert on the file-list page: real batches through the front end and
// librastello.so on the worker thread, with the statuses, files and log
// they leave; Stop and the continue question; the "Ask always" dialog
// answered on the GUI thread while the worker waits; a page without a
// complete binding.
#include <QApplication>
#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QStyleOptionFrame>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>

#include "app/converter_dlg.h"
#include "app/directory.h"
#include "app/edition.h"
#include "engine/run_log.h"
#include "tests/app/maindlg_fixture.h"
#include "tests/support/image_files.h"
#include "tests/support/xps_maker.h"

namespace {

using apptest::ModalAnswer;
using apptest::PressButton;
using Statuses = std::vector<std::string>;

// Every text the status column of each row receives, in order.
class StatusRecorder {
 public:
  explicit StatusRecorder(CProgressList* list) : list_(list) {
    connection_ = QObject::connect(list->model(), &QAbstractItemModel::dataChanged,
                                   [this](const QModelIndex& first, const QModelIndex& last) {
                                     for (int row = first.row(); row <= last.row(); ++row) {
                                       if (first.column() <= 2 && last.column() >= 2) {
                                         const std::string text =
                                             list_->GetItemText(row, 2).toStdString();
                                         rows_[row].push_back(text);
                                         if (onStatus_) onStatus_(row, text);
                                       }
                                     }
                                   });
  }
  ~StatusRecorder() { QObject::disconnect(connection_); }
  Statuses Row(int row) const {
    auto found = rows_.find(row);
    return found == rows_.end() ? Statuses() : found->second;
  }
  void Clear() { rows_.clear(); }
  void OnStatus(std::function<void(int, const std::string&)> call) { onStatus_ = std::move(call); }

 private:
  CProgressList* list_;
  QMetaObject::Connection connection_;
  std::map<int, Statuses> rows_;
  std::function<void(int, const std::string&)> onStatus_;
};

class ListPageConvert : public apptest::ListPageTest {
 protected:
  // A document of `pages` pages of 2 x 1 inches, in the input folder.
  std::string MakeDocument(const std::string& name, int pages) {
    std::vector<testsupport::XpsPage> list;
    for (int i = 0; i < pages; ++i) {
      list.push_back({192, 96, testsupport::XpsRectangle(10 + 20 * i, 10, 60, 40, "#FF2040C0")});
    }
    QDir().mkpath(QString::fromStdString(dir_ / "in"));
    const std::string path = dir_ / ("in/" + name);
    testsupport::WriteFile(path, testsupport::MakeXps(list));
    return path;
  }
  void UseOutputFolder() {
    WriteInt("outMode", 1);
    WriteText("output", dir_ / "out");  // the batch adds the '/'
  }
  std::string Out(const std::string& name) const { return dir_ / ("out/" + name); }
  static QToolButton* ConvertButton(CMaindlg* page) {
    return app::Control<QToolButton>(page, CMaindlg::kConvertButton);
  }
  // Waits, bounded, until the batch's worker has ended.
  static void WaitForBatch(CMaindlg* page) {
    QDeadlineTimer deadline(120000);
    while (page->WorkerActive() && !deadline.hasExpired()) {
      QCoreApplication::processEvents();
      QThread::msleep(5);
    }
    ASSERT_FALSE(page->WorkerActive()) << "the batch did not end";
    QCoreApplication::processEvents();
  }
  static void Drop(CMaindlg* page, const std::vector<std::string>& paths) {
    QStringList list;
    for (const std::string& path : paths) list << QString::fromStdString(path);
    page->OnDropFiles(list);
  }
  // The main window over the test's settings, shown, with the one-page
  // document a.xps on its file list; the images go to the output folder.
  std::unique_ptr<CConverterDlg> ShowWindowWithADocument() {
    UseOutputFolder();
    const std::string a = MakeDocument("a.xps", 1);
    auto window = std::make_unique<CConverterDlg>(settingsPath());
    window->show();
    Drop(window->ListPage(), {a});
    return window;
  }
  static int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++count;
    return count;
  }
};

TEST_F(ListPageConvert, ABatchOfTwoDocumentsThroughTheMainWindow) {
  const bool tiff = app::IsTiffEdition();
  const std::string a = MakeDocument("a.xps", 2);
  const std::string b = MakeDocument("b.xps", 1);
  UseOutputFolder();
  WriteInt("log", 1);
  WriteText("logpath", dir_ / "logs");
  if (tiff) {
    WriteInt("multpage", 1);  // one multi-page TIFF per document
  } else {
    WriteInt("type", engine::kImagePng);
  }
  CConverterDlg window(settingsPath());
  window.show();
  CMaindlg* page = window.ListPage();
  Drop(page, {a, b});
  StatusRecorder statuses(page->List());

  apptest::Click(ConvertButton(page));
  EXPECT_EQ(ConvertButton(page)->text(), "Stop");
  EXPECT_FALSE(app::Control(page, CMaindlg::kAddButton)->isEnabled());
  EXPECT_EQ(window.ConvertingState(), 1);
  WaitForBatch(page);
  EXPECT_EQ(ConvertButton(page)->text(), "Convert");
  EXPECT_TRUE(app::Control(page, CMaindlg::kAddButton)->isEnabled());
  EXPECT_EQ(window.ConvertingState(), 0);
  EXPECT_EQ(page->converting.load(), 0);

  EXPECT_EQ(statuses.Row(0), Statuses({"1", "50", "100", "Completed"}));
  EXPECT_EQ(statuses.Row(1), Statuses({"1", "100", "Completed"}));
  EXPECT_EQ(page->records[0].processed, 1);
  EXPECT_EQ(page->records[1].processed, 1);

  // The images, read by independent tools: 2 x 1 inches at 150 dpi.
  const testsupport::ImageSize size{300, 150};
  if (tiff) {
    EXPECT_EQ(testsupport::TiffPageCount(Out("a.tif")), 2);
    EXPECT_EQ(testsupport::TiffPageCount(Out("b.tif")), 1);
    EXPECT_EQ(testsupport::ReadImageSize(Out("a.tif")), size);
    // The stored compression of fresh settings is the "Packbits" radio.
    const std::string info = testsupport::RunCommand({"tiffinfo", Out("a.tif")});
    EXPECT_EQ(Count(info, "Compression Scheme: PackBits"), 2);
  } else {
    for (const char* name : {"a0001.png", "a0002.png", "b.png"}) {
      EXPECT_EQ(testsupport::ReadImageSize(Out(name)), size) << name;
    }
    EXPECT_FALSE(testsupport::FileExists(Out("a.png")));
  }

  // The day's log of this edition, with both documents.
  const QStringList logs = QDir(QString::fromStdString(dir_ / "logs")).entryList(QDir::Files);
  ASSERT_EQ(logs.size(), 1);
  EXPECT_TRUE(logs[0].startsWith(QString::fromLatin1(tiff ? "quellixlog_" : "vantorlog_")))
      << logs[0].toStdString();
  const std::string log = testsupport::ReadFile(dir_ / ("logs/" + logs[0].toStdString()));
  EXPECT_EQ(Count(log, "[Time]: "), 1);
  EXPECT_EQ(Count(log, "[Input]: " + a + "\r\r\n"), 1);
  EXPECT_EQ(Count(log, "[Input]: " + b + "\r\r\n"), 1);
  EXPECT_EQ(Count(log, "[Output]: " + Out("") + "\r\r\n"), 2);
  EXPECT_EQ(Count(log, "[State]: Succeed\r\r\n"), 2);
}

// Whether `widget` shows the keyboard focus: it has it, and its style
// option says so, as the style reads it when it draws the focus frame.
::testing::AssertionResult ShowsFocus(QLineEdit* widget) {
  QStyleOptionFrame option;
  option.initFrom(widget);
  if (QApplication::focusWidget() != widget || !widget->hasFocus() ||
      !(option.state & QStyle::State_HasFocus)) {
    const QWidget* focus = QApplication::focusWidget();
    return ::testing::AssertionFailure()
           << "focus widget " << (focus ? focus->metaObject()->className() : "none")
           << ", active window " << (QApplication::activeWindow() ? "set" : "none");
  }
  return ::testing::AssertionSuccess();
}

TEST_F(ListPageConvert, TheWindowShowsTheFocusAfterADialogAndABatch) {
  UseOutputFolder();
  const std::string a = MakeDocument("a.xps", 1);
  WriteText("OpenFile", a);
  CConverterDlg window(settingsPath());
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  CMaindlg* page = window.ListPage();
  auto* edit = app::Control<QLineEdit>(page, CMaindlg::kDestinationEdit);
  apptest::Click(edit);
  ASSERT_TRUE(ShowsFocus(edit));

  // The file is typed into the dialog's name box and chosen with Enter
  // while the box's completion list is up: the dialog ends first, the
  // window system gives the focus back to the main window while the list
  // is still open, and the list closes after.
  {
    ModalAnswer choose([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      QCompleter* completer = name->completer();
      ASSERT_NE(completer, nullptr);
      // The dialog lists its folder in the background; once it has, a typed
      // letter opens the completion list.
      QDeadlineTimer deadline(30000);
      while (!completer->popup()->isVisible() && !deadline.hasExpired()) {
        name->clear();
        QTest::keyClicks(name, "a");
        QTest::qWait(20);
      }
      ASSERT_TRUE(completer->popup()->isVisible());
      name->setText("a.xps");
      static_cast<QDialog*>(dialog)->accept();
      // What the window system does: the main window gets the focus back.
      window.activateWindow();
      QCoreApplication::processEvents();
      completer->popup()->hide();
    });
    apptest::Click(app::Control(page, CMaindlg::kAddButton));
    EXPECT_TRUE(choose.answered());
  }
  ASSERT_EQ(page->List()->GetItemCount(), 1);
  QCoreApplication::processEvents();

  apptest::Click(ConvertButton(page));
  WaitForBatch(page);
  EXPECT_EQ(page->List()->GetItemText(0, 2), "Completed");
  apptest::Click(edit);
  EXPECT_TRUE(ShowsFocus(edit));
  // Tab moves the focus on, and the next widget shows it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QWidget* next = QApplication::focusWidget();
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next, edit);
  EXPECT_TRUE(next->hasFocus());
  EXPECT_TRUE(window.isActiveWindow());
}

// What tiffinfo says of the first page of a TIFF file: its compression
// scheme, bits per sample and samples per pixel.
std::string TiffFormat(const std::string& path) {
  const std::string info = testsupport::RunCommand({"tiffinfo", path});
  auto field = [&info](const std::string& name) {
    const size_t at = info.find(name + ": ");
    if (at == std::string::npos) return std::string("?");
    const size_t from = at + name.size() + 2;
    return info.substr(from, info.find_first_of(" \n", from) - from);
  };
  return field("Compression Scheme") + " " + field("Bits/Sample") + "x" + field("Samples/Pixel");
}

void ClickTab(CConverterDlg& window, int n) { apptest::Click(&window, window.TabRect(n).center()); }

TEST_F(ListPageConvert, TheChosenColourAndCompressionOutliveAPageSwitch) {
  const std::unique_ptr<CConverterDlg> shown = ShowWindowWithADocument();
  CConverterDlg& window = *shown;
  CMaindlg* page = window.ListPage();
  auto* colors = app::Control<QComboBox>(page, CMaindlg::kColorCombo);
  auto checkedRadio = [page] {
    for (int i = 0; i < 7; ++i) {
      if (app::Control<QAbstractButton>(page, CMaindlg::kFirstCompressionRadio + i)->isChecked())
        return i;
    }
    return -1;
  };
  struct Case {
    const char* name;
    int color;  // chosen in the list, -1: as the first start selects it
    int radio;  // compression radio clicked, -1: as the first start checks it
    int savedColor, savedCompression;
    const char* written;  // tiffinfo: scheme, bits per sample x samples per pixel
  };
  const Case cases[] = {
      {"first start", -1, -1, 0, 2, "PackBits 8x3"},
      {"black and white, LZW", 5, 1, 5, 1, "LZW 1x1"},
      {"256 greys, None", 2, 0, 2, 0, "None 8x1"},
      {"256 colours, Packbits", 1, 2, 1, 2, "PackBits 8x1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.color >= 0) apptest::ChooseItem(colors, c.color);
    if (c.radio >= 0) {
      apptest::Click(app::Control(page, CMaindlg::kFirstCompressionRadio + c.radio));
    }
    const QString color = colors->currentText();
    const int compression = checkedRadio();
    ASSERT_EQ(compression, c.savedCompression);
    ClickTab(window, 3);
    EXPECT_EQ(ReadInt("color"), c.savedColor);
    EXPECT_EQ(ReadInt("compression"), c.savedCompression);
    ClickTab(window, 1);
    ASSERT_EQ(window.CurrentPage(), 1);
    EXPECT_EQ(colors->currentText(), color);
    EXPECT_EQ(checkedRadio(), compression);

    std::remove(Out("a.tif").c_str());
    apptest::Click(ConvertButton(page));
    WaitForBatch(page);
    EXPECT_EQ(TiffFormat(Out("a.tif")), c.written);
    // Leaving and coming back once more changes nothing that was saved.
    ClickTab(window, 4);
    ClickTab(window, 1);
    EXPECT_EQ(ReadInt("color"), c.savedColor);
    EXPECT_EQ(ReadInt("compression"), c.savedCompression);
  }
}

TEST_F(ListPageConvert, ATypeChosenOnTheMonitorPageKeepsTheChosenColour) {
  if (!app::IsAllFormatsEdition())
    GTEST_SKIP() << "the monitor page's type is live in the all-formats edition only";
  const std::unique_ptr<CConverterDlg> shown = ShowWindowWithADocument();
  CConverterDlg& window = *shown;
  CMaindlg* page = window.ListPage();
  auto* types = app::Control<QComboBox>(page, CMaindlg::kTypeCombo);
  auto* colors = app::Control<QComboBox>(page, CMaindlg::kColorCombo);
  auto* monitorTypes = app::Control<QComboBox>(window.MonitorPage(), CDirectory::kTypeCombo);
  ASSERT_EQ(types->currentIndex(), engine::kImageTiff);
  apptest::ChooseItem(colors, 2);                                        // 256 greys
  apptest::Click(app::Control(page, CMaindlg::kFirstCompressionRadio));  // None

  // JPEG on the monitor page: JPEG's two colours, the greys kept.
  ClickTab(window, 2);
  apptest::ChooseItem(monitorTypes, engine::kImageJpeg);
  ClickTab(window, 1);
  EXPECT_EQ(types->currentText(), "JPEG");
  EXPECT_EQ(colors->count(), 2);
  EXPECT_EQ(colors->currentText(), "256 Grayscale (8bits)");
  apptest::Click(ConvertButton(page));
  WaitForBatch(page);
  // netpbm's reader gives a grey map (P5) for a greyscale JPEG.
  EXPECT_EQ(testsupport::RunCommand({"jpegtopnm", Out("a.jpg")}).substr(0, 2), "P5");

  // Back to TIFF there: the greys kept, with their own compression.
  ClickTab(window, 2);
  apptest::ChooseItem(monitorTypes, engine::kImageTiff);
  ClickTab(window, 1);
  EXPECT_EQ(types->currentText(), "TIFF");
  EXPECT_EQ(colors->currentText(), "256 Grayscale (8bits)");
  EXPECT_EQ(page->ExchangedCompression(), 6);
  apptest::Click(ConvertButton(page));
  WaitForBatch(page);
  EXPECT_EQ(TiffFormat(Out("a.tif")), "JPEG 8x1");
}

TEST_F(ListPageConvert, StopThenContinueWithYes) {
  UseOutputFolder();
  std::vector<std::string> documents;
  for (const char* name : {"d0.xps", "d1.xps", "d2.xps", "d3.xps"}) {
    documents.push_back(MakeDocument(name, 3));
  }
  CMaindlg* page = MakePage();
  Drop(page, documents);
  StatusRecorder statuses(page->List());
  // Stop as soon as the second document starts.
  statuses.OnStatus([page](int row, const std::string& text) {
    if (row == 1 && text == "1") {
      page->OnConvert();
      EXPECT_EQ(ConvertButton(page)->text(), "Stop");
    }
  });
  page->OnConvert();
  WaitForBatch(page);
  EXPECT_EQ(Cell(0, 2), "Completed");
  EXPECT_EQ(Cell(1, 2), "Aborted");  // stopped before its first page
  EXPECT_EQ(Cell(2, 2), "-");
  EXPECT_EQ(Cell(3, 2), "-");
  EXPECT_EQ(page->records[0].processed, 1);
  EXPECT_EQ(page->records[1].processed, 0);
  EXPECT_EQ(page->stop.load(), 0);
  EXPECT_EQ(ConvertButton(page)->text(), "Convert");

  // One of four done: the question; "Yes" converts only the three others.
  statuses.OnStatus(nullptr);
  statuses.Clear();
  {
    ModalAnswer yes(PressButton("Yes"));
    page->OnConvert();
    EXPECT_EQ(yes.text(),
              "Some files has been processed,\r\nYes = Continue convert, No = New convert");
    EXPECT_EQ(yes.title().toStdString(), app::kProductName);
  }
  WaitForBatch(page);
  EXPECT_EQ(statuses.Row(0), Statuses());  // left as it was
  for (int row = 1; row < 4; ++row) {
    EXPECT_EQ(statuses.Row(row), Statuses({"1", "33", "66", "100", "Completed"})) << row;
  }
  // The first document was written once: no numbered second copy. (The
  // type is TIFF in both editions unless "type" says otherwise.)
  const std::string extension = ".tif";
  EXPECT_TRUE(testsupport::FileExists(Out("d00001" + extension)));
  EXPECT_FALSE(testsupport::FileExists(Out("d00001001" + extension)));
  EXPECT_TRUE(testsupport::FileExists(Out("d10003" + extension)));

  // All done: no question, every status back to "-" and all converted.
  statuses.Clear();
  page->OnConvert();
  WaitForBatch(page);
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(statuses.Row(row), Statuses({"-", "1", "33", "66", "100", "Completed"})) << row;
  }
}

TEST_F(ListPageConvert, AClickWhileTheBatchGivesThePageBackIsAStop) {
  UseOutputFolder();
  const std::string a = MakeDocument("a.xps", 1);
  CMaindlg* page = MakePage();
  Drop(page, {a});
  page->OnConvert();
  // Serve the worker until the run has cleared its own flags: it then waits
  // for this thread to give the page back, and a click lands in between.
  QDeadlineTimer deadline(120000);
  while (page->converting.load() != 0 && !deadline.hasExpired()) {
    QCoreApplication::processEvents();
    QThread::msleep(1);
  }
  ASSERT_EQ(page->converting.load(), 0);
  ASSERT_TRUE(page->WorkerActive());
  page->OnConvert();
  WaitForBatch(page);
  // Still one batch: nothing reset, no second worker, and the page idle.
  EXPECT_EQ(Cell(0, 2), "Completed");
  EXPECT_EQ(ConvertButton(page)->text(), "Convert");
  EXPECT_TRUE(app::Control(page, CMaindlg::kAddButton)->isEnabled());
  // The Stop that came too late is void: the next batch converts.
  StatusRecorder statuses(page->List());
  page->OnConvert();
  WaitForBatch(page);
  EXPECT_EQ(statuses.Row(0), Statuses({"-", "1", "100", "Completed"}));
}

TEST_F(ListPageConvert, AskAlwaysShowsTheSaveDialogOnTheGuiThread) {
  UseOutputFolder();
  WriteInt("exists", 0);
  const std::string b = MakeDocument("b.xps", 1);
  const std::string extension = ".tif";  // the type of fresh settings
  QDir().mkpath(QString::fromStdString(dir_ / "out"));
  testsupport::WriteFile(Out("b" + extension), "taken");
  CMaindlg* page = MakePage();
  Drop(page, {b});
  ModalAnswer answer([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    // Only the name counts: the folder and extension chosen are not used.
    dialog->setDirectory(QString::fromStdString(dir_.path()));
    // Typed into the name box, which has the focus (selectFile leaves a
    // focused box alone).
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    // A name that does not exist is refused and the dialog stays.
    name->setText(QStringLiteral("missing.jpg"));
    {
      ModalAnswer notFound(PressButton("OK"));
      static_cast<QDialog*>(dialog)->accept();
      EXPECT_TRUE(notFound.answered());
    }
    EXPECT_TRUE(dialog->isVisible());
    testsupport::WriteFile(dir_ / "elsewhere.jpg", "chosen");
    name->setText(QStringLiteral("elsewhere.jpg"));
    static_cast<QDialog*>(dialog)->accept();
  });
  page->OnConvert();
  WaitForBatch(page);
  EXPECT_TRUE(answer.answered());
  EXPECT_EQ(answer.title().toStdString(), app::kProductName);
  EXPECT_EQ(Cell(0, 2), "Completed");
  EXPECT_TRUE(testsupport::FileExists(Out("elsewhere" + extension)));
  EXPECT_EQ(testsupport::ReadFile(Out("b" + extension)), "taken");
}

TEST_F(ListPageConvert, WithoutTheLibraryNothingIsConverted) {
  {
    ModalAnswer ok(PressButton("OK"));
    MakePage(true, dir_ / "nowhere/librastello.so");
    EXPECT_EQ(ok.text(), "Can't find dynamic library: librastello.so,please reinstall!");
    EXPECT_EQ(ok.title(), "Error");
  }
  EXPECT_FALSE(page()->binding.complete());
  Drop(page(), {MakeDocument("a.xps", 1)});
  {
    ModalAnswer ok(PressButton("OK"));
    page()->OnConvert();
    EXPECT_EQ(ok.text(), "Can't find dynamic library: librastello.so,please reinstall!");
  }
  EXPECT_FALSE(page()->WorkerActive());
  EXPECT_EQ(page()->converting.load(), 0);
  EXPECT_EQ(Cell(0, 2), "-");
  EXPECT_EQ(Text(CMaindlg::kConvertButton), "Convert");
  EXPECT_TRUE(Enabled(CMaindlg::kAddButton));
}

TEST_F(ListPageConvert, AFailedBindingAsksTheMainWindowToClose) {
  CConverterDlg window(settingsPath());
  window.show();
  ModalAnswer ok(PressButton("OK"));
  CMaindlg page(&window, nullptr, dir_ / "nowhere/librastello.so");
  EXPECT_TRUE(ok.answered());
  // The main window connects a page once the page is built: the request
  // made while it was built still reaches it.
  QObject::connect(&page, &CPage::CloseRequested, &window, &QDialog::reject);
  QDeadlineTimer deadline(10000);
  while (window.isVisible() && !deadline.hasExpired()) QCoreApplication::processEvents();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.result(), QDialog::Rejected);
}

TEST_F(ListPageConvert, DestroyingThePageStopsItsBatchFirst) {
  UseOutputFolder();
  std::vector<std::string> documents;
  for (const char* name : {"d0.xps", "d1.xps", "d2.xps"})
    documents.push_back(MakeDocument(name, 3));
  MakePage();
  Drop(page(), documents);
  page()->OnConvert();
  EXPECT_TRUE(page()->WorkerActive());
  DestroyPage();  // waits for the worker, which stops at its next page
  EXPECT_EQ(ReadInt("outMode"), 1);
  EXPECT_FALSE(testsupport::FileExists(Out("d20003.tif")));
}

TEST_F(ListPageConvert, ConvertWithAnEmptyListDoesNothing) {
  MakePage();
  page()->OnConvert();
  EXPECT_FALSE(page()->WorkerActive());
  EXPECT_EQ(page()->converting.load(), 0);
  EXPECT_EQ(Text(CMaindlg::kConvertButton), "Convert");
}

}  // namespace
