/*
 * Builds the about page from a control table, then fills in the version line and the two link
 * labels, which the table leaves empty. Activating either link passes its href to the desktop
 * opener through OpenLink. The Help button runs OnHelp, which looks for the help file in the
 * executable's folder and opens it only when it is a regular file. The labels can be filled and
 * connected only after BuildControls, because Control finds them by the ids the table gives them.
 */
#include "app/about.h"

#include <QLabel>
#include <QPushButton>
#include <sys/stat.h>

#include "app/control_table.h"
#include "app/edition.h"
#include "platform/paths.h"
#include "platform/shell_open.h"

namespace {

using app::ControlKind;

// Ids of the controls this page looks up again after building; table entries with -1 are never
// looked up.
enum : int {
  kVersionLine = 1002,
  kHelpButton = 1035,
  kHomePageLink = 1038,
  kSupportLink = 1039,
  kSupportGroup = 1040,
};

constexpr char kVersion[] = "Version: 5.8";
constexpr char kHelpFile[] = "help.html";

// A link as the link label draws it: blue and underlined.
QString LinkMarkup(const QString& target, const QString& text) {
  // Target and text are both HTML-escaped, so a '<' or '&' in either cannot break the markup
  // around them.
  return QStringLiteral("<a href=\"%1\" style=\"color:#0000ff; text-decoration:underline\">%2</a>")
      .arg(target.toHtmlEscaped(), text.toHtmlEscaped());
}

// True only when stat succeeds and the entry is a regular file, so a folder of that name counts as
// missing.
bool IsRegularFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

const char CAbout::kHomePage[] = "https://www.tarnwick.test/";
const char CAbout::kSupportAddress[] = "support@tarnwick.test";

CAbout::CAbout(CConverterDlg* mainWindow, QWidget* parent)
    : CPage(mainWindow, parent, QSize(396, 276)) {
  app::BuildControls(
      this,
      {
          {kVersionLine, ControlKind::Text, nullptr, 12, 12, 372, 8},
          {kSupportGroup, ControlKind::GroupBox, "Feedback and Support", 12, 72, 372, 90},
          {-1, ControlKind::Text, "We provide free technical support.", 24, 84, 348, 8},
          {-1, ControlKind::Text, "Home Page:", 24, 102, 40, 8},
          {kHomePageLink, ControlKind::Link, nullptr, 24, 114, 348, 8},
          {-1, ControlKind::Text, "If you have any questions, please email to:", 24, 132, 140, 8},
          {kSupportLink, ControlKind::Link, nullptr, 24, 144, 76, 8},
          {kHelpButton, ControlKind::PushButton, "Help", 24, 246, 50, 14},
      });
  app::Control<QLabel>(this, kVersionLine)->setText(VersionLine());
  auto* home = app::Control<QLabel>(this, kHomePageLink);
  home->setText(LinkMarkup(QString::fromUtf8(kHomePage), QString::fromUtf8(kHomePage)));
  auto* support = app::Control<QLabel>(this, kSupportLink);
  support->setText(LinkMarkup(QStringLiteral("mailto:") + QString::fromUtf8(kSupportAddress),
                              QString::fromUtf8(kSupportAddress)));
  // The lambda ignores the page and forwards the href, which for the support label carries the
  // mailto: prefix added above.
  for (QLabel* link : {home, support}) {
    link->setCursor(Qt::PointingHandCursor);
    connect(link, &QLabel::linkActivated, this, [](const QString& target) { OpenLink(target); });
  }
  connect(app::Control<QPushButton>(this, kHelpButton), &QPushButton::clicked, this,
          [this] { OnHelp(); });
}

CAbout::~CAbout() { DestroyPage(); }

// Product and version are separated by two spaces, a dash and two spaces, e.g. "M P  -  Version:
// …" for maker M and product P.
QString CAbout::VersionLine() {
  return QStringLiteral("%1 %2  -  %3")
      .arg(QString::fromUtf8(app::kMakerName), QString::fromUtf8(app::kProductName),
           QString::fromUtf8(kVersion));
}

void CAbout::OpenLink(const QString& target) { platform::ShellOpen(target.toStdString()); }

void CAbout::OnHelp() { OpenHelpIn(platform::ExecutableFolder()); }

// The path is plain concatenation, so `folder` must end with a separator: "/opt/x" would give
// "/opt/xhelp.html". The result is ShellOpen's own.
bool CAbout::OpenHelpIn(const std::string& folder) {
  // A missing help file opens nothing: the opener would only show an error.
  const std::string path = folder + kHelpFile;
  if (!IsRegularFile(path)) return false;
  return platform::ShellOpen(path);
}
