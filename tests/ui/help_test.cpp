/*
 * Tests the help routing helpers (help file resolution, topic and context mapping, edition
 * wording), the shipped help pages for both editions, where the help window is placed, its
 * buttons, printing to PDF, and that every control name a page puts in bold appears as text on
 * some program window. Tests that build widgets call test::App first. The last test builds a full
 * fixture for each edition and opens every dialog before it gathers texts.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>
#include <iostream>
#include <map>
#include <set>

#include "QtApp.h"
#include "WindowFixture.h"
#include "ui/FilesToBackup.h"
#include "ui/HelpRouter.h"
#include "ui/HelpWindow.h"
#include "ui/PreferencesDialog.h"

namespace brx::ui {
namespace {

TEST(HelpRouter, ResolvesOurHelpFilesAndTheTutorialWindow) {
    struct Case {
        const char* file;
        bool ours;
        HelpEdition edition;
        bool tutorial;
    } cases[] = {
        {"C:\\Program Files\\Brellix\\Brellix2K.hlp", true, HelpEdition::Win2000, false},
        {"C:\\Program Files\\Brellix\\BRELLIXNT.HLP>tutorial", true, HelpEdition::NT, true},
        {"C:\\Program Files\\Brellix\\Brellix2K.hlp>main", true, HelpEdition::Win2000, false},
        {"C:\\WINNT\\System32\\windows.hlp", false, HelpEdition::Win2000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto page = ResolveHelpFile(c.file);
        ASSERT_EQ(page.has_value(), c.ours);
        if (!page) continue;
        EXPECT_EQ(page->edition, c.edition);
        EXPECT_EQ(page->tutorialWindow, c.tutorial);
    }
}

TEST(HelpRouter, MapsTopicsAndContextsToPages) {
    EXPECT_EQ(PageForTopic("Topic35"), "topic35.html");
    // The number is read regardless of case and without leading zeros: "topic04" maps to
    // "topic4.html". An empty topic gives the index page.
    EXPECT_EQ(PageForTopic("topic04"), "topic4.html");
    EXPECT_EQ(PageForTopic(""), "index.html");
    // A name with no number, or any other kind of name, maps to nothing, as does context 0.
    EXPECT_FALSE(PageForTopic("Topic"));
    EXPECT_FALSE(PageForTopic("IDH_DIAL_WHAT_WRONG"));
    EXPECT_EQ(TopicForContext(14), "Topic4");
    EXPECT_EQ(TopicForContext(3), "Topic2");
    EXPECT_FALSE(TopicForContext(0));
}

TEST(HelpRouter, FillsInTheEditionsWording) {
    const std::string page =
        "{{PRODUCT}} on {{WIN}}: <!--2000-->four disks<!--/2000--><!--nt-->three disks<!--/nt-->.";
    // Placeholders are filled in and only the passage marked for the edition is kept, without its
    // markers.
    EXPECT_EQ(ExpandHelpText(page, HelpEdition::Win2000),
              "Brellix 2000 on Windows 2000: four disks.");
    EXPECT_EQ(ExpandHelpText(page, HelpEdition::NT), "Brellix NT on Windows NT: three disks.");
}

// Every topic the program jumps to must exist as a page in the shipped help, and no page may
// show a placeholder or a passage of the other edition.
TEST(HelpContent, EveryTopicTheProgramUsesIsWrittenForBothEditions) {
    test::App();
    HelpSystem help(HelpSystem::DefaultHelpDirectory());
    const char* topics[] = {"Topic1",  "Topic2",  "Topic3",  "Topic4",  "Topic5",  "Topic6",
                            "Topic7",  "Topic8",  "Topic9",  "Topic10", "Topic11", "Topic12",
                            "Topic23", "Topic35", "Topic37", ""};
    for (const char* file : {"Brellix2K.hlp", "BrellixNT.hlp"}) {
        for (const char* topic : topics) {
            SCOPED_TRACE(std::string(file) + " " + topic);
            ASSERT_TRUE(help.ShowTopic(std::string("C:\\P\\") + file, topic));
            HelpWindow* window = help.MainWindow();
            ASSERT_NE(window, nullptr);
            // Each listed topic has a page, so dereferencing the lookup here is safe.
            const std::string expected = topic[0] ? *PageForTopic(topic) : "index.html";
            EXPECT_EQ(window->CurrentPage().toStdString(), expected);
            const QString text = window->browser()->toPlainText();
            EXPECT_GT(text.size(), 200);
            EXPECT_FALSE(text.contains("{{"));
            // Index 7 is '2' only in the 2K file name, so each edition's pages must not mention
            // the other edition's product name.
            EXPECT_FALSE(text.contains(file[7] == '2' ? "Brellix NT" : "Brellix 2000"));
        }
    }
}

TEST(HelpContent, TutorialOpensInItsOwnWindow) {
    test::App();
    HelpSystem help(HelpSystem::DefaultHelpDirectory());
    ASSERT_TRUE(help.ShowTopic("C:\\P\\BrellixNT.hlp>tutorial", "Topic23"));
    ASSERT_NE(help.TutorialWindow(), nullptr);
    EXPECT_EQ(help.TutorialWindow()->windowTitle(), "Quick Tutorial to Brellix NT");
    EXPECT_TRUE(help.TutorialWindow()->browser()->toPlainText().contains("Quick Tutorial"));
    // A help file that is not the program's own is not shown.
    EXPECT_FALSE(help.ShowTopic("C:\\WINNT\\System32\\windows.hlp", "Topic1"));
}

TEST(HelpWindowPlace, BesideTheProgramAndOnTheScreen) {
    const QRect screen(0, 0, 1280, 1024);
    const QSize size(560, 480);
    struct Case {
        const char* name;
        QRect main;
        QPoint topLeft;
    } cases[] = {
        {"room on the right", {100, 100, 600, 400}, {700, 100}},
        {"no room on the right: on the left", {700, 50, 500, 400}, {140, 50}},
        {"room on neither side: at the right edge", {100, 700, 1000, 400}, {720, 544}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RectBeside(c.main, size, screen).topLeft(), c.topLeft);
    }
}

TEST(HelpWindowButtons, BackAndContentsMoveThroughTheTopics) {
    test::App();
    HelpSystem help(HelpSystem::DefaultHelpDirectory());
    ASSERT_TRUE(help.ShowTopic("C:\\P\\Brellix2K.hlp", "Topic11"));
    HelpWindow* window = help.MainWindow();
    // On the first topic shown there is no history to go back to.
    EXPECT_FALSE(window->BackButton()->isEnabled());
    QTest::mouseClick(window->ContentsButton(), Qt::LeftButton);
    EXPECT_EQ(window->CurrentPage(), "index.html");
    ASSERT_TRUE(window->BackButton()->isEnabled());
    QTest::mouseClick(window->BackButton(), Qt::LeftButton);
    EXPECT_EQ(window->CurrentPage(), "topic11.html");
}

// Printing goes through a PDF file whose text an independent reader takes out again.
TEST(HelpWindowPrint, PrintsTheTopicAsShownInTheEditionsWords) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    test::App();
    QTemporaryDir dir;
    HelpSystem help(HelpSystem::DefaultHelpDirectory());
    ASSERT_TRUE(help.ShowTopic("C:\\P\\Brellix2K.hlp", "Topic6"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("topic.pdf"));
    help.MainWindow()->PrintTo(printer);

    QProcess reader;
    // An output name of "-" makes pdftotext write the text to standard output.
    reader.start("pdftotext", {dir.filePath("topic.pdf"), "-"});
    ASSERT_TRUE(reader.waitForFinished(30000));
    // simplified() collapses the PDF's line breaks so that phrases split across lines still match.
    const QString text = QString::fromUtf8(reader.readAllStandardOutput()).simplified();
    EXPECT_TRUE(text.contains("Brellix 2000")) << text.left(300).toStdString();
    EXPECT_TRUE(text.contains("copy \\WINNT\\restore\\system system"));
    EXPECT_TRUE(text.contains("unzip -j registry.daz"));
    EXPECT_FALSE(text.contains("{{"));
    EXPECT_FALSE(text.contains("Brellix NT"));
}

// Every text a user can read on the windows that exist now, '&' and a trailing ':' dropped.
std::set<QString> ShownTexts() {
    std::set<QString> texts;
    // The same normalization as below for bold names: '&' removed, whitespace collapsed, one
    // trailing ':' dropped, and empty texts skipped.
    const auto add = [&texts](QString text) {
        text.remove('&');
        text = text.simplified();
        if (text.endsWith(':')) text.chop(1);
        if (!text.isEmpty()) texts.insert(text.trimmed());
    };
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->isWindow()) add(widget->windowTitle());
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) add(button->text());
        if (auto* label = qobject_cast<QLabel*>(widget)) add(label->text());
        if (auto* group = qobject_cast<QGroupBox*>(widget)) add(group->title());
        if (auto* tabs = qobject_cast<QTabBar*>(widget))
            for (int i = 0; i < tabs->count(); ++i) add(tabs->tabText(i));
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i) add(combo->itemText(i));
        if (auto* list = qobject_cast<QListWidget*>(widget))
            for (int i = 0; i < list->count(); ++i) add(list->item(i)->text());
        if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
            for (int i = 0; i < tree->headerItem()->columnCount(); ++i)
                add(tree->headerItem()->text(i));
            // Only column 0 of each tree item is gathered.
            for (QTreeWidgetItemIterator it(tree); *it; ++it) add((*it)->text(0));
        }
        // Actions cover menu entries and toolbar texts that are not widgets of their own.
        for (QAction* action : widget->actions()) add(action->text());
        if (auto* menu = qobject_cast<QMenu*>(widget)) add(menu->title());
    }
    return texts;
}

// The help names the program's controls in bold, exactly as they are captioned; each must be
// on a window the program has. A topic about a window that is not there to look at is left
// out, and said so.
TEST(HelpContent, EveryControlATopicNamesInBoldIsOnAWindow) {
    for (const auto* edition : {&editions::Edition::Win2000(), &editions::Edition::WinNT()}) {
        test::WindowFixture f(*edition);
        // Each call makes the dialog exist as a widget, so that its texts are found by allWidgets
        // below.
        f.window->ExtractorDialog();
        f.window->Preferences().DirectoryMenu(forms::DefaultDirectory::Root);
        f.window->WizardDialog();
        FilesToBackupDialog files(f.program, 0, "Backup1", "C:\\", &f.help, f.window.get());
        f.ui.DirectoryChooser();
        f.ui.FileChooser();
        f.ui.Progress();
        f.ui.Warnings();
        ASSERT_TRUE(
            f.help.ShowContents(edition->IsNT() ? "C:\\P\\BrellixNT.hlp" : "C:\\P\\Brellix2K.hlp"));
        const std::set<QString> shown = ShownTexts();
        // A title counts if some top-level window's title contains it, or if it exactly matches a
        // shown text.
        const auto windowExists = [&shown](const QString& title) {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->windowTitle().contains(title)) return true;
            return shown.count(title) > 0;
        };
        // The window each topic is about, where that is not the main window.
        const std::map<QString, QString> topicWindows = {
            {"topic7.html", "Preferences"},  {"topic8.html", "Preferences"},
            {"topic9.html", "Preferences"},  {"topic10.html", "Preferences"},
            {"topic37.html", "Preferences"}, {"topic12.html", "Files to Backup"},
        };
        const HelpEdition helpEdition = edition->IsNT() ? HelpEdition::NT : HelpEdition::Win2000;
        // The match is non-greedy and may span lines, so each bold run is captured separately even
        // when it wraps.
        const QRegularExpression bold("<b>(.*?)</b>",
                                      QRegularExpression::DotMatchesEverythingOption);
        const QDir folder(HelpSystem::DefaultHelpDirectory());
        for (const QString& page : folder.entryList({"*.html"})) {
            const auto window = topicWindows.find(page);
            // A page about a missing window fails once and its bold names are not checked.
            if (window != topicWindows.end() && !windowExists(window->second)) {
                ADD_FAILURE() << page.toStdString() << " is about a window \""
                              << window->second.toStdString() << "\" the program does not have";
                continue;
            }
            QFile file(folder.filePath(page));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // Pages are expanded for the edition first, so only wording that edition shows is
            // checked.
            const QString html =
                QString::fromStdString(ExpandHelpText(file.readAll().toStdString(), helpEdition));
            for (auto match = bold.globalMatch(html); match.hasNext();) {
                QString name = match.next().captured(1);
                // The entity is decoded before '&' is removed, matching how shown texts lose their
                // mnemonic marks.
                name.replace("&amp;", "&").remove('&');
                name = name.simplified();
                EXPECT_TRUE(shown.count(name))
                    << page.toStdString() << " (" << edition->title << ") names \""
                    << name.toStdString() << "\", which no window shows";
            }
        }
    }
}

}  // namespace
}  // namespace brx::ui
