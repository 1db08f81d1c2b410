/*
 * Shows the help pages in top-level windows. HelpSystem resolves each request through the router
 * functions, then picks or creates the contents or tutorial window for the requested edition. It
 * places that window beside the program's window when the window is hidden, then points it at a
 * page. HelpBrowser fills the edition's wording into every help page as it loads, so printing the
 * document prints that wording too. Pages of compiled help files are extracted with libmspack into
 * a temporary folder and shown in a separate troubleshooter window.
 */
#include "ui/HelpWindow.h"

#include <mspack.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QScreen>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>

namespace brx::ui {

HelpBrowser::HelpBrowser(QString helpDirectory, HelpEdition edition, QWidget* parent)
    : QTextBrowser(parent), m_helpDirectory(std::move(helpDirectory)), m_edition(edition) {
    setOpenExternalLinks(false);
    // Relative links and images in a page resolve against the help folder.
    setSearchPaths({m_helpDirectory});
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
    // Only HTML under the help folder goes through ExpandHelpText. Images and pages from
    // elsewhere, such as an extracted troubleshooter page, load unchanged. The test is a plain
    // string prefix on the path.
    if (type != QTextDocument::HtmlResource || !name.isLocalFile() ||
        !name.toLocalFile().startsWith(m_helpDirectory))
        return QTextBrowser::loadResource(type, name);
    QFile file(name.toLocalFile());
    // A page that cannot be opened gives an empty resource.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromStdString(ExpandHelpText(file.readAll().toStdString(), m_edition));
}

QRect RectBeside(const QRect& main, const QSize& size, const QRect& screen) {
    // First try: right of the program's window, tops aligned. With main spanning x 100..499 and
    // size 300x200 on a 0..1023 screen, placed spans 500..799 and fits.
    QRect placed(QPoint(main.right() + 1, main.top()), size);
    // Too far right, so the window goes to the left: with main at 700..899, placed ends at 699.
    if (placed.right() > screen.right()) placed.moveRight(main.left() - 1);
    // Fits on neither side, so it is pushed against the screen's right edge and overlaps the
    // program. With main at 100..899 it ends at 1023 and starts at 724.
    if (placed.left() < screen.left()) placed.moveRight(screen.right());
    if (placed.bottom() > screen.bottom()) placed.moveBottom(screen.bottom());
    if (placed.top() < screen.top()) placed.moveTop(screen.top());
    // Checked last, so a window wider than the screen keeps its left edge on the screen.
    if (placed.left() < screen.left()) placed.moveLeft(screen.left());
    return placed;
}

HelpWindow::HelpWindow(QString helpDirectory, HelpEdition edition, QString title, QWidget* parent)
    : QWidget(parent, Qt::Window), m_browser(new HelpBrowser(helpDirectory, edition, this)) {
    setWindowTitle(title);
    m_contents = new QPushButton("&Contents", this);
    m_back = new QPushButton("&Back", this);
    m_print = new QPushButton("&Print", this);
    m_back->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 4, 4, 0);
    buttons->addWidget(m_contents);
    buttons->addWidget(m_back);
    buttons->addWidget(m_print);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttons);
    layout->addWidget(m_browser);
    resize(560, 480);
    connect(m_contents, &QPushButton::clicked, this, [this] { ShowPage("index.html"); });
    // Back walks the browser's history. The next line enables it only while there is a page to go
    // back to.
    connect(m_back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QPushButton::setEnabled);
    connect(m_print, &QPushButton::clicked, this, &HelpWindow::Print);
}

void HelpWindow::PrintTo(QPrinter& printer) const {
    // The document holds the page as the browser shows it, the edition's words filled in.
    m_browser->document()->print(&printer);
}

void HelpWindow::Print() {
    QPrinter printer;
    printer.setDocName(windowTitle());
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) PrintTo(printer);
}

void HelpWindow::ShowPage(const QString& page) {
    // The first search path is the help folder set in HelpBrowser's constructor.
    m_browser->setSource(
        QUrl::fromLocalFile(QDir(m_browser->searchPaths().value(0)).filePath(page)));
    show();
    raise();
    activateWindow();
}

void HelpWindow::ShowExternal(const QString& hostFile, const QString& title) {
    setWindowTitle(title);
    // A troubleshooter page is not part of our help's contents.
    m_contents->hide();
    m_browser->setSource(QUrl::fromLocalFile(hostFile));
    show();
    raise();
}

QString HelpWindow::CurrentPage() const {
    return QFileInfo(m_browser->source().toLocalFile()).fileName();
}

HelpSystem::HelpSystem(QString helpDirectory) : m_helpDirectory(std::move(helpDirectory)) {}

HelpSystem::~HelpSystem() = default;

QString HelpSystem::DefaultHelpDirectory() {
    // The environment setting wins, without any check that the folder holds pages.
    const QString fromEnvironment = qEnvironmentVariable("BRELLIX_HELP");
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    // applicationDirPath needs an application object. Without one, the folder beside the
    // executable is not tried.
    if (QCoreApplication::instance()) {
        const QString besideProgram = QCoreApplication::applicationDirPath() + "/help";
        if (QFileInfo::exists(besideProgram + "/index.html")) return besideProgram;
    }
    return QStringLiteral(BRX_HELP_SOURCE_DIR);
}

HelpWindow& HelpSystem::WindowFor(const HelpPage& page) {
    // A window shows one edition's wording; a request for the other edition makes a new one.
    const QString product = page.edition == HelpEdition::NT ? "Brellix NT" : "Brellix 2000";
    auto& slot = page.tutorialWindow ? m_tutorial : m_main;
    // A change of edition destroys both windows, not only the requested one. An NT request after
    // Win2000 contents builds a fresh window and also drops the tutorial window.
    if (!slot || m_edition != page.edition) {
        m_edition = page.edition;
        m_main.reset();
        m_tutorial.reset();
        auto& fresh = page.tutorialWindow ? m_tutorial : m_main;
        fresh = std::make_unique<HelpWindow>(
            m_helpDirectory, page.edition,
            page.tutorialWindow ? "Quick Tutorial to " + product : product + " Help");
        return *fresh;
    }
    return *slot;
}

void HelpSystem::PlaceBesideProgram(HelpWindow& window) const {
    if (!m_programWindow) return;
    const QScreen* screen = m_programWindow->screen();
    // Without a screen, the window is kept within a 1024x768 area at the origin.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    window.move(RectBeside(m_programWindow->frameGeometry(), window.frameGeometry().size(), area)
                    .topLeft());
}

bool HelpSystem::ShowContents(const std::string& helpFile) {
    return ShowTopic(helpFile, "");
}

bool HelpSystem::ShowTopic(const std::string& helpFile, const std::string& topic) {
    const auto page = ResolveHelpFile(helpFile);
    const auto file = PageForTopic(topic);
    // An unknown help file or topic shows nothing and reports false.
    if (!page || !file) return false;
    HelpWindow& window = WindowFor(*page);
    // Opened again after the user closed it, it comes back beside the program, wherever that
    // window went in the meantime.
    if (!window.isVisible()) PlaceBesideProgram(window);
    const QString path = QDir(m_helpDirectory).filePath(QString::fromStdString(*file));
    // A topic whose page file is missing opens the contents instead: "Topic99" without
    // topic99.html shows index.html.
    window.ShowPage(QFileInfo::exists(path) ? QString::fromStdString(*file) : "index.html");
    return true;
}

bool HelpSystem::ShowContext(const std::string& helpFile, int context) {
    const auto topic = TopicForContext(context);
    // A context with no topic opens the contents, as an empty topic does.
    return ShowTopic(helpFile, topic.value_or(""));
}

namespace {

// Closes the opened help file, if any, and destroys the decompressor on every return path of
// ShowCompiledPage.
struct ChmCloser {
    mschm_decompressor* decompressor;
    mschmd_header* header;
    ~ChmCloser() {
        if (header) decompressor->close(decompressor, header);
        mspack_destroy_chm_decompressor(decompressor);
    }
};

}  // namespace

bool HelpSystem::ShowCompiledPage(const std::string& chmFile, const std::string& page) {
    mschm_decompressor* decompressor = mspack_create_chm_decompressor(nullptr);
    if (!decompressor) return false;
    ChmCloser chm{decompressor, decompressor->open(decompressor, chmFile.c_str())};
    if (!chm.header) return false;
    // libmspack names the files inside a CHM with a leading '/'. The page is compared with one
    // prepended, ignoring case.
    const QString wanted = "/" + QString::fromStdString(page);
    for (mschmd_file* file = chm.header->files; file; file = file->next) {
        if (QString::fromUtf8(file->filename).compare(wanted, Qt::CaseInsensitive) != 0) continue;
        // One temporary folder serves every call and is removed when the program ends. A later
        // page of the same name overwrites the earlier file.
        static QTemporaryDir pages;
        const QString target = pages.filePath(QFileInfo(wanted).fileName());
        if (decompressor->extract(decompressor, file, QFile::encodeName(target).constData()) !=
            MSPACK_ERR_OK)
            return false;
        // The troubleshooter window is made once, with the edition current at that moment and an
        // empty title that ShowExternal replaces.
        if (!m_troubleshooter)
            m_troubleshooter = std::make_unique<HelpWindow>(m_helpDirectory, m_edition, "");
        m_troubleshooter->ShowExternal(target, "Windows Troubleshooter");
        return true;
    }
    return false;
}

}  // namespace brx::ui
