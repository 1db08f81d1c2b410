/*
 * Tests Packages, which keeps backup package definitions in numbered sections of an ini file
 * through the machine profile. Each test gets its own hosted machine. The fixture builds it in a
 * temporary directory named after the test, opens it, and points Packages at brxset.ini in the
 * program directory. Get and Put read and write raw keys, so tests can check the stored form and
 * plant old layouts directly. The tests cover saving, the order of refusals, the old key layout,
 * expansion into file and exclude lists, deletion with renumbering, and size estimates over real
 * host files.
 */
#include "files/Packages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/hosted/Machine.h"
#include "platform/hosted/MachineBuilder.h"

namespace brx::files {
namespace {

namespace fs = std::filesystem;

class PackagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test name and the process id keep the directory apart from other tests and from
        // parallel runs.
        root = (fs::temp_directory_path() /
                ("brx-packages-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 "-" + std::to_string(::getpid())))
                   .string();
        // Cleared first because TearDown leaves the directory behind when a test fails.
        fs::remove_all(root);
        platform::hosted::MachineOptions options;
        // Without hives or demo files, each test starts with an empty ini file and only the files
        // it makes itself.
        options.withHives = false;
        options.withDemoFiles = false;
        layout = platform::hosted::createMachine(root, options);
        machine = platform::hosted::openMachine(root);
        ini = layout.programDirectory + "\\brxset.ini";
        // Packages uses the same profile as Get and Put, so the helpers see exactly what it
        // stores.
        packages = std::make_unique<Packages>(machine->profile(), ini);
    }
    void TearDown() override {
        // Packages is dropped before the machine whose profile it refers to.
        packages.reset();
        machine.reset();
        // After a failure the directory stays, so its ini file can be inspected.
        if (!HasFailure()) fs::remove_all(root);
    }
    std::string Get(int section, const std::string& key) {
        return machine->profile().readString(ini, Packages::SectionName(section), key, "<none>");
    }
    void Put(int section, const std::string& key, const std::string& value) {
        machine->profile().write(ini, Packages::SectionName(section), key, value);
    }
    // With includes = 3 the list is ">C:\DATA\*.0", ">C:\DATA\*.1", ">C:\DATA\*.2", so a test can
    // tell packages apart by the length and the last entry of the list.
    PackageDefinition Package(const std::string& name, int includes) {
        PackageDefinition p;
        p.name = name;
        p.folder = "C:\\DATA\\";
        for (int i = 0; i < includes; ++i)
            p.includes.push_back(">C:\\DATA\\*." + std::to_string(i));
        return p;
    }
    std::string File(const std::string& relative, std::size_t size) {
        const fs::path host = fs::path(*machine->hostedFiles().hostPath("C:\\")) / relative;
        fs::create_directories(host.parent_path());
        std::ofstream(host) << std::string(size, 'x');
        return host.string();
    }

    std::string root;
    std::string ini;
    platform::hosted::MachineLayout layout;
    std::unique_ptr<platform::hosted::HostedPlatform> machine;
    std::unique_ptr<Packages> packages;
};

TEST(PackageNames, ProposesTheFirstFreeBackupNumber) {
    // The lowest unused number is proposed: with Backup1 and Backup3 taken, the answer is Backup2.
    // "backup1" does not block Backup1, so the comparison keeps case.
    EXPECT_EQ(Packages::ProposePackageName({}), "Backup1");
    EXPECT_EQ(Packages::ProposePackageName({"Backup1", "Backup3"}), "Backup2");
    EXPECT_EQ(Packages::ProposePackageName({"backup1"}), "Backup1");
}

TEST_F(PackagesTest, SaveWritesTheStoredFormAndLoadReadsItBack) {
    PackageDefinition p;
    p.name = "Docs";
    p.folder = "C:\\DATA\\";
    p.includes = {">C:\\DATA\\*.TXT", "|C:\\DATA\\*.DOC"};
    p.excludes = {">C:\\DATA\\*.TMP"};
    p.fileEntries = {"+C:\\DATA\\A.TMP", "-C:\\DATA\\B.TXT"};
    EXPECT_EQ(packages->SavePackage(0, p), std::nullopt);

    // The exclusion follows the two includes as FileType2, with "-" put before its ">" flag. The
    // second hand entry is stored as Files1, so hand entries are numbered from zero.
    EXPECT_EQ(Get(0, "FileType2"), "->C:\\DATA\\*.TMP");
    EXPECT_EQ(Get(0, "Files1"), "-C:\\DATA\\B.TXT");
    EXPECT_EQ(Get(0, "SubDirectories"), "1");
    // The fallback folder goes unused here because the package stores its own folder.
    const auto loaded = packages->LoadPackage(0, "C:\\ELSEWHERE\\");
    EXPECT_EQ(loaded.name, p.name);
    EXPECT_EQ(loaded.folder, p.folder);
    EXPECT_EQ(loaded.includes, p.includes);
    EXPECT_EQ(loaded.excludes, p.excludes);
    EXPECT_EQ(loaded.fileEntries, p.fileEntries);
    EXPECT_EQ(packages->ListPackages(), std::vector<std::string>{"Docs"});
}

TEST_F(PackagesTest, SaveRefusesInOrderAndLeavesTheFileAlone) {
    // This first package gives the "name taken" row something to collide with.
    ASSERT_EQ(packages->SavePackage(0, Package("Backup1", 1)), std::nullopt);
    struct Case {
        const char* name;
        PackageDefinition package;
        int index;
        std::string message;
    } cases[] = {
        {"empty name", Package("", 0), 1, kNoFileNameText},
        {"bad character", Package("a|b", 0), 1, kInvalidFileNameText},
        {"nothing selected", Package("Docs", 0), 1, kNothingSelectedText},
        {"name taken", Package("Backup1", 1), 1, std::string("Backup1") + kNameUsedSuffix},
    };
    // Every row saves into slot 1. The bad-character row also selects nothing, yet it gets the
    // invalid-name text, so the name checks come before the selection check.
    for (const auto& c : cases)
        EXPECT_EQ(packages->SavePackage(c.index, c.package), c.message) << c.name;
    // None of the refused saves left a section behind.
    EXPECT_EQ(packages->ListPackages(), std::vector<std::string>{"Backup1"});
    // Names compare with case; an edited package may take any name.
    EXPECT_EQ(packages->SavePackage(1, Package("backup1", 1)), std::nullopt);
    // Slot 1 already holds "backup1" when slot 0 takes the same name, and this save still goes
    // through.
    EXPECT_EQ(packages->SavePackage(0, Package("backup1", 1)), std::nullopt);
}

TEST_F(PackagesTest, OldLayoutMasksTakeThePackagesFolder) {
    // Plants the old layout by hand: FileName, Path, a bare FileType, and quoted numbered masks in
    // which a leading "-" marks an exclusion.
    Put(0, "FileName", "Old");
    Put(0, "Path", "C:\\WORK\\");
    Put(0, "FileType", "*.doc");
    Put(0, "FileType0", "\"*.txt\"");
    Put(0, "FileType1", "\"-*.bak\"");
    const auto loaded = packages->LoadPackage(0, "C:\\");
    EXPECT_EQ(loaded.includes, std::vector<std::string>{"C:\\WORK\\*.txt"});
    EXPECT_EQ(loaded.excludes, std::vector<std::string>{"C:\\WORK\\*.bak"});
    // ExpandPackage puts the bare FileType mask "*.doc" ahead of the numbered masks, although
    // LoadPackage leaves it out of includes. The old layout also expands as recursive.
    const auto expanded = packages->ExpandPackage(0);
    EXPECT_EQ(expanded.name, "Old");
    EXPECT_EQ(expanded.filesList, (std::vector<std::string>{"C:\\WORK\\*.doc", "C:\\WORK\\*.txt"}));
    EXPECT_EQ(expanded.excludeList, std::vector<std::string>{"C:\\WORK\\*.bak"});
    EXPECT_TRUE(expanded.recurse);
}

TEST_F(PackagesTest, ExpandSplitsHandTickedFilesByTheirSign) {
    PackageDefinition p = Package("Docs", 1);
    p.excludes = {">C:\\DATA\\*.TMP"};
    p.fileEntries = {"+C:\\DATA\\A.TMP", "-C:\\DATA\\B.TXT"};
    ASSERT_EQ(packages->SavePackage(0, p), std::nullopt);
    const auto expanded = packages->ExpandPackage(0);
    // The "+" hand entry joins the file list and the "-" one joins the exclude list, each without
    // its sign and after the rule entries.
    EXPECT_EQ(expanded.filesList, (std::vector<std::string>{">C:\\DATA\\*.0", "C:\\DATA\\A.TMP"}));
    EXPECT_EQ(expanded.excludeList,
              (std::vector<std::string>{">C:\\DATA\\*.TMP", "C:\\DATA\\B.TXT"}));
}

TEST_F(PackagesTest, AnEditedPackageKeepsTheConfigurationsThatBackItUp) {
    // The first save has three includes, so the later save with one include must drop FileType1
    // and FileType2.
    ASSERT_EQ(packages->SavePackage(0, Package("Docs", 3)), std::nullopt);
    // Check keys are written raw, and IsTicked(0, n) reads back Check n of section 0.
    Put(0, "Check2", "1");
    Put(0, "Check4", "1");
    ASSERT_EQ(packages->SavePackage(0, Package("Letters", 1)), std::nullopt);

    EXPECT_EQ(Get(0, "FileName"), "Letters");
    EXPECT_EQ(Get(0, "FileType1"), "<none>");  // the old entries do not linger
    EXPECT_TRUE(packages->IsTicked(0, 2));
    EXPECT_TRUE(packages->IsTicked(0, 4));
    EXPECT_FALSE(packages->IsTicked(0, 1));
}

TEST_F(PackagesTest, DeleteMovesLaterPackagesDownWithTheirTicksAndEntries) {
    // The three packages have 1, 3 and 2 includes, so each section moved down must take on exactly
    // its new owner's count of FileType keys.
    ASSERT_EQ(packages->SavePackage(0, Package("One", 1)), std::nullopt);
    ASSERT_EQ(packages->SavePackage(1, Package("Two", 3)), std::nullopt);
    ASSERT_EQ(packages->SavePackage(2, Package("Three", 2)), std::nullopt);
    Put(1, "Check1", "1");
    Put(2, "Check3", "1");
    // Deleting slot 0 moves sections 1 and 2 down to 0 and 1, together with their Check keys, and
    // empties section 2.
    packages->DeletePackage(0);

    EXPECT_EQ(packages->ListPackages(), (std::vector<std::string>{"Two", "Three"}));
    EXPECT_EQ(Get(0, "FileType2"), ">C:\\DATA\\*.2");  // the longer list survives whole
    EXPECT_EQ(Get(1, "FileType1"), ">C:\\DATA\\*.1");
    // Section 1 held three entries for "Two" and now holds "Three" with two, so the move must
    // remove the stale FileType2.
    EXPECT_EQ(Get(1, "FileType2"), "<none>");  // "Three" had two entries only
    EXPECT_TRUE(packages->IsTicked(0, 1));
    EXPECT_FALSE(packages->IsTicked(1, 1));
    EXPECT_TRUE(packages->IsTicked(1, 3));
    EXPECT_EQ(Get(2, "FileName"), "<none>");
}

TEST_F(PackagesTest, EstimateCountsWhatTheRuleSelects) {
    // Each size is a power of two, so any sum names exactly the files that were counted.
    File("DATA/a.txt", 10);
    File("DATA/b.txt", 20);
    File("DATA/c.tmp", 40);
    File("DATA/sub/d.txt", 80);
    File("DATA/sub/e.tmp", 160);
    PackageDefinition p;
    p.name = "Docs";
    p.includes = {">C:\\DATA\\*.TXT"};
    p.excludes = {"|C:\\DATA\\*.TMP"};
    p.fileEntries = {"-C:\\DATA\\B.TXT", "+C:\\DATA\\SUB\\E.TMP"};
    // The recursive *.TXT include takes a.txt, b.txt and sub\d.txt, and the "-" entry drops b.txt.
    // The "|" exclusion affects only C:\DATA, and the "+" entry adds sub\e.tmp. That gives 10 + 80
    // + 160 = 250 bytes in three files.
    const auto estimate = EstimatePackage(machine->files(), p, false, {});
    EXPECT_EQ(estimate.files, 3u);  // a.txt, sub\d.txt, sub\e.tmp
    EXPECT_EQ(estimate.bytes, 10u + 80u + 160u);

    p.includes = {"|C:\\DATA\\*.*"};
    p.fileEntries.clear();
    // An own-folder include of all files covers a.txt, b.txt and c.tmp in C:\DATA only, and the
    // own-folder exclusion removes c.tmp.
    EXPECT_EQ(EstimatePackage(machine->files(), p, true, {}).files, 2u);  // c.tmp excluded here
}

}  // namespace
}  // namespace brx::files
