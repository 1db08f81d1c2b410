/*
 * Builds the preferences window: a navigation tree on the left selects a page of a stacked widget,
 * and OK, Cancel, Apply and Help buttons sit below, all at fixed geometry. Each control writes its
 * change into m_model, and LoadControls copies the model back into the controls. While it does,
 * m_loading is set so the handlers ignore the signals that this copying fires. The Backup Manager
 * and Desktop Icons pages live in host widgets that BuildHostedPages fills once the stack exists.
 * Model calls that can fail run through Guarded, and every show runs Activate, which reloads
 * everything from the model.
 */
#include "ui/PreferencesDialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "platform/Error.h"
#include "ui/FilesToBackup.h"
#include "ui/Guarded.h"
#include "ui/HelpWindow.h"

namespace brx::ui {

namespace {

// Data roles on navigation nodes: the stack page index, and the properties tab index.
constexpr int kPageRole = Qt::UserRole;
constexpr int kTabRole = Qt::UserRole + 1;

// Short converter from std::string to QString, used by every model-to-control copy.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QLabel* Wrapped(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// The box is created without a parent; the layout it is added to later gives it one.
QCheckBox* Check(const QString& text, const char* name, const QString& hint = {}) {
    auto* box = new QCheckBox(text);
    box->setObjectName(name);
    if (!hint.isEmpty()) box->setToolTip(hint);
    return box;
}

// Parallel arrays indexed like forms::DefaultDirectory, since BuildAdvancedPage casts the loop
// index to that enum: the button caption with its mnemonic, and the object-name prefix.
constexpr const char* kDirectoryButtons[] = {"&Root", "&Startup", "&Temp", "&User"};
constexpr const char* kDirectoryNames[] = {"Root", "Startup", "Temp", "User"};

}  // namespace

// The droppedDown hook, if set, runs before the list opens, so the model is told before the user
// can pick an entry.
void ConfigCombo::showPopup() {
    if (droppedDown) droppedDown();
    QComboBox::showPopup();
}

PreferencesDialog::PreferencesDialog(core::Program& program, HelpSystem* help, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowTitleHint),
      m_program(program),
      m_model(program),
      m_help(help) {
    setObjectName("PreferencesDialog");
    setWindowTitle(Q(program.edition.title + " Preferences"));
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    // The size is fixed, and every child below is placed by absolute geometry inside it.
    setFixedSize(570, 295);

    auto* contents = new QLabel("Contents", this);
    contents->setGeometry(6, 4, 140, 16);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName("NavigationTree");
    m_tree->setHeaderHidden(true);
    m_tree->setGeometry(6, 20, 140, 236);
    BuildTree();

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName("PreferencePages");
    m_pages->setGeometry(152, 4, 412, 252);
    // The order of insertion sets each page's index. ShowPage passes the forms page constants
    // straight to setCurrentIndex, so this order must match them: manager, properties, automation,
    // advanced, icons, names.
    m_pages->addWidget(BuildHost(m_managerHost, "BackupManagerHost"));
    m_pages->addWidget(BuildPropertiesPage());
    m_pages->addWidget(BuildAutomationPage());
    m_pages->addWidget(BuildAdvancedPage());
    m_pages->addWidget(BuildHost(m_iconsHost, "DesktopIconsHost"));
    m_pages->addWidget(BuildNamesPage());
    // Runs after both BuildHost calls, which set m_managerHost and m_iconsHost through their
    // reference parameter.
    BuildHostedPages();

    // Makes a fixed 80 by 24 button on the bottom row at x. autoDefault is off, so only OK reacts
    // to Enter.
    const auto button = [this](const QString& text, const char* name, int x) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->setGeometry(x, 264, 80, 24);
        return b;
    };
    m_ok = button("O K", "OkButton", 236);
    m_ok->setDefault(true);
    auto* cancel = button("Cancel", "CancelButton", 318);
    m_apply = button("&Apply", "ApplyButton", 400);
    // Apply starts disabled; from then on it follows m_model.applyEnabled after each load or
    // manager change.
    m_apply->setEnabled(false);
    auto* helpButton = button("&Help", "HelpButton", 482);
    connect(m_ok, &QPushButton::clicked, this, [this] { Ok(); });
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(m_apply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(helpButton, &QPushButton::clicked, this, [this] { Help(); });

    // Opens on the Introduction tab of Backup Properties.
    ShowPage(forms::kBackupPropertiesPage, forms::kIntroductionTab);
}

void PreferencesDialog::BuildTree() {
    // Stores the page and tab on a node, so a click needs no lookup by caption.
    const auto node = [](QTreeWidgetItem* item, int page, int tab) {
        item->setData(0, kPageRole, page);
        item->setData(0, kTabRole, tab);
        return item;
    };
    m_tree->addTopLevelItem(
        node(new QTreeWidgetItem({"Backup Manager"}), forms::kBackupManagerPage, 0));
    auto* properties = node(new QTreeWidgetItem({"Backup Properties"}),
                            forms::kBackupPropertiesPage, forms::kIntroductionTab);
    m_tree->addTopLevelItem(properties);
    const std::pair<const char*, int> tabs[] = {{"Introduction", forms::kIntroductionTab},
                                                {"Settings", forms::kSettingsTab},
                                                {"WinFiles", forms::kWinFilesTab},
                                                {"Other Files", forms::kOtherFilesTab},
                                                {"Miscellaneous", forms::kMiscTab}};
    // Each properties tab gets a child node carrying its tab index; ShowPage needs these children
    // to mark a tab.
    for (const auto& [caption, tab] : tabs)
        properties->addChild(
            node(new QTreeWidgetItem({caption}), forms::kBackupPropertiesPage, tab));
    m_tree->addTopLevelItem(
        node(new QTreeWidgetItem({"Backup Names"}), forms::kBackupNamesPage, 0));
    m_tree->addTopLevelItem(node(new QTreeWidgetItem({"Automation"}), forms::kAutomationPage, 0));
    m_tree->addTopLevelItem(
        node(new QTreeWidgetItem({"Desktop Icons"}), forms::kDesktopIconsPage, 0));
    m_tree->addTopLevelItem(node(new QTreeWidgetItem({"Advanced"}), forms::kAdvancedPage, 0));
    // A click shows the node's page and tab. Top-level nodes other than Backup Properties carry
    // tab 0, which ShowPage ignores for them.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        ShowPage(item->data(0, kPageRole).toInt(), item->data(0, kTabRole).toInt());
    });
}

void PreferencesDialog::BuildHostedPages() {
    m_managerPage = new BackupManagerPage(m_program, m_managerHost);
    m_managerHost->layout()->addWidget(m_managerPage);
    m_iconsPage = new DesktopIconsPage(m_program, m_iconsHost);
    m_iconsHost->layout()->addWidget(m_iconsPage);
    // After the model's PreferenceChange, Apply and the target-dependent controls are refreshed,
    // even when the guarded call failed.
    connect(m_managerPage, &BackupManagerPage::preferenceChanged, this, [this] {
        Guarded([this] { m_model.PreferenceChange(); });
        m_apply->setEnabled(m_model.applyEnabled);
        RefreshTargetStates();
    });
    // A deleted, renamed or added set shows everywhere the set list does.
    m_managerPage->Manager().setsChanged = [this] {
        Guarded([this] { m_model.RefreshLists(); });
        LoadPackages();
    };
    // The model edits a package through this hook, which opens EditPackage with the index and the
    // name to change, parented to this dialog, and hands its result back.
    m_model.editPackage = [this](int index, std::string& name) {
        return EditPackage(m_program, index, name, this, m_help);
    };
}

// Creates a margin-free host and stores it through the reference so BuildHostedPages can fill it
// later. It has no parent until the stack takes it.
QWidget* PreferencesDialog::BuildHost(QWidget*& host, const char* name) {
    host = new QWidget;
    host->setObjectName(name);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    return host;
}

// --- Backup Properties ------------------------------------------------------------------------

QWidget* PreferencesDialog::BuildPropertiesPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    auto* configLabel = new QLabel("&Backup Config:");
    m_configCombo = new ConfigCombo;
    m_configCombo->setObjectName("ConfigSelector");
    m_configCombo->setEditable(true);
    // NoInsert: typed text renames the current configuration through EditConfigName and does not
    // add entries.
    m_configCombo->setInsertPolicy(QComboBox::NoInsert);
    m_configCombo->lineEdit()->setMaxLength(forms::kMaxConfigNameLength);
    m_configCombo->setToolTip("Choose which Config to change settings for.");
    configLabel->setBuddy(m_configCombo);
    // One empty item per configuration; LoadControls fills in the names.
    for (int i = 0; i < core::kConfigurations; ++i) m_configCombo->addItem(QString());
    // Opening the drop-down arms the model's switch before any entry can be activated.
    m_configCombo->droppedDown = [this] { m_model.ArmSwitch(); };
    // activated comes only from the user. The controls reload only when ChooseConfiguration
    // returns true; otherwise they stay as they are.
    connect(m_configCombo, &QComboBox::activated, this, [this](int index) {
        if (m_loading) return;
        Guarded([&] {
            if (m_model.ChooseConfiguration(index)) LoadControls();
        });
    });
    connect(m_configCombo, &QComboBox::editTextChanged, this,
            [this](const QString& text) { EditConfigName(text); });
    auto* display = new QPushButton("&Display Config Settings");
    display->setObjectName("DisplayConfigButton");
    connect(display, &QPushButton::clicked, this,
            [this] { Guarded([this] { m_model.DisplayConfigSettings(); }); });
    top->addWidget(configLabel);
    top->addWidget(m_configCombo, 1);
    top->addWidget(display);
    layout->addLayout(top);

    m_tabs = new QTabWidget;
    m_tabs->setObjectName("PropertiesTabs");
    m_tabs->setTabPosition(QTabWidget::South);
    auto* intro = new QWidget;
    auto* introLayout = new QVBoxLayout(intro);
    auto* introText = Wrapped(
        "Brellix allows four different backup configurations.  Choose which configuration you "
        "want to setup from the dropdown box above.  Then change the settings on the tabs below.",
        intro);
    QFont large = introText->font();
    large.setPixelSize(17);
    introText->setFont(large);
    introLayout->addWidget(introText);
    introLayout->addStretch();
    m_tabs->addTab(intro, "Introduction");
    m_tabs->addTab(BuildSettingsTab(), "Settings");
    m_tabs->addTab(BuildWinFilesTab(), "WinFiles");
    m_tabs->addTab(BuildOtherFilesTab(), "Other Files");
    m_tabs->addTab(BuildMiscTab(), "Misc.");
    // A tab change moves the tree's mark to that tab's node, but only while the properties page is
    // the one showing.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int tab) {
        if (CurrentPage() == forms::kBackupPropertiesPage)
            ShowPage(forms::kBackupPropertiesPage, tab);
    });
    layout->addWidget(m_tabs, 1);
    return page;
}

QWidget* PreferencesDialog::BuildSettingsTab() {
    auto* tab = new QWidget;
    auto* grid = new QGridLayout(tab);
    m_backupType = new QComboBox;
    m_backupType->setObjectName("BackupTypeCombo");
    m_backupType->setEditable(true);
    m_backupType->setInsertPolicy(QComboBox::NoInsert);
    for (const char* type : forms::kBackupTypeNames) m_backupType->addItem(type);
    // Negative indexes, such as when no item matches, are ignored.
    connect(m_backupType, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_loading && index >= 0) Guarded([&] { m_model.SetBackupType(index); });
    });
    auto* typeLabel = new QLabel("&Backup Type:");
    typeLabel->setBuddy(m_backupType);
    grid->addWidget(typeLabel, 0, 0);
    grid->addWidget(m_backupType, 0, 1);

    m_target = new QLineEdit;
    m_target->setObjectName("TargetEdit");
    m_target->setToolTip("Location where the backups will be stored.");
    // Each typed change of the target goes to the model, and the controls that depend on the
    // target are then re-enabled or disabled to match.
    connect(m_target, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_loading) return;
        Guarded([&] { m_model.SetTarget(text.toStdString()); });
        RefreshTargetStates();
    });
    auto* browse = new QPushButton("...");
    browse->setObjectName("BrowseTargetButton");
    browse->setToolTip("Browse for Target");
    browse->setFixedWidth(28);
    // The browsed target is written into the box with its signals blocked, so textChanged does not
    // send it back through SetTarget.
    connect(browse, &QPushButton::clicked, this, [this] {
        Guarded([this] { m_model.BrowseTarget(); });
        const QSignalBlocker block(m_target);
        m_target->setText(Q(m_model.Settings().config.target));
        RefreshTargetStates();
    });
    auto* targetLabel = new QLabel("&Target:");
    targetLabel->setBuddy(m_target);
    auto* targetRow = new QHBoxLayout;
    targetRow->addWidget(m_target, 1);
    targetRow->addWidget(browse);
    grid->addWidget(targetLabel, 1, 0);
    grid->addLayout(targetRow, 1, 1);

    m_compress = new QComboBox;
    m_compress->setObjectName("CompressionCombo");
    m_compress->setToolTip("Choose how packed the backup zip files will be.");
    for (const char* level : forms::kCompressionNames) m_compress->addItem(level);
    connect(m_compress, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_loading && index >= 0) m_model.SetCompress(index);
    });
    auto* compressLabel = new QLabel("&Compression Level:");
    compressLabel->setBuddy(m_compress);
    grid->addWidget(compressLabel, 2, 0);
    grid->addWidget(m_compress, 2, 1);

    m_verify =
        Check("Verify Backup - checks for errors in backup after it is created. ", "VerifyCheck");
    connect(m_verify, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading) m_model.SetVerifyBackup(on);
    });
    grid->addWidget(m_verify, 3, 0, 1, 2);
    grid->setRowStretch(4, 1);
    return tab;
}

QWidget* PreferencesDialog::BuildWinFilesTab() {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(4, 4, 4, 2);
    layout->setSpacing(2);
    m_winFiles = new QListWidget;
    m_winFiles->setObjectName("WinFilesList");
    m_winFiles->setToolTip("Check which files to backup.");
    // Two columns: the items flow down and wrap into the second.
    m_winFiles->setFlow(QListView::TopToBottom);
    m_winFiles->setWrapping(true);
    m_winFiles->setResizeMode(QListView::Adjust);
    m_winFiles->setGridSize(QSize(194, 14));
    m_winFiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows follow core::kCheckItemNames. SetCheck uses the row as the index, and LoadControls
    // reads item(i) for each i below core::kCheckItems.
    for (const char* name : core::kCheckItemNames) {
        auto* item = new QListWidgetItem(name, m_winFiles);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // setCheckState in LoadControls also fires itemChanged; m_loading keeps those calls out of the
    // model.
    connect(m_winFiles, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!m_loading) m_model.SetCheck(m_winFiles->row(item), item->checkState() == Qt::Checked);
    });
    layout->addWidget(m_winFiles, 1);
    layout->addWidget(new QLabel("User Profile items are not necessary for Crash Recovery."));
    return tab;
}

QWidget* PreferencesDialog::BuildOtherFilesTab() {
    auto* tab = new QWidget;
    auto* layout = new QGridLayout(tab);
    layout->addWidget(
        new QLabel("All other files that you want to backup will be put in zip files."), 0, 0, 1,
        2);
    m_packages = new QListWidget;
    m_packages->setObjectName("PackageList");
    m_packages->setToolTip(forms::kPackageListHint);
    connect(m_packages, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!m_loading)
            m_model.SetPackageTicked(m_packages->row(item), item->checkState() == Qt::Checked);
    });
    // A click selects the package in the model, and Edit and Delete are enabled as
    // PackageButtonsEnabled then says.
    connect(m_packages, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        m_model.SelectPackage(m_packages->row(item));
        m_editPackage->setEnabled(m_model.PackageButtonsEnabled());
        m_deletePackage->setEnabled(m_model.PackageButtonsEnabled());
    });
    layout->addWidget(m_packages, 1, 0, 4, 1);
    auto* add = new QPushButton("&Add");
    add->setObjectName("AddPackageButton");
    add->setToolTip(forms::kAddPackageHint);
    m_editPackage = new QPushButton("&Edit");
    m_editPackage->setObjectName("EditPackageButton");
    m_editPackage->setToolTip(forms::kEditPackageHint);
    m_deletePackage = new QPushButton("&Delete");
    m_deletePackage->setObjectName("DeletePackageButton");
    m_deletePackage->setToolTip(forms::kDeletePackageHint);
    // Add, Edit and Delete each reload the whole list afterwards, even when the guarded call
    // failed, so the list shows what the model holds.
    connect(add, &QPushButton::clicked, this, [this] {
        Guarded([this] { m_model.AddPackage(); });
        LoadPackages();
    });
    connect(m_editPackage, &QPushButton::clicked, this, [this] {
        Guarded([this] { m_model.EditPackage(); });
        LoadPackages();
    });
    connect(m_deletePackage, &QPushButton::clicked, this, [this] {
        Guarded([this] { m_model.DeletePackage(); });
        LoadPackages();
    });
    layout->addWidget(add, 1, 1);
    layout->addWidget(m_editPackage, 2, 1);
    layout->addWidget(m_deletePackage, 3, 1);
    layout->setRowStretch(4, 1);
    return tab;
}

QWidget* PreferencesDialog::BuildMiscTab() {
    auto* tab = new QWidget;
    auto* layout = new QGridLayout(tab);
    layout->setVerticalSpacing(2);
    m_closeAfter = Check("C&lose Brellix After Backup", "CloseAfterCheck",
                         "If checked Brellix will close after completing a Backup");
    // clicked comes only from the user, not from setChecked in LoadControls, so no m_loading test
    // is needed. The reload then shows what the model made of the click.
    connect(m_closeAfter, &QCheckBox::clicked, this, [this](bool on) {
        Guarded([&] { m_model.ClickCloseAfterBackup(on); });
        LoadControls();
    });
    m_minimize = Check("&Minimize during Backup", "MinimizeCheck");
    connect(m_minimize, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading) m_model.SetMinimize(on);
    });
    m_deleteFiles = Check("&Delete all files on diskette before backing up to diskette.",
                          "DeleteFilesCheck", "This only works for diskettes and removable disks.");
    connect(m_deleteFiles, &QCheckBox::clicked, this, [this](bool on) {
        Guarded([&] { m_model.ClickDeleteFiles(on); });
        LoadControls();
    });
    m_treatAsFixed = Check("&Treat Removable Disk as Fixed Disk", "TreatAsFixedCheck");
    connect(m_treatAsFixed, &QCheckBox::clicked, this, [this](bool on) {
        Guarded([&] { m_model.ClickTreatAsHardDrive(on); });
        LoadControls();
    });
    layout->addWidget(m_closeAfter, 0, 0, 1, 3);
    layout->addWidget(m_minimize, 1, 0, 1, 3);
    layout->addWidget(m_deleteFiles, 2, 0, 1, 3);
    layout->addWidget(m_treatAsFixed, 3, 0, 1, 3);

    m_password = new QLineEdit;
    m_password->setObjectName("PasswordEdit");
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setToolTip(
        "Encrypts during Backup and decrypts during Restore using this password.  Passwords are "
        "not saved and must be reentered everytime you open Brellix.");
    // Each keystroke in the password box goes to the model unless a load is running.
    connect(m_password, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_loading) m_model.SetPassword(text.toStdString());
    });
    auto* passwordLabel = new QLabel("P&assword to use in Backup and Restore (optional):");
    passwordLabel->setBuddy(m_password);
    layout->addWidget(passwordLabel, 4, 0, 1, 2);
    layout->addWidget(m_password, 4, 2);

    m_blockCheck = Check("Save Large Files in Blocks of:", "BlockCheck");
    // Turning blocks on or off changes whether the block size can be typed, so the enable states
    // are refreshed.
    connect(m_blockCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading) return;
        m_model.SetBlockCheck(on);
        RefreshTargetStates();
    });
    m_blockNumber = new QLineEdit;
    m_blockNumber->setObjectName("BlockNumberEdit");
    // Keys for the block size pass through this dialog's eventFilter first.
    m_blockNumber->installEventFilter(this);
    connect(m_blockNumber, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_loading) m_model.SetBlockNumber(text.toStdString());
    });
    m_bytes = new QLabel("bytes");
    layout->addWidget(m_blockCheck, 5, 0);
    layout->addWidget(m_blockNumber, 5, 1);
    layout->addWidget(m_bytes, 5, 2);
    layout->setRowStretch(6, 1);
    return tab;
}

bool PreferencesDialog::eventFilter(QObject* watched, QEvent* event) {
    // F1 inside the directory menu shows help for the highlighted item's context number. The key
    // is swallowed even when no item is highlighted or there is no help system.
    if (watched == m_directoryMenu && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        QAction* active = m_directoryMenu->activeAction();
        if (active && m_help) m_help->ShowContext(m_program.paths.helpFile, active->data().toInt());
        return true;
    }
    // The block size takes digits and backspace from the keyboard; other printable keys are
    // dropped (a paste is taken as it is).
    if (watched == m_blockNumber && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool printable = !text.isEmpty() && text[0].isPrint();
        // For example, "a" is dropped, "5" goes through, and Ctrl+V goes through as a paste. Keys
        // with no printable text, such as arrows or Backspace, also go through.
        if (printable && !key->matches(QKeySequence::Paste) && !text[0].isDigit()) return true;
    }
    return QDialog::eventFilter(watched, event);
}

// --- Automation, Advanced, names ---------------------------------------------------------------

QWidget* PreferencesDialog::BuildAutomationPage() {
    auto* page = new QWidget;
    page->setObjectName("AutomationPage");
    auto* grid = new QGridLayout(page);
    // Each row's handler captures its row, so ChangeFrequency knows which selector changed.
    for (int row = 0; row < core::kAutomationSelectors; ++row) {
        auto* combo = new QComboBox;
        combo->setObjectName(QString("Frequency%1").arg(row));
        for (const char* frequency : forms::kFrequencyNames) combo->addItem(frequency);
        connect(combo, &QComboBox::currentIndexChanged, this, [this, row](int index) {
            if (m_loading || index < 0) return;
            Guarded([&] { m_model.ChangeFrequency(row, index); });
            // The reload updates every row's label and enabled state from the model after the
            // change.
            LoadControls();
        });
        auto* label = new QLabel;
        label->setObjectName(QString("FrequencyLabel%1").arg(row));
        label->setBuddy(combo);
        m_automation[row] = combo;
        m_automationLabels[row] = label;
        grid->addWidget(label, row, 0);
        grid->addWidget(combo, row, 1);
    }
    grid->addWidget(Wrapped("Task Scheduler - runs Brellix at specified time.  Otherwise "
                            "Functions are run when Windows starts.  To use the Task Scheduler "
                            "one of the Automatic Functions must be set to Use Scheduler.",
                            page),
                    core::kAutomationSelectors, 0, 1, 2);
    grid->setRowStretch(core::kAutomationSelectors + 1, 1);
    return page;
}

QWidget* PreferencesDialog::BuildAdvancedPage() {
    auto* page = new QWidget;
    page->setObjectName("AdvancedPage");
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(
        Wrapped("   These options are here in case your computer setup is not "
                "compatible with some of Brellix functions.",
                page));
    auto* group = new QGroupBox("Default Directories");
    auto* buttons = new QHBoxLayout(group);
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(kDirectoryButtons[i]);
        button->setObjectName(QString(kDirectoryNames[i]) + "DirectoryButton");
        button->setFlat(true);
        // Each click builds a fresh menu for that directory and pops it up 28 pixels below the
        // button's top-left corner.
        connect(button, &QPushButton::clicked, this, [this, button, i] {
            QMenu* menu = DirectoryMenu(static_cast<forms::DefaultDirectory>(i));
            menu->popup(button->mapToGlobal(QPoint(0, 28)));
        });
        buttons->addWidget(button);
    }
    layout->addWidget(group);
    layout->addStretch();
    return page;
}

QMenu* PreferencesDialog::DirectoryMenu(forms::DefaultDirectory which) {
    // The old menu is deleted first, so at most one exists, and it is the one eventFilter compares
    // against. Deleting null on the first call does nothing.
    delete m_directoryMenu;
    m_directoryMenu = new QMenu(this);
    m_directoryMenu->setObjectName("DirectoryMenu");
    m_directoryMenu->installEventFilter(this);
    // The first item shows the current directory, disabled, as a label.
    QAction* current = m_directoryMenu->addAction(Q(m_model.Directory(which)));
    current->setEnabled(false);
    current->setToolTip("The Current Root Directory");
    QAction* browse = m_directoryMenu->addAction("&Browse");
    browse->setToolTip("Click here to assign a different root directory");
    m_directoryMenu->addSeparator();
    QAction* reset = m_directoryMenu->addAction("&Default Directory");
    reset->setToolTip("Change back to the default root directory.");
    reset->setEnabled(m_model.DefaultDirectoryEnabled(which));
    // Help contexts of the menu's items, for F1.
    int context = 810;
    // actions() includes the separator, so the numbers go 810 (current), 820 (Browse), 830
    // (separator), 840 (Default Directory).
    for (QAction* action : m_directoryMenu->actions()) {
        action->setData(context);
        context += 10;
    }
    connect(browse, &QAction::triggered, this, [this, which] {
        Guarded([&] { m_model.BrowseDirectory(which); });
        LoadControls();
    });
    connect(reset, &QAction::triggered, this, [this, which] {
        Guarded([&] { m_model.RestoreDefaultDirectory(which); });
        LoadControls();
    });
    return m_directoryMenu;
}

QWidget* PreferencesDialog::BuildNamesPage() {
    auto* page = new QWidget;
    page->setObjectName("BackupNamesPage");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 2, 2, 2);
    layout->setSpacing(2);
    auto* heading = new QLabel("How would you like the Backups to be named?");
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    m_useDate = new QRadioButton("Use Date ( 07/22/2000 )");
    m_useDate->setObjectName("UseDateRadio");
    m_useNumbers = new QRadioButton("Use Consecutive Numbers ( 1, 2, 3, 4, etc.)");
    m_useNumbers->setObjectName("UseNumbersRadio");
    // Only the date button is watched. The two radios share a parent and are auto-exclusive, so
    // checking either toggles this one.
    connect(m_useDate, &QRadioButton::toggled, this, [this](bool on) {
        if (m_loading) return;
        m_model.SetUseDate(on);
        RefreshNaming();
    });
    layout->addWidget(m_useDate);
    layout->addWidget(m_useNumbers);
    auto* formatRow = new QHBoxLayout;
    m_formatLabel = new QLabel("Enter Format to use here ( dd/mm/yy ):");
    m_dateFormat = new QLineEdit;
    m_dateFormat->setObjectName("DateFormatEdit");
    m_formatLabel->setBuddy(m_dateFormat);
    connect(m_dateFormat, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_loading) return;
        m_model.SetDateFormat(text.toStdString());
        RefreshNaming();
    });
    m_addConfig = Check("Add Config", "AddConfigCheck");
    connect(m_addConfig, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading) m_model.SetAddConfig(on);
    });
    formatRow->addWidget(m_formatLabel);
    formatRow->addWidget(m_dateFormat, 1);
    formatRow->addWidget(m_addConfig);
    layout->addLayout(formatRow);
    m_example = new QLabel;
    m_example->setObjectName("DateExample");
    layout->addWidget(m_example);
    auto* legend = new QFrame;
    legend->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QFont legendFont = legend->font();
    legendFont.setPixelSize(10);
    legend->setFont(legendFont);
    auto* legendGrid = new QGridLayout(legend);
    legendGrid->setContentsMargins(4, 2, 4, 2);
    legendGrid->setVerticalSpacing(0);
    const char* lines[] = {
        "d - day without leading zero ( 1, 2 )",   "dd - day with a leading zero ( 01, 02 )",
        "ddd - day as abbreviation (Sun,Sat)",     "dddd - day as full name (Sunday)",
        "m - month without leading zero ( 1, 2 )", "mm - month with a leading zero ( 01, 02 )",
        "mmm - month as abbreviation (Jan,Dec)",   "mmmm - month as full name (January)",
        "yy - year as a two digit number ( 00 )",  "yyyy - year as a four digit number ( 2000 )",
        "/ - date separator ( dd/mm/yy )"};
    // Eleven legend lines, one per grid row.
    for (int i = 0; i < 11; ++i) legendGrid->addWidget(new QLabel(lines[i]), i, 0);
    layout->addWidget(legend, 1);
    return page;
}

// --- showing the model ------------------------------------------------------------------------

void PreferencesDialog::LoadPackages() {
    // The flag stops setCheckState on the new items from reaching SetPackageTicked.
    m_loading = true;
    m_packages->clear();
    for (std::size_t i = 0; i < m_model.packages.size(); ++i) {
        auto* item = new QListWidgetItem(Q(m_model.packages[i]), m_packages);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(m_model.PackageTicked(static_cast<int>(i)) ? Qt::Checked
                                                                       : Qt::Unchecked);
    }
    // A negative selectedPackage leaves no row current.
    if (m_model.selectedPackage >= 0) m_packages->setCurrentRow(m_model.selectedPackage);
    m_editPackage->setEnabled(m_model.PackageButtonsEnabled());
    m_deletePackage->setEnabled(m_model.PackageButtonsEnabled());
    m_loading = false;
}

// Reads the enable state of the target-dependent controls from the model. The bytes label follows
// the block size box.
void PreferencesDialog::RefreshTargetStates() {
    m_deleteFiles->setEnabled(m_model.DeleteFilesEnabled());
    m_treatAsFixed->setEnabled(m_model.TreatAsHardDriveEnabled());
    m_blockCheck->setEnabled(m_model.BlockCheckEnabled());
    m_blockNumber->setEnabled(m_model.BlockNumberEnabled());
    m_bytes->setEnabled(m_model.BlockNumberEnabled());
}

void PreferencesDialog::RefreshAutomation() {
    for (int row = 0; row < core::kAutomationSelectors; ++row) {
        m_automationLabels[row]->setText(Q(m_model.AutomationRowLabel(row)));
        // setCurrentIndex fires currentIndexChanged; only callers that hold m_loading keep that
        // out of ChangeFrequency.
        m_automation[row]->setCurrentIndex(m_model.Settings().automation[row]);
        m_automation[row]->setEnabled(m_model.AutomationRowEnabled(row));
    }
}

void PreferencesDialog::RefreshNaming() {
    m_formatLabel->setEnabled(m_model.DateFormatEnabled());
    m_dateFormat->setEnabled(m_model.DateFormatEnabled());
    m_example->setText(Q(m_model.DateExample()));
}

void PreferencesDialog::LoadControls() {
    m_loading = true;
    const core::SettingsModel& settings = m_model.Settings();
    const core::Configuration& config = settings.config;
    for (int i = 0; i < core::kConfigurations; ++i)
        m_configCombo->setItemText(i, Q(settings.configNames[i]));
    // curConfig counts from 1 and the combo from 0, so configuration 1 is item 0.
    m_configCombo->setCurrentIndex(settings.curConfig - 1);
    // The edit text is set on its own from ConfigName() after the index.
    m_configCombo->setEditText(Q(settings.ConfigName()));
    m_backupType->setCurrentIndex(config.backupType);
    m_target->setText(Q(config.target));
    m_compress->setCurrentIndex(config.compress);
    m_verify->setChecked(config.verifyBackup);
    for (int i = 0; i < core::kCheckItems; ++i)
        m_winFiles->item(i)->setCheckState(config.checks[i] ? Qt::Checked : Qt::Unchecked);
    m_closeAfter->setChecked(config.closeAfterBackup);
    m_minimize->setChecked(config.minimizeDuringBackup);
    m_deleteFiles->setChecked(config.deleteFiles);
    m_treatAsFixed->setChecked(config.treatAsHardDrive);
    // The box is rewritten only when the model's password differs, because setText moves the caret
    // to the end.
    if (m_password->text().toStdString() != settings.password)
        m_password->setText(Q(settings.password));
    m_blockCheck->setChecked(config.blockCheck);
    m_blockNumber->setText(Q(config.blockNumber));
    m_useDate->setChecked(settings.useDate);
    m_useNumbers->setChecked(!settings.useDate);
    m_addConfig->setChecked(settings.addConfig);
    m_dateFormat->setText(Q(settings.dateFormat));
    // This runs while m_loading is still set, so the automation combos' index changes are ignored.
    RefreshAutomation();
    m_loading = false;
    // This runs after the flag is cleared, since LoadPackages sets and clears m_loading itself.
    LoadPackages();
    RefreshTargetStates();
    RefreshNaming();
    m_apply->setEnabled(m_model.applyEnabled);
}

void PreferencesDialog::EditConfigName(const QString& text) {
    if (m_loading) return;
    // The list's item takes the typed name; the caret and selection stay where they were.
    QLineEdit* edit = m_configCombo->lineEdit();
    // The caret and selection are saved before the model call, because setItemText and
    // setCurrentIndex below rewrite the edit's text.
    const int cursor = edit->cursorPosition();
    const int selectionStart = edit->selectionStart();
    const int selectionLength = edit->selectedText().size();
    // The model returns the index of the item that takes the new name.
    const int index = m_model.EditConfigName(m_configCombo->currentIndex(), text.toStdString());
    m_loading = true;
    m_configCombo->setItemText(index, Q(m_model.Settings().configNames[index]));
    m_configCombo->setCurrentIndex(index);
    // The typed text is put back only if the update replaced it, clipped to kMaxConfigNameLength.
    if (edit->text() != text) edit->setText(text.left(forms::kMaxConfigNameLength));
    // selectionStart is -1 when nothing is selected; the saved caret is restored then.
    if (selectionStart >= 0)
        edit->setSelection(selectionStart, selectionLength);
    else
        edit->setCursorPosition(cursor);
    m_loading = false;
}

// --- opening and the buttons ------------------------------------------------------------------

void PreferencesDialog::ShowPage(int page, int tab) {
    m_pages->setCurrentIndex(page);
    if (page == forms::kBackupPropertiesPage) m_tabs->setCurrentIndex(tab);
    // The tree marks the node of what shows.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        // For Backup Properties, only a child whose tab equals tab matches. For other pages, the
        // first node with that page index matches.
        const bool properties = page == forms::kBackupPropertiesPage;
        if ((*it)->data(0, kPageRole).toInt() == page &&
            (!properties || ((*it)->parent() && (*it)->data(0, kTabRole).toInt() == tab))) {
            const QSignalBlocker block(m_tree);
            m_tree->setCurrentItem(*it);
            break;
        }
    }
}

void PreferencesDialog::Activate() {
    // The model activates first, and whatever state results, pass or fail, is then loaded into the
    // controls and hosted pages.
    Guarded([this] { m_model.Activate(); });
    m_tree->expandAll();
    LoadControls();
    m_managerPage->Refresh();
    m_iconsPage->Refresh();
    if (onActivated) onActivated();
}

// Every show reloads from the model before the window appears.
void PreferencesDialog::showEvent(QShowEvent* event) {
    Activate();
    QDialog::showEvent(event);
}

int PreferencesDialog::Open(int page, int tab) {
    // A negative page keeps whichever page showed last; exec returns when the dialog is accepted
    // or rejected.
    if (page >= 0) ShowPage(page, tab);
    return exec();
}

void PreferencesDialog::Apply() {
    // Controls reload whether or not the apply succeeded, so Apply's enabled state follows the
    // model.
    Guarded([this] { m_model.Apply(); });
    LoadControls();
}

void PreferencesDialog::Ok() {
    // A save that failed stops there: the dialog stays open with the edits still in it.
    const bool saved = Guarded([this] { m_model.Ok(); });
    // The controls reload either way, so after a failure they show the model's state.
    LoadControls();
    if (saved) accept();
}

void PreferencesDialog::Cancel() {
    // The window closes even when the model's Cancel fails. QDialog::reject is called directly,
    // because this class's reject calls Cancel.
    Guarded([this] { m_model.Cancel(); });
    LoadControls();
    QDialog::reject();
}

void PreferencesDialog::reject() {
    // Escape and the title bar's close button are Cancel.
    Cancel();
}

void PreferencesDialog::Help() {
    // Help opens only when HelpTopic gives a topic for the current page and a help system exists.
    const auto topic = forms::Preferences::HelpTopic(CurrentPage());
    if (topic && m_help) m_help->ShowTopic(m_program.paths.helpFile, *topic);
}

int PreferencesDialog::HelpContext() const {
    // The Backup Manager page has its own context number; every other page shares one.
    return CurrentPage() == forms::kBackupManagerPage ? 45 : 6;
}

void PreferencesDialog::keyPressEvent(QKeyEvent* event) {
    // F1 is swallowed even when there is no help system, so the base dialog never sees it.
    if (event->key() == Qt::Key_F1) {
        if (m_help) m_help->ShowContext(m_program.paths.helpFile, HelpContext());
        return;
    }
    QDialog::keyPressEvent(event);
}

// Returns RunGuarded's result for the program; Ok closes the dialog only when this is true.
bool PreferencesDialog::Guarded(const std::function<void()>& action) {
    return RunGuarded(m_program, action);
}

}  // namespace brx::ui
