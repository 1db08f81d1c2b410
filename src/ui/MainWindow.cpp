/*
 * Builds the program's fixed-size, frameless main window by hand. A red title panel drags the
 * window and holds the help, minimize and exit buttons, a left column holds the two wizard
 * buttons, a tab bar sits over a stack of pages, and a status bar runs along the bottom. Tab i
 * shows page i for the seven tabbed pages; the introduction page comes last in the stack and shows
 * at start with no tab drawn as chosen. Buttons hand their work to MainActions, the dialogs and
 * the help system, many through Guarded so errors stop at the error display. LoadFromProgram fills
 * the widgets from the settings and runs again after each dialog or action that may change them,
 * while the check boxes write back as they change.
 */
#include "ui/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "disks/Emergency.h"
#include "forms/Wizard.h"
#include "platform/Error.h"
#include "restore/RestoreSources.h"
#include "ui/Extractor.h"
#include "ui/FilesToBackup.h"
#include "ui/Guarded.h"
#include "ui/HelpWindow.h"
#include "ui/PreferencesDialog.h"
#include "ui/ProgressWindow.h"
#include "ui/Wizard.h"

namespace brx::ui {

namespace {

// Pixel sizes of the title panel, the left column and the status bar. In the 244-pixel-high window
// the column gets 244 − 30 − 20 = 194.
constexpr int kTitleHeight = 30;
constexpr int kColumnWidth = 80;
constexpr int kStatusHeight = 20;
const QColor kTitleRed(176, 16, 16);

// The help topic of each page, for the title bar's help button.
const char* const kPageTopics[] = {"Topic1", "Topic2", "Topic3", "Topic35",
                                   "Topic4", "Topic5", "Topic23"};

}  // namespace

void MainTabBar::SetNoneChosen(bool none) {
    // update() repaints at once, so the switch between the two ways of drawing shows without
    // waiting.
    m_noneChosen = none;
    update();
}

void MainTabBar::paintEvent(QPaintEvent* event) {
    if (!m_noneChosen) {
        QTabBar::paintEvent(event);
        return;
    }
    // While the introduction page shows, every tab is drawn as not chosen.
    QStylePainter painter(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        // Clearing Selected and HasFocus draws every tab as unchosen, even though the bar still
        // has a current index.
        option.state &= ~QStyle::State_Selected;
        option.state &= ~QStyle::State_HasFocus;
        painter.drawControl(QStyle::CE_TabBarTab, option);
    }
}

MainWindow::MainWindow(core::Program& program, MainActions& actions, HelpSystem& help,
                       QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_program(program),
      m_actions(actions),
      m_help(help) {
    const bool nt = program.edition.IsNT();
    setWindowTitle(QString::fromStdString(program.edition.title));
    setObjectName("MainWindow");
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    // NT's window is 8 pixels wider, and every geometry below derives from this width.
    const int width = nt ? 491 : 483;
    setFixedSize(width, 244);

    auto* title = BuildTitlePanel();
    title->setGeometry(0, 0, width, kTitleHeight);
    auto* column = BuildLeftColumn();
    column->setGeometry(0, kTitleHeight, kColumnWidth, 244 - kTitleHeight - kStatusHeight);

    m_tabs = new MainTabBar(this);
    m_tabs->setObjectName("Tabs");
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(true);
    m_tabs->setUsesScrollButtons(false);
    // Seven captions share the width beside the column: small type, little padding.
    QFont tabFont = font();
    tabFont.setPixelSize(10);
    m_tabs->setFont(tabFont);
    m_tabs->setStyleSheet(
        "QTabBar::tab { padding: 3px 5px; margin-right: 1px; border: 1px solid #9a9a9a;"
        " border-bottom: none; border-top-left-radius: 3px; border-top-right-radius: 3px;"
        " background: #dcdcdc; }"
        "QTabBar::tab:selected { background: #f4f4f4; }");
    // The tabs are added in the same order as the pages below, so tab i shows page i.
    for (const char* caption : {"Backup", "Dazur Edozi", "DorAdur", "Extractor", "Boot Disk"})
        m_tabs->addTab(caption);
    m_tabs->addTab(nt ? "NT Repair" : "Repair");
    m_tabs->addTab("Help");
    // The bar starts 2 px under the title panel and is 22 high, so it meets the page stack at
    // kTitleHeight + 23.
    m_tabs->setGeometry(kColumnWidth, kTitleHeight + 2, width - kColumnWidth - 2, 22);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName("Pages");
    m_pages->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    // The pages fill the space from under the tabs to 2 px above the status bar: 244 − 30 − 23 −
    // 20 − 2 = 169 high.
    m_pages->setGeometry(kColumnWidth, kTitleHeight + 23, width - kColumnWidth - 2,
                         244 - kTitleHeight - 23 - kStatusHeight - 2);
    // The introduction page is added last, after the seven pages that have tabs, so no tab leads
    // to it.
    for (QWidget* page :
         {BuildBackupPage(), BuildDazurEdoziPage(), BuildDorAdurPage(), BuildExtractorPage(),
          BuildBootDiskPage(), BuildRepairPage(), BuildHelpPage(), BuildIntroductionPage()})
        m_pages->addWidget(page);

    m_status = new StatusBar(nt ? 1000 : 100, this);
    m_status->setObjectName("StatusBar");
    m_status->setGeometry(0, 244 - kStatusHeight, width, kStatusHeight);
    // The status bar's scrolling switch goes straight into the settings.
    connect(m_status, &StatusBar::ScrollingToggled, this,
            [this](bool on) { m_program.settings.marqueeScroll = on; });

    // A click on any tab, the one drawn first included, leaves the introduction page for good.
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        // tabBarClicked reports -1 for a click outside every tab.
        if (index >= 0) ShowPage(index);
    });
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        // While no tab is drawn as chosen, a change to tab 0 does not leave the introduction; a
        // change to any other tab does, and a click on tab 0 is caught by the handler above.
        if (!m_tabs->NoneChosen() || index != 0) ShowPage(index);
    });
    BuildTroubleshooterMenu();
    // The window opens on the introduction page.
    ShowPage(kIntroductionPage);
}

MainWindow::~MainWindow() = default;

QWidget* MainWindow::BuildTitlePanel() {
    m_titlePanel = new QWidget(this);
    m_titlePanel->setObjectName("TitlePanel");
    // Auto-fill paints the red Window colour behind the panel, and white text keeps its buttons
    // readable.
    m_titlePanel->setAutoFillBackground(true);
    QPalette palette = m_titlePanel->palette();
    palette.setColor(QPalette::Window, kTitleRed);
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::ButtonText, Qt::white);
    m_titlePanel->setPalette(palette);
    // With the filter installed, a left press on the panel starts a window move (see eventFilter).
    // The logo gets the same filter below.
    m_titlePanel->installEventFilter(this);

    auto* logo = new QLabel(m_titlePanel);
    logo->setObjectName("Logo");
    QFont logoFont = font();
    logoFont.setPixelSize(17);
    logoFont.setBold(true);
    logoFont.setItalic(true);
    logo->setFont(logoFont);
    logo->setText(QString::fromStdString(m_program.edition.title));
    logo->setGeometry(10, 0, 260, kTitleHeight);
    logo->installEventFilter(this);

    struct TitleButton {
        const char* name;
        const char* text;
        const char* hint;
        std::function<void()> action;
    };
    const TitleButton buttons[] = {
        {"HelpButton", "?", "Help", [this] { HelpForPage(); }},
        {"MinimizeButton", "_", "Minimize Brellix", [] { MinimizeApplication(); }},
        {"ExitButton", "X", "Exit Brellix", [this] { close(); }},
    };
    // Three 24-px buttons on a 26-px pitch, right-aligned. For width 483 they start at x = 401,
    // 427 and 453.
    int x = (m_program.edition.IsNT() ? 491 : 483) - 3 * 26 - 4;
    for (const TitleButton& spec : buttons) {
        auto* button = new QToolButton(m_titlePanel);
        button->setObjectName(spec.name);
        button->setText(spec.text);
        button->setToolTip(spec.hint);
        button->setAutoRaise(true);
        QFont bold = font();
        bold.setBold(true);
        bold.setPixelSize(13);
        button->setFont(bold);
        button->setGeometry(x, 4, 24, 22);
        connect(button, &QToolButton::clicked, this, spec.action);
        x += 26;
    }
    return m_titlePanel;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The title panel and its logo move the window, as a title bar would.
    if (event->type() == QEvent::MouseButtonPress && windowHandle() &&
        (watched == m_titlePanel || watched->objectName() == "Logo")) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The window system takes over the drag, and returning true keeps the press from the
            // panel; other buttons and events pass on unchanged.
            windowHandle()->startSystemMove();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* MainWindow::BuildLeftColumn() {
    auto* column = new QWidget(this);
    struct WizardButton {
        const char* name;
        const char* label;
        const char* key;
        QStyle::StandardPixmap icon;
        int top;
        int page;
    };
    // Each wizard button opens the wizard at its form's first page, and its label sits 40 px under
    // the button's top.
    for (const WizardButton& spec :
         {WizardButton{"BackupWizardButton", "Backup &Wizard", "Alt+W", QStyle::SP_DialogSaveButton,
                       4, forms::kBackup0},
          WizardButton{"RestoreWizardButton", "Restore Wi&zard", "Alt+Z", QStyle::SP_BrowserReload,
                       70, forms::kRestore0}}) {
        auto* button = new QToolButton(column);
        button->setObjectName(spec.name);
        button->setIcon(style()->standardIcon(spec.icon));
        button->setIconSize(QSize(28, 28));
        button->setGeometry(16, spec.top, 48, 40);
        // The label's mnemonic presses the picture button above it.
        button->setShortcut(QKeySequence(spec.key));
        connect(button, &QToolButton::clicked, this,
                [this, page = spec.page] { OpenWizard(page); });
        auto* label = new QLabel(spec.label, column);
        QFont labelFont = font();
        labelFont.setPixelSize(10);
        label->setFont(labelFont);
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(0, spec.top + 40, kColumnWidth, 16);
        label->setBuddy(button);
    }
    auto* exit = new QPushButton("E&xit", column);
    exit->setObjectName("ExitTextButton");
    exit->setGeometry(8, 152, 64, 24);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    return column;
}

// Places a label aligned top-left at a fixed spot on a page, wrapping words when `wrap` is set.
QLabel* MainWindow::Text(QWidget* page, const QString& text, QRect where, bool wrap) {
    auto* label = new QLabel(text, page);
    label->setWordWrap(wrap);
    label->setGeometry(where);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A large bold button with a 24-px standard icon, placed at a fixed spot.
QPushButton* MainWindow::BigButton(QWidget* page, const QString& caption, const QString& hint,
                                   QRect where, QStyle::StandardPixmap icon) {
    auto* button = new QPushButton(style()->standardIcon(icon), caption, page);
    button->setIconSize(QSize(24, 24));
    QFont bold = font();
    bold.setBold(true);
    bold.setPixelSize(12);
    button->setFont(bold);
    button->setToolTip(hint);
    button->setGeometry(where);
    return button;
}

QWidget* MainWindow::BuildBackupPage() {
    auto* page = new QWidget;
    Text(page, "Backs up the files in the checked backup configs below.", {8, 4, 370, 16});
    // The boxes sit in two columns 120 px apart and rows 20 px apart: i = 3 lands at x = 132, y =
    // 44.
    for (int i = 0; i < core::kConfigurations; ++i) {
        auto* box = new QCheckBox(QString("Config %1").arg(i + 1), page);
        box->setObjectName(QString("ConfigBox%1").arg(i + 1));
        box->setGeometry(12 + (i % 2) * 120, 24 + (i / 2) * 20, 116, 18);
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) {
            // Skipped while LoadFromProgram fills the boxes, so setting them from the settings
            // does not write into those same settings mid-load.
            if (!m_loading) m_program.settings.configTicks[i] = on;
        });
        m_configBoxes[i] = box;
    }
    auto* backup = BigButton(page, "&Backup", "Click Here to Backup the Windows Configuration",
                             {258, 24, 118, 40}, QStyle::SP_DialogSaveButton);
    backup->setObjectName("BackupButton");
    connect(backup, &QPushButton::clicked, this, [this] { Backup(); });
    Text(page, "Click on the Change Backup Properties button to setup and change the Configs.",
         {8, 72, 370, 30});
    auto* properties = new QPushButton("&Change Backup Properties", page);
    properties->setObjectName("ChangePropertiesButton");
    properties->setToolTip("Change Method of Backup, Target, Compress, and Which Registry");
    properties->setGeometry(90, 108, 200, 26);
    connect(properties, &QPushButton::clicked, this,
            [this] { OpenPreferences(forms::kBackupPropertiesPage, forms::kIntroductionTab); });
    return page;
}

QWidget* MainWindow::BuildDazurEdoziPage() {
    auto* page = new QWidget;
    auto* sourceLabel =
        Text(page,
             "&1. Choose Backup to Restore (to see a list of available backups, click on an item):",
             {8, 2, 376, 28});
    m_restoreSource = new QComboBox(page);
    m_restoreSource->setObjectName("RestoreSource");
    // QComboBox::activated fires only on a choice by the user, not when code sets the index.
    m_restoreSource->addItems({"Spare Registry", "Brellix Backups", "Diskette", "Repair Registry"});
    m_restoreSource->setGeometry(8, 30, 240, 22);
    sourceLabel->setBuddy(m_restoreSource);
    QLabel* extentLabel = Text(page, "&2. Select Extent to Restore:", {8, 56, 240, 16});
    m_winCrash = new QCheckBox("&Windows Crash (Registry)", page);
    m_winCrash->setObjectName("WinCrash");
    m_winCrash->setGeometry(12, 72, 236, 18);
    // The mnemonic of the extent heading moves focus to the first extent box.
    extentLabel->setBuddy(m_winCrash);
    m_winUsers = new QCheckBox("&Another Type of Crash (WinConfig)", page);
    m_winUsers->setObjectName("WinUsers");
    m_winUsers->setGeometry(12, 90, 236, 18);
    m_userFiles = new QCheckBox("&Lost User Data (User Profile)", page);
    m_userFiles->setObjectName("UserFiles");
    m_userFiles->setGeometry(12, 108, 236, 18);
    auto* restore = BigButton(page, "&3. Restore", "Click Here to Restore Windows.",
                              {258, 56, 118, 40}, QStyle::SP_BrowserReload);
    restore->setObjectName("RestoreButton");
    m_restartLabel = Text(page, "Windows will Restart", {262, 100, 118, 16}, false);
    m_restartLabel->setObjectName("RestartLabel");
    m_backupList = new QMenu(this);
    m_backupList->setObjectName("BackupListMenu");
    connect(m_restoreSource, &QComboBox::activated, this, &MainWindow::ChooseRestoreSource);
    connect(restore, &QPushButton::clicked, this, &MainWindow::StartRestore);
    // clicked, unlike toggled, fires only on user clicks, so setting the boxes from code never
    // reaches ClickExtent. The three boxes pass extents 0, 1 and 2.
    connect(m_winCrash, &QCheckBox::clicked, this, [this](bool on) { ClickExtent(0, on); });
    connect(m_winUsers, &QCheckBox::clicked, this, [this](bool on) { ClickExtent(1, on); });
    connect(m_userFiles, &QCheckBox::clicked, this, [this](bool on) { ClickExtent(2, on); });
    return page;
}

QWidget* MainWindow::BuildDorAdurPage() {
    auto* page = new QWidget;
    Text(page,
         "DorAdur rebuilds the registry removing useless blanks, reordering the entries, and "
         "giving you a smaller and better running Registry.",
         {8, 4, 376, 44});
    Text(page, "If you have an error in the Registry this may correct it.", {8, 50, 376, 16});
    auto* dorAdur = BigButton(page, "&DorAdur", "Click Here to Clean up and Rebuild the Registry",
                              {40, 76, 130, 44}, QStyle::SP_BrowserReload);
    dorAdur->setObjectName("DorAdurButton");
    m_undoDorAdur = new QPushButton("&Undo DorAdur", page);
    m_undoDorAdur->setObjectName("UndoDorAdurButton");
    m_undoDorAdur->setToolTip("Undo last DorAdur");
    m_undoDorAdur->setGeometry(210, 84, 130, 28);
    // Both DorAdur buttons run through Guarded, so a failing run ends at the error display inside
    // the handler.
    connect(dorAdur, &QPushButton::clicked, this,
            [this] { Guarded([this] { m_actions.DorAdur(); }); });
    connect(m_undoDorAdur, &QPushButton::clicked, this,
            [this] { Guarded([this] { m_actions.UndoDorAdur(); }); });
    return page;
}

QWidget* MainWindow::BuildExtractorPage() {
    auto* page = new QWidget;
    Text(page,
         "Use the Extractor to select files and extract them from a compressed Brellix Backup.",
         {8, 2, 376, 28});
    Text(page,
         "Dazur Edozi extracts all files in a category whereas the Extractor allows you to open "
         "up a Backup file and choose which files to extract.",
         {8, 32, 376, 42});
    Text(page, "Click on the big Extractor button to open the Extractor dialog box.",
         {8, 76, 376, 16});
    auto* extractor = BigButton(
        page, "&Extractor",
        "Click here to see the contents of a backup file and extract individual files from it.",
        {128, 98, 130, 40}, QStyle::SP_DirOpenIcon);
    extractor->setObjectName("ExtractorButton");
    // The Extractor dialog is made once and kept; exec runs it modally.
    connect(extractor, &QPushButton::clicked, this, [this] { ExtractorDialog().exec(); });
    return page;
}

QWidget* MainWindow::BuildBootDiskPage() {
    auto* page = new QWidget;
    const bool nt = m_program.edition.IsNT();
    QLabel* heading = Text(
        page, nt ? "Reformats and Makes a Boot Disk." : "Reformats and Makes a Boot Disk and ERD.",
        {8, 2, 376, 16});
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    QString text = QString(
                       "If the computer does not get to the first screen that lets you choose "
                       "between %1 and another operating system (like, Win95 or DOS) when "
                       "starting, insert this bootup diskette and restart the computer.")
                       .arg(nt ? "WinNT" : "Win2000");
    // Only the Win2000 edition's diskette also serves as an ERD.
    if (!nt) text += "  This diskette can also be used as an Emergency Repair Disk (ERD).";
    Text(page, text, {8, 20, 376, 72});
    auto* bootDisk = BigButton(page, "&Boot Disk", "Click Here to Make a Brellix Bootup Diskette.",
                               {128, 96, 130, 40}, QStyle::SP_DriveFDIcon);
    bootDisk->setObjectName("BootDiskButton");
    connect(bootDisk, &QPushButton::clicked, this,
            [this] { Guarded([this] { m_actions.MakeBootDisk(); }); });
    return page;
}

QWidget* MainWindow::BuildRepairPage() {
    auto* page = new QWidget;
    const bool nt = m_program.edition.IsNT();
    auto* setup = BigButton(page, "&Setup Disks", "Click Here to Make a Brellix Bootup Diskette.",
                            {8, 0, 120, 36}, QStyle::SP_DriveFDIcon);
    setup->setObjectName("SetupDisksButton");
    connect(setup, &QPushButton::clicked, this,
            [this] { Guarded([this] { disks::MakeSetupDisks(m_program); }); });
    // The Win2000 layout ends here. NT's layout below moves the setup button to the right and adds
    // the repair disk button.
    if (!nt) {
        setup->move(8, 44);
        Text(page, "Creates the 4 Win2000 Setup diskettes", {8, 4, 376, 16});
        Text(page,
             "To use this option you must have the Win2000 CD and four empty, formatted, 1.44mb "
             "diskettes.",
             {8, 20, 376, 24});
        auto* troubleshooters = new QPushButton("Windows Troubleshooters (click for list)", page);
        troubleshooters->setObjectName("TroubleshootersButton");
        troubleshooters->setToolTip("Click Here for a list of Windows Troubleshooters");
        troubleshooters->setGeometry(8, 100, 372, 26);
        connect(troubleshooters, &QPushButton::clicked, this,
                [this, troubleshooters] { ShowTroubleshooterMenu(troubleshooters); });
        return page;
    }
    setup->move(256, 6);
    Text(page, "Creates the 3 WinNT Setup diskettes", {8, 2, 244, 16});
    Text(page,
         "To use this option you must have the WinNT CD and three empty, formatted, 1.44mb "
         "diskettes.",
         {8, 18, 244, 44});
    Text(page, "Updates Repair directory and makes Repair disk.", {8, 66, 244, 30});
    Text(page,
         "After starting the computer with the 3 setup disks, this diskette or directory can be "
         "used to repair the registry.",
         {8, 98, 244, 60});
    auto* repair = BigButton(page, "&Repair Disk", "Click Here to Make a Brellix Bootup Diskette.",
                             {256, 80, 120, 36}, QStyle::SP_DriveFDIcon);
    repair->setObjectName("RepairDiskButton");
    connect(repair, &QPushButton::clicked, this,
            [this] { Guarded([this] { disks::MakeRepairDisk(m_program); }); });
    return page;
}

QWidget* MainWindow::BuildHelpPage() {
    auto* page = new QWidget;
    const bool nt = m_program.edition.IsNT();
    auto* help = BigButton(page, "&Help", "Click Here to go to Help.", {8, 8, 110, 40},
                           QStyle::SP_DialogHelpButton);
    help->setObjectName("HelpContentsButton");
    // Help requests go straight to the help system; a help file it does not recognise shows
    // nothing.
    connect(help, &QPushButton::clicked, this,
            [this] { m_help.ShowContents(m_program.paths.helpFile); });
    auto* preferences = new QPushButton("&Preferences, Settings, Backup Manager", page);
    preferences->setObjectName("PreferencesButton");
    preferences->setToolTip("Show and change settings.");
    preferences->setGeometry(128, 8, 252, 24);
    connect(preferences, &QPushButton::clicked, this, [this] { OpenPreferences(); });
    auto* tutorial = new QPushButton(
        nt ? "&Quick Tutorial to Brellix NT" : "&Quick Tutorial to Brellix 2000", page);
    tutorial->setObjectName("TutorialButton");
    tutorial->setToolTip("Step-by-step instructions for using Brellix.");
    tutorial->setGeometry(128, 38, 252, 24);
    connect(tutorial, &QPushButton::clicked, this,
            [this] { m_help.ShowTopic(m_program.paths.helpFile + ">tutorial", "Topic23"); });
    // NT puts the troubleshooter button here; Win2000 has it on the Repair page.
    if (nt) {
        auto* troubleshooters = new QPushButton("Windows &Troubleshooters (click for list)", page);
        troubleshooters->setObjectName("TroubleshootersButton");
        troubleshooters->setToolTip("Click Here for a list of Windows Troubleshooters");
        troubleshooters->setGeometry(8, 100, 372, 26);
        connect(troubleshooters, &QPushButton::clicked, this,
                [this, troubleshooters] { ShowTroubleshooterMenu(troubleshooters); });
    }
    return page;
}

QWidget* MainWindow::BuildIntroductionPage() {
    auto* page = new QWidget;
    auto* heading = new QLabel("4 Utilities in 1", page);
    heading->setObjectName("IntroductionHeading");
    QFont big = font();
    big.setPixelSize(20);
    big.setBold(true);
    heading->setFont(big);
    QPalette red = heading->palette();
    red.setColor(QPalette::WindowText, QColor(200, 0, 0));
    heading->setPalette(red);
    heading->setAlignment(Qt::AlignCenter);
    heading->setGeometry(0, 2, 386, 26);
    struct Blurb {
        const char* head;
        const char* text;
    };
    const Blurb blurbs[] = {
        {"Dazur Edozi", "restores from a Windows Crash in minutes"},
        {"DorAdur", "without the DorAdur process your Registry will never get smaller."},
        {"Troubleshooters", "help for Windows problems (see Repair tab)"},
        {"Backup", "compress important files for later extraction."},
    };
    // The blurbs stack in 28-px rows from y = 32, so the fourth starts at y = 116.
    int y = 32;
    for (const Blurb& blurb : blurbs) {
        auto* head = new QLabel(blurb.head, page);
        QFont bold = font();
        bold.setBold(true);
        head->setFont(bold);
        head->setGeometry(10, y, 110, 28);
        head->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        Text(page, blurb.text, {124, y, 262, 28});
        y += 28;
    }
    return page;
}

void MainWindow::BuildTroubleshooterMenu() {
    m_troubleshooters = new QMenu(this);
    m_troubleshooters->setObjectName("TroubleshooterMenu");
    const auto& list = disks::Troubleshooters(m_program.edition);
    // Each menu item carries its list index, which OpenTroubleshooter takes.
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        QAction* item = m_troubleshooters->addAction(QString::fromStdString(list[i].caption));
        connect(item, &QAction::triggered, this,
                [this, i] { Guarded([this, i] { m_actions.OpenTroubleshooter(i); }); });
    }
}

void MainWindow::ShowTroubleshooterMenu(QPushButton* button) {
    // Opens the menu 28 px below the button's top, just under the 26-px-high button.
    m_troubleshooters->popup(button->mapToGlobal(QPoint(0, 28)));
}

Extractor& MainWindow::ExtractorDialog() {
    // Made on first use and kept, so it holds its state between openings. Before it reads a
    // medium, the actions are told whether that medium is removable.
    if (!m_extractor) {
        m_extractor = std::make_unique<Extractor>(m_program, &m_help, this);
        m_extractor->onReadingMedium = [this](bool removable) {
            m_actions.PrepareReading(removable);
        };
    }
    return *m_extractor;
}

PreferencesDialog& MainWindow::Preferences() {
    if (!m_preferences) {
        m_preferences = std::make_unique<PreferencesDialog>(m_program, &m_help, this);
        // A changed backup-set list shows on the Dazur Edozi page as well.
        m_preferences->Model().listFilled = [this] {
            // Runs only when the actions have a restore page. A failing refill shows its error,
            // and the page is refreshed anyway.
            if (restore::RestorePage* page = m_actions.RestorePage()) {
                Guarded([page] { page->FillBackupList(); });
                RefreshRestorePage();
            }
        };
    }
    return *m_preferences;
}

void MainWindow::OpenPreferences(int page, int tab) {
    Preferences().Open(page, tab);
    // Names, ticks and what can be ticked follow a save or a Cancel.
    LoadFromProgram();
    // The status bar text is asked of the actions again after the dialog.
    RefreshMarquee();
}

Wizard& MainWindow::WizardDialog() {
    if (!m_wizard) {
        // The model is made before the dialog that takes it, and both live as long as this window.
        m_wizardModel = std::make_unique<forms::Wizard>(m_program, m_actions.Runs());
        forms::Wizard& model = *m_wizardModel;
        // Finish presses this window's own buttons.
        model.backup = [this] { Backup(); };
        model.restore = [this] { StartRestore(); };
        model.extractor = [this] { ExtractorDialog().exec(); };
        model.changed = [this] { LoadFromProgram(); };
        // EditPackage gets a copy of the name, with the wizard as its parent window.
        model.editPackage = [this](const std::string& name, int index) {
            std::string edited = name;
            EditPackage(m_program, index, edited, m_wizard.get(), &m_help);
        };
        m_wizard = std::make_unique<Wizard>(m_program, model, this);
    }
    return *m_wizard;
}

void MainWindow::OpenWizard(int page) {
    Wizard& wizard = WizardDialog();
    wizard.Open(page);
    // exec blocks until the wizard closes; the window then reloads whatever the wizard changed.
    wizard.exec();
    LoadFromProgram();
}

void MainWindow::LoadFromProgram() {
    // Paired with the reset below, this keeps the config boxes' toggled handler from writing back
    // while the boxes are filled.
    m_loading = true;
    const core::SettingsModel& settings = m_program.settings;
    for (int i = 0; i < core::kConfigurations; ++i) {
        m_configBoxes[i]->setText(QString::fromStdString(settings.configNames[i]));
        m_configBoxes[i]->setChecked(settings.configTicks[i]);
        // Configurations 2 to 4 can be ticked only once they have a target.
        m_configBoxes[i]->setEnabled(i == 0 || settings.configDefined[i]);
    }
    m_status->SetScrolling(settings.marqueeScroll);
    // Undo DorAdur is enabled only while the program's facts show a DorAdur to undo.
    m_undoDorAdur->setEnabled(m_program.facts.undoDorAdur);
    m_loading = false;
    // Runs after m_loading is cleared, so changes made by the restore page refresh are not
    // suppressed.
    RefreshRestorePage();
}

void MainWindow::RefreshMarquee() {
    std::string text;
    // When MarqueeText fails, its error is shown and the status bar text becomes empty.
    Guarded([&] { text = m_actions.MarqueeText(); });
    m_status->SetText(QString::fromStdString(text));
}

void MainWindow::ShowPage(int page) {
    // The introduction keeps the tab bar's current index and only stops drawing a tab as chosen.
    if (page == kIntroductionPage) {
        m_tabs->SetNoneChosen(true);
    } else {
        m_tabs->SetNoneChosen(false);
        if (m_tabs->currentIndex() != page) {
            // Signals are blocked, so setting the index does not re-enter ShowPage through
            // currentChanged.
            const QSignalBlocker block(m_tabs);
            m_tabs->setCurrentIndex(page);
        }
    }
    m_pages->setCurrentIndex(page);
}

int MainWindow::CurrentPage() const {
    return m_pages->currentIndex();
}

void MainWindow::Backup() {
    bool close = false;
    // BackupTicked tells whether the window should close; an error leaves it open. The settings
    // are reloaded either way.
    Guarded([&] { close = m_actions.BackupTicked(); });
    LoadFromProgram();
    if (close) this->close();
}

void MainWindow::HelpForPage() {
    const int page = CurrentPage();
    // The introduction page, and any index past it, has no topic. kPageTopics[i] belongs to tab i,
    // so the Help page (6) opens Topic23.
    if (page < 0 || page >= kIntroductionPage) return;
    m_help.ShowTopic(m_program.paths.helpFile, kPageTopics[page]);
}

// The numeric F1 context of the current page, which TopicForContext turns into a topic. Pages not
// listed use context 1.
int MainWindow::HelpContext() const {
    switch (CurrentPage()) {
        case kDazurEdoziPage:
            return 3;
        case kBootDiskPage:
            return 14;
        case kDorAdurPage:
            // DorAdur's context depends on the edition: 2 for NT, 1 otherwise.
            return m_program.edition.IsNT() ? 2 : 1;
        default:
            return 1;
    }
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        m_help.ShowContext(m_program.paths.helpFile, HelpContext());
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    Guarded([this] {
        // An error from onClosing is shown but does not stop the close.
        if (onClosing) onClosing();
    });
    // Quitting the event loop ends the program once this window closes, whatever other windows are
    // open.
    QCoreApplication::quit();
    event->accept();
}

void MainWindow::Guarded(const std::function<void()>& action) {
    // The success flag is dropped; callers that need a result set it from inside the action.
    RunGuarded(m_program, action);
}

}  // namespace brx::ui
