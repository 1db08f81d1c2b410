// brellix-screenshots OUTDIR: opens every window and dialog of the program for both editions on
// fresh demo machines and saves one PNG per view, so that anyone can look at them.
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <cstring>
#include <iostream>
#include <string>

#include "core/Startup.h"
#include "core/ZipSetup.h"
#include "disks/BootDisk.h"
#include "files/Packages.h"
#include "forms/Wizard.h"
#include "platform/hosted/Machine.h"
#include "platform/hosted/MachineBuilder.h"
#include "ui/Extractor.h"
#include "ui/FilesToBackup.h"
#include "ui/HelpWindow.h"
#include "ui/MainWindow.h"
#include "ui/PreferencesDialog.h"
#include "ui/ProgramActions.h"
#include "ui/QtUi.h"
#include "ui/Wizard.h"

namespace {

using namespace brx;

// Turns each view into one PNG under the output folder. A failed save is reported on the error
// stream and the run goes on, so one view that cannot be written does not cost the others.
class Shooter {
  public:
    explicit Shooter(QString outDir) : m_outDir(std::move(outDir)) {}

    // The widget is shown and raised first, then the event loop runs five rounds of event
    // processing with a 20 ms wait after each, about 100 ms in all, so that layout, paint and
    // timer-driven updates have happened before the grab.
    void Save(QWidget& widget, const QString& name) {
        widget.show();
        widget.raise();
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            QThreadWait();
        }
        // For example, with prefix "2000-" and name "2000-main-backup", the file is
        // OUTDIR/2000-main-backup.png; on success its path goes to standard output, one per line.
        const QString file = QDir(m_outDir).filePath(name + ".png");
        if (!widget.grab().save(file))
            std::cerr << "could not save " << file.toStdString() << "\n";
        else
            std::cout << file.toStdString() << "\n";
    }

  private:
    // Waits inside a nested event loop rather than sleeping, so timers and queued paints keep
    // being delivered during the 20 ms.
    static void QThreadWait() {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QString m_outDir;
};

// An archive of a few files of the machine, as a backup set would hold them.
std::string MakeDemoArchive(core::Program& program) {
    // Uses the program's own engine, so its settings and events are those the window left on it;
    // both callers write the same archive path, and the second call writes it again.
    zip::ZipEngine& engine = *program.Zip();
    // The engine's events may still point at the objects of a run that has ended.
    engine.OnTotalPercentDone = nullptr;
    engine.OnGetNextDisk = nullptr;
    engine.OnInCompleteZip = nullptr;
    engine.OnPump = nullptr;
    const std::string archive = "C:\\Brellix Backups\\demo.zip";
    // A folder that is already there is fine; one that cannot be made fails the archive below.
    (void)program.platform.files().createDirectory("C:\\Brellix Backups");
    // One single archive file, not split into blocks or disks.
    engine.MultiZipInfo.MultiMode = zip::mmNone;
    engine.SetZipName(archive);
    engine.FilesList = {
        "C:\\WINNT\\win.ini", "C:\\WINNT\\system.ini",          "C:\\WINNT\\control.ini",
        "C:\\boot.ini",       "C:\\WINNT\\System32\\config.nt", "C:\\WINNT\\System32\\autoexec.nt"};
    // The returned count is not looked at; the archive is only a prop for the extractor and the
    // Backup Manager views.
    engine.WriteArchive();
    return archive;
}

// Three listed sets holding the demo archive, so that the Backup Manager shows what it manages.
void ListDemoSets(core::Program& program, const std::string& archive) {
    // Each day gets a folder holding a copy of the archive named registry.daz, and the folder is
    // listed under "Backup Directories" with its trailing backslash.
    platform::Files& files = program.platform.files();
    int number = 1;
    for (const char* day : {"Monday", "Tuesday", "Wednesday"}) {
        const std::string set = "C:\\Brellix Backups\\" + std::string(day) + "\\";
        (void)files.createDirectory(set.substr(0, set.size() - 1));
        // A day whose copy fails is skipped without using a number, so the keys stay consecutive:
        // if Tuesday failed, Wednesday would be listed as 2.
        if (files.copyFile(archive, set + "registry.daz", false) != platform::kErrorSuccess)
            continue;
        program.Settings().File().WriteString("Backup Directories", std::to_string(number++), set);
    }
}

// Every page and tab of the preferences dialog, and the Advanced page's directory menu.
void ShootPreferences(Shooter& shoot, ui::PreferencesDialog& dialog, const QString& prefix) {
    const QString name = prefix + "preferences-";
    // The five tabs of the Backup Properties page, each shown and saved in turn with its caption
    // in the file name.
    const std::pair<int, const char*> tabs[] = {{forms::kIntroductionTab, "introduction"},
                                                {forms::kSettingsTab, "settings"},
                                                {forms::kWinFilesTab, "winfiles"},
                                                {forms::kOtherFilesTab, "other-files"},
                                                {forms::kMiscTab, "misc"}};
    for (const auto& [tab, caption] : tabs) {
        dialog.ShowPage(forms::kBackupPropertiesPage, tab);
        shoot.Save(dialog, name + caption);
    }
    // The remaining pages have no tabs, so they are shown by page alone.
    const std::pair<int, const char*> pages[] = {{forms::kBackupManagerPage, "backup-manager"},
                                                 {forms::kBackupNamesPage, "backup-names"},
                                                 {forms::kAutomationPage, "automation"},
                                                 {forms::kDesktopIconsPage, "desktop-icons"},
                                                 {forms::kAdvancedPage, "advanced"}};
    for (const auto& [page, caption] : pages) {
        dialog.ShowPage(page);
        shoot.Save(dialog, name + caption);
    }
    // The Advanced page's directory menu is saved as a widget of its own and hidden again, so that
    // it does not lie over the views shot after it.
    QMenu* menu = dialog.DirectoryMenu(forms::DefaultDirectory::Root);
    shoot.Save(*menu, name + "advanced-root-menu");
    menu->hide();
    dialog.hide();
}

// Every page of the wizard, named after the page: the setup path with a diskette target (so that
// the page about deleting files shows too), then the restore path.
void ShootWizard(Shooter& shoot, ui::MainWindow& window, const QString& prefix) {
    ui::Wizard& wizard = window.WizardDialog();
    forms::Wizard& model = wizard.Model();
    // Opens the wizard on `first` and saves one view per page. `beforeShot` changes the model
    // before the refresh so the view shows the change. `afterShot` sets the choices that steer the
    // next step. It stops on `last`, when Next refuses, or after kWizardPages steps at most.
    const auto walk = [&](int first, int last, const std::function<void()>& beforeShot,
                          const std::function<void()>& afterShot) {
        wizard.Open(first);
        for (int step = 0; step < forms::kWizardPages; ++step) {
            beforeShot();
            wizard.Refresh();
            shoot.Save(wizard,
                       prefix + "wizard-" + QString(forms::PageText(model.Page()).name).toLower());
            if (model.Page() == last) break;
            afterShot();
            if (!model.Next()) break;
        }
        wizard.hide();
    };
    walk(
        forms::kBackup0, forms::kBackup15, [] {},
        [&] {
            if (model.Page() == forms::kBackup1) model.whatToBackUp = forms::kSelectFiles;
            if (model.Page() == forms::kBackup6) model.ChangeTarget("A:\\");
            if (model.Page() == forms::kBackup11) model.anotherConfig = false;
        });
    // On the restore path, the last listed backup is selected on kRestore2, and the first extent
    // is ticked on kRestore4, before each is shot.
    walk(
        forms::kRestore0, forms::kRestore5,
        [&] {
            if (model.Page() == forms::kRestore2)
                model.restoreSelected = static_cast<int>(model.restoreList.size()) - 1;
            if (model.Page() == forms::kRestore4) model.extents[0].checked = true;
        },
        [] {});
}

// A folder of several file types, some of them ticked by type and some by hand.
void ShootFilesToBackup(Shooter& shoot, core::Program& program, ui::HelpSystem& help,
                        QWidget& window, const QString& prefix) {
    platform::Files& files = program.platform.files();
    (void)files.createDirectory("C:\\Projects");
    (void)files.createDirectory("C:\\Projects\\Drafts");
    // Ten files, each holding its own name as its only content; a file that cannot be opened is
    // left out without a message.
    for (const char* name : {"budget.xls", "notes.txt", "plan.txt", "PROJECT.INI", "report.doc",
                             "setup.exe", "logo.bmp", "readme.txt", "old.bak", "work.tmp"}) {
        auto file = files.open(std::string("C:\\Projects\\") + name, platform::OpenMode::Write);
        if (file.file) (void)file.file.write(name, std::strlen(name));
    }
    // The package number is the count of packages already listed, so the dialog edits a new one
    // after them: with three packages listed, it gets number 3.
    const int newPackage =
        static_cast<int>(files::Packages(program.platform.profile(), program.paths.settingsFile)
                             .ListPackages()
                             .size());
    ui::FilesToBackupDialog dialog(program, newPackage, "Projects", "C:\\PROJECTS\\", &help,
                                   &window);
    dialog.show();
    // Types are pressed by their place in the dialog's type list, as the trailing notes say.
    dialog.PressFileType(2, true);  // *.txt
    dialog.PressFileType(5, true);  // *.ini
    auto& list = dialog.Form().List();
    // Then plan.txt and report.doc are clicked by hand in the form's list, which is matched by
    // exact caption.
    for (std::size_t i = 0; i < list.Items().size(); ++i) {
        const std::string& caption = list.Items()[i].caption;
        if (caption == "plan.txt" || caption == "report.doc") list.Click(i);
    }
    // Brings the Qt file list in line with the form's state before the shot.
    dialog.FileList()->Sync();
    shoot.Save(dialog, prefix + "files-to-backup-files");
    // An exclusion group is added by its text, and the More button opens the view where it is
    // shown.
    dialog.Form().groupText = "Log Files (*.log)";
    dialog.Form().ExcludeGroup();
    dialog.MoreButton()->click();
    shoot.Save(dialog, prefix + "files-to-backup-wildcards");
    dialog.FindSize();
    shoot.Save(dialog, prefix + "files-to-backup-size");
    dialog.hide();
}

// Builds a fresh hosted machine of the matching Windows edition in a temporary folder that is
// removed when this function returns. It then wires the program, help, actions, start-up and main
// window as the application does, and saves every view of that edition under `prefix`.
void ShootEdition(Shooter& shoot, const editions::Edition& edition, const QString& prefix) {
    QTemporaryDir machineDir;
    platform::hosted::MachineOptions options;
    options.edition = edition.IsNT() ? platform::hosted::WindowsEdition::WindowsNT
                                     : platform::hosted::WindowsEdition::Windows2000;
    platform::hosted::createMachine(machineDir.path().toStdString() + "/m", options);
    auto platform = platform::hosted::openMachine(machineDir.path().toStdString() + "/m");

    ui::QtUi qtUi(platform->files());
    core::Program program(*platform, edition, qtUi);
    core::InstallZipEngine(program);
    ui::HelpSystem help(ui::HelpSystem::DefaultHelpDirectory());
    ui::ProgramActions actions(program, qtUi, help);
    core::Startup startup(program, actions.Runs());
    // No words are given, so the start-up takes the path of an interactive start.
    startup.Enter({});
    ui::MainWindow window(program, actions, help);
    // The actions and the Qt UI need the window before MainWindowStart runs, which is why the
    // window is made after Enter but linked before the start.
    actions.SetWindow(&window);
    qtUi.SetMainWindow(&window);
    startup.MainWindowStart();
    actions.RestorePage()->Load();
    window.LoadFromProgram();
    window.RefreshMarquee();
    // Forty ticks move the status line along so that its shot is not empty.
    for (int i = 0; i < 40; ++i) window.Status()->Tick();

    shoot.Save(window, prefix + "main-introduction");
    // The names follow the page indices 0 to 6 that ShowPage takes; the array and the loop bound
    // must stay the same length.
    const char* pages[] = {"backup",    "dazur-edozi", "doradur", "extractor",
                           "boot-disk", "repair",      "help"};
    for (int page = 0; page < 7; ++page) {
        window.ShowPage(page);
        shoot.Save(window, prefix + "main-" + pages[page]);
    }

    // The progress window is given fixed texts and bar values, and its animation runs only while
    // the shot is taken.
    ui::ProgressWindow& progress = qtUi.Progress();
    progress.setWindowTitle("Backup in Process Config 1");
    progress.SetStatus("Producing registry.daz");
    progress.RunBar()->setValue(35);
    progress.ArchiveBar()->setValue(70);
    progress.Animation()->Start();
    shoot.Save(progress, prefix + "progress-window");
    progress.Animation()->Stop();
    progress.hide();

    // The same warning list is shot in both of its modes, with lines typical of each.
    ui::WarningList& warnings = qtUi.Warnings();
    warnings.SetMode(ui::WarningList::Mode::Notice);
    warnings.SetLines({"The following file(s) could not be copied:", "", "C:\\ntbootdd.sys",
                       "C:\\bootsect.dos", "", "12 files backed up."});
    shoot.Save(warnings, prefix + "warning-list-notice");
    warnings.SetMode(ui::WarningList::Mode::Question);
    warnings.SetLines({"The following hive(s) could not be restored:", "", "\\SAM key", "",
                       "Restart Windows anyway?"});
    shoot.Save(warnings, prefix + "warning-list-question");
    warnings.hide();

    help.ShowContents(program.paths.helpFile);
    shoot.Save(*help.MainWindow(), prefix + "help-contents");
    help.ShowTopic(program.paths.helpFile, "Topic6");
    shoot.Save(*help.MainWindow(), prefix + "help-restore-by-hand");
    help.MainWindow()->hide();
    // The ">tutorial" suffix on the help file opens the tutorial window instead of the main help
    // window.
    help.ShowTopic(program.paths.helpFile + ">tutorial", "Topic23");
    shoot.Save(*help.TutorialWindow(), prefix + "help-tutorial");
    help.TutorialWindow()->hide();

    ui::Extractor& extractor = window.ExtractorDialog();
    extractor.show();
    extractor.OpenArchive(MakeDemoArchive(program));
    extractor.Tree()->expandAll();
    // Ticks the second entry under the second top-level item of the archive's tree, so that the
    // shot shows a ticked file.
    extractor.Tree()->SetTicked(extractor.Tree()->topLevelItem(1)->child(1), true);
    shoot.Save(extractor, prefix + "extractor");
    extractor.hide();

    // A newly written archive is copied into three listed sets before the preferences are shot, so
    // that the Backup Manager page has something to manage.
    ListDemoSets(program, MakeDemoArchive(program));
    ShootPreferences(shoot, window.Preferences(), prefix);

    ui::SelectDirectory& chooser = qtUi.DirectoryChooser();
    chooser.SetPath(program.paths.windowsDirectory + "System32");
    chooser.Prepare("Find the Directory to Extract to.");
    shoot.Save(chooser, prefix + "select-a-directory");
    chooser.hide();
    ui::OpenFileDialog& fileChooser = qtUi.FileChooser();
    // The filter is pairs of description and patterns, separated by "|".
    fileChooser.Prepare("Select a Brellix Backup File",
                        "Brellix Backup Files|*.zip;*.??z;*.001|All Files|*.*",
                        program.paths.programDirectory, "");
    shoot.Save(fileChooser, prefix + "open-file");
    fileChooser.hide();
    ShootFilesToBackup(shoot, program, help, window, prefix);

    // The boot-disk prompts say "disk" on NT and "diskette" on 2000; the question about copying
    // the registry backup is shown only for Windows 2000.
    const bool nt = edition.IsNT();
    auto drive = ui::BuildInputBox(
        nt ? "Disk Drive" : "Diskette Drive",
        nt ? "Please insert a disk and Enter the letter of the Disk Drive."
           : "Please insert a diskette and Enter the letter of the Diskette Drive.",
        "A", &window);
    shoot.Save(*drive, prefix + "boot-disk-drive");
    drive->hide();
    auto format = ui::BuildMessageBox(
        {disks::kCaptionFormat, disks::kMsgFormatQuestion, core::MessageIcon::Question,
         core::MessageButtons::YesNo, core::Answer::Yes},
        &window);
    shoot.Save(*format, prefix + "boot-disk-format");
    format->hide();
    if (!nt) {
        auto regBack = ui::BuildMessageBox(
            {disks::kCaptionRegBack, disks::kMsgRegBackQuestion, core::MessageIcon::Question,
             core::MessageButtons::YesNo, core::Answer::Yes},
            &window);
        shoot.Save(*regBack, prefix + "boot-disk-regback");
        regBack->hide();
    }
    auto done = ui::BuildMessageBox(
        {edition.title, disks::kMsgDisketteCompleted, core::MessageIcon::Information,
         core::MessageButtons::Ok, core::Answer::Ok},
        &window);
    shoot.Save(*done, prefix + "boot-disk-completed");
    done->hide();
    shoot.Save(*window.TroubleshooterMenu(), prefix + "troubleshooter-menu");
    window.TroubleshooterMenu()->hide();
    // The wizard comes last because it walks and changes the wizard model.
    ShootWizard(shoot, window, prefix);
    window.hide();
}

}  // namespace

// Help and usage are answered before any QApplication is made, so neither needs a display. A
// missing OUTDIR exits with 2, and any exception during the shots exits with 1, after which no
// further views are saved.
int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "usage: brellix-screenshots OUTDIR\n"
        "  writes a PNG of every window and dialog of both editions into OUTDIR\n";
    if (argc >= 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (argc < 2) {
        std::cerr << kUsage;
        return 2;
    }
    QApplication application(argc, argv);
    // The folder and any missing parents are made; if that fails, each save reports its own
    // failure.
    QDir().mkpath(argv[1]);
    Shooter shoot(argv[1]);
    try {
        // Windows 2000 first, then NT; the prefixes keep the two editions' files apart in one
        // folder.
        ShootEdition(shoot, brx::editions::Edition::Win2000(), "2000-");
        ShootEdition(shoot, brx::editions::Edition::WinNT(), "nt-");
    } catch (const std::exception& error) {
        std::cerr << "screenshots failed: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
