// A package made in the "Files to Backup" editor, backed up by the real backup run: the archive
// holds exactly the files whose ticks the editor showed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "backup/BackupBench.h"
#include "forms/FilesToBackup.h"
#include "platform/WindowsNames.h"

namespace brx::forms {
namespace {

using Names = std::set<std::string>;
namespace fs = std::filesystem;

// Adds helpers to the backup bench: writing host files that appear under C:\, finding a list row
// by caption, and reading back which files a saved package ticks.
class PackageBackupTest : public backup::test::BackupBench {
  protected:
    // Each file's content is its own relative name, and the path is resolved under the host
    // directory that backs C:\.
    void Write(const std::string& relative) {
        const fs::path host = fs::path(Host("C:\\")) / relative;
        fs::create_directories(host.parent_path());
        std::ofstream(host, std::ios::binary) << relative;
    }
    // On a miss it records a failure and returns 0, so the following Click lands on the first row
    // rather than out of range.
    std::size_t Index(FilesToBackup& form, const std::string& caption) {
        const auto& items = form.List().Items();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].caption == caption) return i;
        ADD_FAILURE() << caption << " is not listed";
        return 0;
    }
    // Every file ticked in the folders below `top`, as "c:/data/a.txt".
    Names TickedBelow(files::PackageDefinition& package, const std::string& top) {
        Names ticked;
        // A fresh list built over the reloaded package shows the ticks the package itself yields,
        // independent of the form's in-memory state.
        TTickFileList list(machine->files(), ui, "Brellix", package);
        // Items are copied before recursing because SetDirectory replaces what the list holds.
        // Only non-folder rows are collected, and every folder row is descended into.
        std::function<void(const std::string&)> walk = [&](const std::string& folder) {
            list.SetDirectory(folder);
            const auto items = list.Items();
            for (std::size_t i = 0; i < items.size(); ++i)
                if (!items[i].folder && items[i].ticked) ticked.insert(Stored(list.FullPath(i)));
            for (const auto& item : items)
                if (item.folder) walk(folder + "\\" + item.caption);
            list.SetDirectory(folder);
        };
        walk(top);
        return ticked;
    }
    // Brings a path into the form of the unzip listing, for example C:\DATA\B.TXT becomes
    // c:/data/b.txt.
    static std::string Stored(std::string path) {
        std::replace(path.begin(), path.end(), '\\', '/');
        return platform::lowerCase(path);
    }
};

// Trace of the expected set: the *.txt rule on DATA gives B.TXT and h.txt, with a.txt unticked and
// README ticked by hand. Below Sub the *.txt rule is removed, so d.txt and f.txt drop out and
// g.doc is ticked by hand. In Other, *.exe applies to that folder only, so Inner/y.exe needs its
// own click, and z.dat comes from the *.dat group.
TEST_F(PackageBackupTest, ArchivesExactlyTheFilesTheTicksShowed) {
    Configure("Target", "C:\\BACKUPS");
    Set("BackupName", "DateFormat", "mm/dd/yyyy");
    Tick({});
    for (const char* name :
         {"DATA/a.txt", "DATA/B.TXT", "DATA/c.tmp", "DATA/README", "DATA/Sub/d.txt",
          "DATA/Sub/e.tmp", "DATA/Sub/Deep/f.txt", "DATA/Sub/g.doc", "DATA/Other/h.txt",
          "DATA/Other/x.exe", "DATA/Other/Inner/y.exe", "DATA/Other/Inner/z.dat"})
        Write(name);
    Start();

    // The archive read at the end is named Docs.zip, after the package name given here.
    FilesToBackup form(*program, 0, "Docs", "C:\\");
    form.ChangeFolder("C:\\DATA\\");
    ASSERT_TRUE(form.PressFileType(2, true));  // *.txt here and below
    form.List().Click(Index(form, "readme"));  // ticked by hand
    form.List().Click(Index(form, "a.txt"));   // unticked by hand
    form.ChangeFolder("C:\\DATA\\SUB\\");
    ASSERT_TRUE(form.PressFileType(2, false));  // but no *.txt below Sub
    form.List().Click(Index(form, "g.doc"));
    form.ChangeFolder("C:\\DATA\\OTHER\\");
    // Cleared before pressing the *.exe type so the rule stays in OTHER, which is why y.exe in
    // INNER has to be clicked.
    form.includeSubdirectories = false;
    ASSERT_TRUE(form.PressFileType(1, true));  // *.exe of this folder only
    form.groupText = "Data Files (*.dat)";
    form.IncludeGroup();  // *.dat here and below
    form.ChangeFolder("C:\\DATA\\OTHER\\INNER\\");
    form.List().Click(Index(form, "y.exe"));
    ASSERT_TRUE(form.Ok());

    // Reloading package 0 from the settings file shows that the ticks survived Ok.
    files::PackageDefinition saved =
        files::Packages(machine->profile(), SettingsFile()).LoadPackage(0, "C:\\");
    const Names ticked = TickedBelow(saved, "C:\\DATA");
    EXPECT_EQ(ticked, (Names{"c:/data/b.txt", "c:/data/readme", "c:/data/sub/g.doc",
                             "c:/data/other/h.txt", "c:/data/other/x.exe",
                             "c:/data/other/inner/y.exe", "c:/data/other/inner/z.dat"}));

    // One entry set to true selects the single package for the run.
    Model().packages.assign(1, true);
    Run();
    // The archive is looked for in the first set directory the run produced.
    const std::string archive = Host(Entries().at(0)) + "/Docs.zip";
    EXPECT_EQ(UnzipTest(archive), 0);
    std::istringstream listing(UnzipList(archive));
    Names archived;
    // Lines are lower-cased so they compare with the Stored form of the ticked paths.
    for (std::string line; std::getline(listing, line);) archived.insert(platform::lowerCase(line));
    EXPECT_EQ(archived, ticked);
}

}  // namespace
}  // namespace brx::forms
