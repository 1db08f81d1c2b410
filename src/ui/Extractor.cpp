/*
 * A dialog for extracting chosen files from a backup archive. It lays out fixed-geometry controls,
 * while m_page holds the state and does the work. Opening an archive resets the tick tree to the
 * machine's drives and has the page pass each stored path to the tree. Extract hands the ticked
 * paths back to the page. Every showing resets the tree, the buttons and the archive field and
 * reloads the page. Escape and Exit both go through Leave; only the title bar's close bypasses it.
 */
#include "ui/Extractor.h"

#include <QApplication>
#include <QStyle>

#include "forms/MachineFolders.h"
#include "ui/FolderTree.h"
#include "ui/HelpWindow.h"

namespace brx::ui {

// One node per drive that forms::MachineDrives reports, with its display name and an icon chosen
// by drive type.
std::vector<TickTree::DriveNode> DriveNodes(platform::Files& files) {
    std::vector<TickTree::DriveNode> nodes;
    for (const forms::MachineDrive& drive : forms::MachineDrives(files))
        nodes.push_back({QString::fromStdString(drive.displayName), DriveIcon(drive.type)});
    return nodes;
}

Extractor::Extractor(core::Program& program, HelpSystem* help, QWidget* parent)
    : QDialog(parent), m_program(program), m_page(program), m_help(help) {
    BuildControls();
    m_page.statusChanged = [this] {
        m_status->setText(QString::fromStdString(m_page.status));
        // repaint rather than update, so the new status is painted at once and not at the next
        // pass of the event loop.
        m_status->repaint();
    };
    m_page.readingMedium = [this](bool removable) {
        // The notice is passed on only when someone has set onReadingMedium.
        if (onReadingMedium) onReadingMedium(removable);
    };
}

void Extractor::BuildControls() {
    setWindowTitle(kExtractorTitle);
    setFixedSize(520, 468);
    m_intro = new QLabel(
        "Choose a Backup File.  The contents of the Backup File will be shown.  Check the files "
        "that you want to extract.  Specify where you want them extracted to.  Then press the "
        "Extract button.",
        this);
    m_intro->setWordWrap(true);
    m_intro->setAlignment(Qt::AlignCenter);
    m_intro->setGeometry(12, 8, 496, 52);

    auto* archiveLabel = new QLabel("&Backup File:", this);
    archiveLabel->setGeometry(12, 66, 100, 20);
    m_archive = new QLineEdit(this);
    m_archive->setReadOnly(true);
    m_archive->setGeometry(12, 86, 460, 24);
    archiveLabel->setBuddy(m_archive);
    m_browse = new QPushButton("...", this);
    m_browse->setGeometry(476, 86, 32, 24);

    auto* contentsLabel = new QLabel("&Contents of Backup File", this);
    contentsLabel->setGeometry(12, 116, 200, 20);
    m_tree = new TickTree(this);
    m_tree->setGeometry(12, 136, 370, 244);
    contentsLabel->setBuddy(m_tree);
    m_checkAll = new QPushButton("Check &All Files", this);
    m_checkAll->setGeometry(390, 136, 118, 28);
    m_uncheckAll = new QPushButton("&Uncheck All Files", this);
    m_uncheckAll->setGeometry(390, 170, 118, 28);
    m_status = new QLabel(restore::kNoFilesInBackup, this);
    m_status->setGeometry(12, 384, 370, 20);

    auto* toLabel = new QLabel("Ex&tract to:", this);
    toLabel->setGeometry(12, 410, 80, 24);
    m_destination = new QComboBox(this);
    for (const char* text : restore::kDestinationTexts) m_destination->addItem(text);
    m_destination->setGeometry(90, 410, 292, 24);
    toLabel->setBuddy(m_destination);
    m_recurse = new QCheckBox("&Recurse Directories", this);
    m_recurse->setGeometry(90, 438, 292, 24);

    m_helpButton = new QPushButton("&Help", this);
    m_helpButton->setGeometry(390, 336, 118, 28);
    m_extract = new QPushButton("&Extract", this);
    m_extract->setGeometry(390, 404, 118, 28);
    m_exit = new QPushButton("E&xit", this);
    m_exit->setGeometry(390, 436, 118, 28);
    for (QPushButton* button :
         {m_browse, m_checkAll, m_uncheckAll, m_helpButton, m_extract, m_exit})
        button->setAutoDefault(false);

    connect(m_browse, &QPushButton::clicked, this, &Extractor::ChooseArchive);
    connect(m_checkAll, &QPushButton::clicked, this, [this] { m_tree->SetAllTicked(true); });
    connect(m_uncheckAll, &QPushButton::clicked, this, [this] { m_tree->SetAllTicked(false); });
    connect(m_extract, &QPushButton::clicked, this, &Extractor::ExtractTicked);
    connect(m_exit, &QPushButton::clicked, this, &Extractor::Leave);
    connect(m_helpButton, &QPushButton::clicked, this, [this] {
        if (m_help) m_help->ShowTopic(m_program.paths.helpFile, "Topic11");
    });
    connect(m_destination, &QComboBox::currentIndexChanged, this, &Extractor::DestinationChanged);
    // The toggle writes straight into the page; the setChecked in ShowDestination triggers it too,
    // writing back the same value.
    connect(m_recurse, &QCheckBox::toggled, this,
            [this](bool checked) { m_page.recurse = checked; });
}

void Extractor::showEvent(QShowEvent* event) {
    ResetForShowing();
    QDialog::showEvent(event);
}

void Extractor::ResetTree() {
    // The drives become the tree's top nodes, with the standard hard-drive icon as the fallback.
    m_tree->Reset(DriveNodes(m_program.platform.files()),
                  style()->standardIcon(QStyle::SP_DriveHDIcon));
}

void Extractor::EnableFileButtons(bool enabled) {
    m_checkAll->setEnabled(enabled);
    m_uncheckAll->setEnabled(enabled);
    m_extract->setEnabled(enabled);
}

void Extractor::ResetForShowing() {
    ResetTree();
    EnableFileButtons(false);
    m_archive->clear();
    m_page.Load();
    ShowDestination();
}

void Extractor::ShowDestination() {
    // Guards DestinationChanged against the item text changes and the setCurrentIndex below, which
    // also emit currentIndexChanged.
    m_changingDestination = true;
    if (!m_page.chosenFolder.empty()) {
        const QString folder = QString::fromStdString(m_page.chosenFolder);
        // The chosen folder's entry at kChosenFolder is relabelled if it exists; otherwise the
        // folder is appended.
        if (m_destination->count() > kChosenFolder)
            m_destination->setItemText(kChosenFolder, folder);
        else
            m_destination->addItem(folder);
    }
    m_destination->setCurrentIndex(m_page.destination);
    m_changingDestination = false;
    m_recurse->setChecked(m_page.recurse);
    m_recurse->setEnabled(m_page.recurseEnabled);
}

void Extractor::DestinationChanged(int index) {
    if (m_changingDestination) return;
    // The page decides what the choice means, then the combo box and Recurse box are redrawn from
    // it.
    m_page.ChooseDestination(index);
    ShowDestination();
}

void Extractor::ChooseArchive() {
    // A cancelled choice returns nothing and leaves the dialog as it was.
    if (const auto chosen = m_page.AskForArchive()) OpenArchive(*chosen);
}

void Extractor::OpenArchive(const std::string& path) {
    m_archive->setText(QString::fromStdString(path));
    ResetTree();
    EnableFileButtons(false);
    const bool read = m_page.OpenArchive(path, [this](const std::string& stored) {
        // The answer is true unless the tree has no drive node for the stored path.
        return m_tree->AddPath(QString::fromStdString(stored)) != TickTree::Added::NoDriveNode;
    });
    // On failure the tree is reset again, dropping any paths already added.
    if (!read) {
        ResetTree();
        EnableFileButtons(false);
        return;
    }
    // The file buttons follow the page's filesEnabled rather than simply turning on.
    EnableFileButtons(m_page.filesEnabled);
    m_tree->ExpandTopLevel();
    m_page.TellIfIncomplete();
}

int Extractor::ExtractTicked() {
    std::vector<std::string> ticked;
    for (const QString& path : m_tree->TickedPaths()) ticked.push_back(path.toStdString());
    // Returns what the page's Extract returns.
    return m_page.Extract(ticked);
}

void Extractor::Leave() {
    m_page.Leave();
    // Leave runs before accept, so the page gets its turn before the dialog closes.
    accept();
}

void Extractor::reject() {
    // Escape is the Exit button; only the title bar's close leaves without saving.
    if (m_closingByTitleBar)
        QDialog::reject();
    else
        Leave();
}

void Extractor::closeEvent(QCloseEvent* event) {
    // QDialog's closeEvent calls reject for the title-bar close, so the flag is set only for that
    // call and lets reject tell it apart from Escape.
    m_closingByTitleBar = true;
    QDialog::closeEvent(event);
    m_closingByTitleBar = false;
}

}  // namespace brx::ui
