// The about page: its texts, its links and its Help button, which go to the
// desktop opener (a recording fake here).
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/about.h"
#include "app/control_table.h"
#include "app/edition.h"
#include "platform/paths.h"
#include "tests/app/app_test_support.h"

namespace {

// Built from app::kProductName, so it holds in every edition; VersionLine and the label with id
// 1002 must both match.
TEST(AboutPage, VersionLineReadsMakerProductAndVersion) {
  const QString expected = QStringLiteral("Tarnwick ") + QString::fromUtf8(app::kProductName) +
                           QStringLiteral("  -  Version: 5.8");
  EXPECT_EQ(CAbout::VersionLine(), expected);
  CAbout page(nullptr, nullptr);
  EXPECT_EQ(app::Control<QLabel>(&page, 1002)->text(), expected);
  // Only the TIFF edition also pins the whole line to a literal.
  if (app::IsTiffEdition()) {
    EXPECT_EQ(expected, QStringLiteral("Tarnwick Corvanel  -  Version: 5.8"));
  }
}

// Only unnamed labels are collected, and the list is compared whole and in order.
TEST(AboutPage, StaticTexts) {
  CAbout page(nullptr, nullptr);
  QStringList texts;
  for (const QLabel* label : page.findChildren<QLabel*>()) {
    if (label->objectName().isEmpty()) texts << label->text();
  }
  EXPECT_EQ(texts, QStringList({"We provide free technical support.",
                                "Home Page:", "If you have any questions, please email to:"}));
  EXPECT_EQ(app::Control<QPushButton>(&page, 1035)->text(), QStringLiteral("Help"));
}

// The fake opener goes first so its xdg-open leads PATH; the page is shown because Click fails on
// a hidden window.
TEST(AboutPage, LinksOpenTheHomePageAndAMailToTheSupportAddress) {
  apptest::FakeOpener opener;
  CAbout page(nullptr, nullptr);
  page.show();
  auto* home = app::Control<QLabel>(&page, 1038);
  auto* mail = app::Control<QLabel>(&page, 1039);
  EXPECT_TRUE(home->text().contains(QString::fromUtf8(CAbout::kHomePage)));
  EXPECT_TRUE(mail->text().contains(QString::fromUtf8(CAbout::kSupportAddress)));
  // A click on the first letters of each link.
  apptest::Click(home, QPoint(4, home->height() / 2));
  EXPECT_EQ(opener.WaitForCalls(1), QStringList({QString::fromUtf8(CAbout::kHomePage)}));
  apptest::Click(mail, QPoint(4, mail->height() / 2));
  // WaitForCalls returns every call so far, so the home page is expected again before the mailto
  // entry.
  EXPECT_EQ(opener.WaitForCalls(2),
            QStringList({QString::fromUtf8(CAbout::kHomePage),
                         QStringLiteral("mailto:") + QString::fromUtf8(CAbout::kSupportAddress)}));
}

// Measured in the label's own font against the label's width.
TEST(AboutPage, SupportAddressFitsItsControl) {
  CAbout page(nullptr, nullptr);
  auto* mail = app::Control<QLabel>(&page, 1039);
  const int width =
      QFontMetrics(mail->font()).horizontalAdvance(QString::fromUtf8(CAbout::kSupportAddress));
  EXPECT_LE(width, mail->width());
}

TEST(AboutPage, HelpOpensTheHelpFileBesideTheProgram) {
  apptest::FakeOpener opener;
  testsupport::TempDir folder;
  // The fresh folder has no help.html, so nothing may be started.
  EXPECT_FALSE(CAbout::OpenHelpIn(folder.path())) << "no help.html: nothing opens";
  testsupport::WriteFile(folder / "help.html", "<html></html>");
  EXPECT_TRUE(CAbout::OpenHelpIn(folder.path()));
  EXPECT_EQ(opener.WaitForCalls(1), QStringList({QString::fromStdString(folder / "help.html")}));

  // The button opens the file installed beside this program.
  const std::string installed = platform::ExecutableFolder() + "help.html";
  // A fatal stop here when the build did not put help.html beside the executable.
  ASSERT_TRUE(testsupport::FileExists(installed)) << "help.html is copied beside the programs";
  CAbout page(nullptr, nullptr);
  page.show();
  apptest::Click(app::Control<QPushButton>(&page, 1035));
  // Entry 0 is OpenHelpIn's call, so the button's path is entry 1.
  EXPECT_EQ(opener.WaitForCalls(2).value(1), QString::fromStdString(installed));
}

TEST(AboutPage, EnterAndEscapeChangeNothing) {
  CAbout page(nullptr, nullptr);
  page.show();
  // Each key goes first to the Help button, then to the page, which must stay shown.
  apptest::PressEnterAndEscape(app::Control(&page, 1035));
  apptest::PressEnterAndEscape(&page);
  EXPECT_TRUE(page.isVisible());
}

}  // namespace
