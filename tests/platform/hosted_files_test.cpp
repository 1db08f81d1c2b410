/*
 * Checks the hosted file layer, which maps drive-letter paths onto host directories of a test
 * machine. It covers case-blind lookup, generated short aliases, mask searches, attributes kept
 * with host files, drive kinds, diskette space and swapping, copies, moves, new files placed
 * whole, and kept folder listings. Each test builds a fresh TestMachine and reaches its files
 * through the platform. Writes made directly with std::filesystem and std::ofstream play the part
 * of changes from outside the program. Short-name assignment is also called directly through
 * hosted::assignShortNames, with creation keys that fix the order in which competing names are
 * numbered.
 */
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/hosted/HostedFiles.h"
#include "platform/hosted/ShortNames.h"
#include "support/TestMachine.h"

namespace brx::platform {
namespace {

using test::TestMachine;

// Keeps only the names, in the order find returned them, so a whole listing compares against one
// expected vector, order included.
std::vector<std::string> namesOf(const std::vector<FileInfo>& found) {
    std::vector<std::string> names;
    for (const auto& info : found) names.push_back(info.name);
    return names;
}

void appendOnHost(const std::string& hostFile, const std::string& text) {
    // Appends straight to the host file through a temporary stream, bypassing Files, so the hosted
    // layer sees the change only as an outside edit; the stream flushes and closes at the end of
    // the statement.
    std::ofstream(hostFile, std::ios::app) << text;
}

TEST(HostedFiles, ResolvesPathsWithoutRegardToCaseAndThroughShortAliases) {
    TestMachine machine;
    Files& files = machine.platform().files();
    machine.writeFile("C:\\Program Files\\Brellix\\brxset.ini", "[x]\r\n");

    struct Case {
        const char* path;
        const char* longPath;
    } cases[] = {
        {"c:\\winnt\\WIN.INI", "C:\\WINNT\\win.ini"},
        {"C:\\PROGRA~1\\brellix\\BRXSET.INI", "C:\\Program Files\\Brellix\\brxset.ini"},
        {"C:\\DOCUME~1\\tester\\LOCALS~1\\temp\\",
         "C:\\Documents and Settings\\Tester\\Local Settings\\Temp\\"},
        {"C:/WINNT/./System32/../system.ini", "C:\\WINNT\\system.ini"},
    };
    // Each case pairs an input spelling with the stored long path: any case, a short alias at any
    // level, forward slashes, '.' and '..' all resolve to the spelling on disk, and a trailing
    // backslash survives.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // value_or turns a failed lookup into a string no expected path equals, so a miss shows
        // readably in the failure message.
        EXPECT_EQ(files.longPathName(c.path).value_or("(missing)"), c.longPath);
    }
    EXPECT_FALSE(files.exists("C:\\WINNT\\nothing.ini"));
    // A drive letter the machine does not have fails like a missing file.
    EXPECT_FALSE(files.exists("Q:\\WINNT"));

    // A new file keeps the case it was given, inside the directory's stored spelling.
    ASSERT_TRUE(files.open("c:\\program files\\BRELLIX\\New Name.TXT", OpenMode::Write).file);
    // The host path keeps the existing folders' stored case although the request spelled them
    // otherwise, while the new leaf keeps the case it was given.
    EXPECT_TRUE(std::filesystem::exists(machine.dir() + "/C/Program Files/Brellix/New Name.TXT"));
}

TEST(ShortNames, AliasesFollowTheDosRules) {
    // An empty alias means the name already fits the short form; the two readme cases show that
    // lower case alone does not force an alias. The others show the rules: spaces and inner dots
    // are dropped, characters outside the short set such as '+' or a non-ASCII letter become '_',
    // six stem characters precede ~1, the extension comes from the last dot and is cut to three,
    // and a leading dot is dropped, leaving no extension.
    struct Case {
        const char* name;
        const char* alias;
    } cases[] = {
        {"Program Files", "PROGRA~1"},
        {"readme.txt", ""},
        {"README.TXT", ""},
        {"report.html", "REPORT~1.HTM"},
        {"a+b c.txt", "A_BC~1.TXT"},
        {"my.long.name.txt", "MYLONG~1.TXT"},
        {".profile", "PROFIL~1"},
        {"Zoë.txt", "ZO_~1.TXT"},
        {"ntuser.dat.LOG", "NTUSER~1.LOG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each name stands alone, so its creation key does not matter and an empty one is passed;
        // front() is that name's alias.
        EXPECT_EQ(
            hosted::assignShortNames({c.name}, [](std::size_t) { return hosted::CreationKey{}; })
                .front(),
            c.alias);
    }

    // Names that compete take numbers in the order they were made; ~10 and on shorten the stem.
    std::vector<std::string> names;
    // Eleven long names sharing the stem DOCUME compete for numbered aliases.
    for (int i = 0; i < 11; ++i) names.push_back("Document number " + std::to_string(i) + ".txt");
    // Because this real name already holds ~1, numbering of the long names starts at ~2.
    names.push_back("DOCUME~1.TXT");  // a real name holding an alias is skipped
    // The key grows with the index, so names are numbered in vector order: i=0 takes ~2, i=1 ~3,
    // and i=8 reaches ~10.
    const auto aliases = hosted::assignShortNames(names, [](std::size_t i) {
        return hosted::CreationKey{0, i};
    });
    EXPECT_EQ(aliases[0], "DOCUME~2.TXT");
    EXPECT_EQ(aliases[1], "DOCUME~3.TXT");
    // From ~10 the number takes three characters, so the stem drops to five letters to keep the
    // alias at eight: DOCUM~10.
    EXPECT_EQ(aliases[8], "DOCUM~10.TXT");
    // The real DOCUME~1.TXT already is a short name, so it gets no alias of its own.
    EXPECT_EQ(aliases[11], "");
}

TEST(HostedFiles, ShortPathNamesOfExistingPathsOnly) {
    TestMachine machine;
    Files& files = machine.platform().files();
    machine.writeFile("C:\\Program Files\\Brellix\\brxset.ini", "");
    // Only the folder whose long name does not fit the short form is replaced by its alias; the
    // other components come back in their stored case, not the case asked for.
    EXPECT_EQ(files.shortPathName("c:\\program files\\brellix\\brxset.ini"),
              "C:\\PROGRA~1\\Brellix\\brxset.ini");
    EXPECT_EQ(files.shortPathName(machine.layout().profileDirectory + "\\Local Settings\\Temp\\"),
              "C:\\DOCUME~1\\Tester\\LOCALS~1\\Temp\\");
    // The root maps to itself.
    EXPECT_EQ(files.shortPathName("C:\\"), "C:\\");
    // A path with any missing component gives no value at all.
    EXPECT_FALSE(files.shortPathName("C:\\Program Files\\Not There\\x.txt"));

    // A later name that competes for the same alias does not take it from the older one. (The
    // pause lets the file system's coarse clock tell the two births apart.)
    ASSERT_EQ(files.createDirectory("C:\\Program Data"), kErrorSuccess);
    // Without the pause both folders could carry the same birth time, leaving their order
    // undecided.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_EQ(files.createDirectory("C:\\Progra Aardvark"), kErrorSuccess);
    // Aliases follow birth order, not name order: Progra Aardvark sorts before Program Data, yet
    // being born last it takes ~3, and the machine's own Program Files keeps ~1.
    EXPECT_EQ(files.shortPathName("C:\\Program Files"), "C:\\PROGRA~1");
    EXPECT_EQ(files.shortPathName("C:\\Program Data"), "C:\\PROGRA~2");
    EXPECT_EQ(files.shortPathName("C:\\Progra Aardvark"), "C:\\PROGRA~3");
    // The alias maps back to the same folder, so shortPathName and longPathName agree.
    EXPECT_EQ(files.longPathName("C:\\PROGRA~3"), "C:\\Progra Aardvark");
}

TEST(HostedFiles, FindMatchesMasksAgainstLongAndShortNames) {
    TestMachine machine;
    Files& files = machine.platform().files();
    // The set mixes case, an extensionless name, a name with several dots, and a long name that
    // needs an alias.
    for (const char* name : {"win.ini", "WIN.INZ", "readme", "a.b.c", "Long Report.html"})
        machine.writeFile(std::string("C:\\Set\\") + name, "x");
    ASSERT_EQ(files.createDirectory("C:\\Set\\Sub Folder"), kErrorSuccess);

    // Expected names are in case-insensitive order, with the folder sorted among the files. *.*
    // and * match everything, including names without a dot; *. matches only names without an
    // extension; readme.* matches the extensionless readme. A mask is also tried against the
    // alias, so *.htm finds Long Report.html through LONGRE~1.HTM.
    struct Case {
        const char* mask;
        std::vector<std::string> names;
    } cases[] = {
        {"*.*", {"a.b.c", "Long Report.html", "readme", "Sub Folder", "win.ini", "WIN.INZ"}},
        {"*", {"a.b.c", "Long Report.html", "readme", "Sub Folder", "win.ini", "WIN.INZ"}},
        {"*.", {"readme", "Sub Folder"}},
        {"*.in?", {"win.ini", "WIN.INZ"}},
        {"readme.*", {"readme"}},
        {"LONGRE~1.HTM", {"Long Report.html"}},
        {"*.htm", {"Long Report.html"}},  // through its alias, as on Windows
        {"?.b.c", {"a.b.c"}},
        {"nothing*", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        // The folder is spelled in lower case here, so the search also resolves its directory
        // without regard to case.
        EXPECT_EQ(namesOf(files.find(std::string("C:\\set\\") + c.mask)), c.names);
    }
    const auto folder = files.find("C:\\Set\\Sub*");
    ASSERT_EQ(folder.size(), 1u);
    EXPECT_TRUE(folder[0].isDirectory());
    // Directory entries carry an alias made the same way as for files.
    EXPECT_EQ(folder[0].shortName, "SUBFOL~1");
    // A missing folder gives an empty list.
    EXPECT_TRUE(files.find("C:\\Missing\\*.*").empty());
}

TEST(HostedFiles, ArchiveBitComesBackWhenAFileChangesEvenFromOutside) {
    TestMachine machine;
    Files& files = machine.platform().files();
    const std::string path = "C:\\WINNT\\win.ini";
    EXPECT_EQ(files.getAttributes(path), kAttrArchive);  // nobody has backed it up yet

    // Clearing every bit reads back as kAttrNormal rather than as zero.
    ASSERT_EQ(files.setAttributes(path, 0), kErrorSuccess);
    EXPECT_EQ(files.getAttributes(path), kAttrNormal);
    // Setting a time is no change of content.
    ASSERT_EQ(files.setFileTime(path, 1'000'000'000), kErrorSuccess);
    EXPECT_EQ(files.getAttributes(path), kAttrNormal);
    // The time was stored, so the archive bit stayed clear even though the call took effect.
    EXPECT_EQ(files.stat(path)->modified, 1'000'000'000);

    // The append goes straight to the host file, yet the next attribute read notices the changed
    // content and sets the archive bit again.
    appendOnHost(machine.host(path), "[extra]\r\n");
    EXPECT_EQ(files.getAttributes(path), kAttrArchive);
    // find reports the same attributes as getAttributes.
    EXPECT_EQ(files.find("C:\\WINNT\\win.ini")[0].attributes, kAttrArchive);

    // Other bits survive the round trip through the store.
    ASSERT_EQ(files.setAttributes(path, kAttrHidden | kAttrSystem), kErrorSuccess);
    EXPECT_EQ(files.getAttributes(path), kAttrHidden | kAttrSystem);
    // A write through the program's own handle, made after the bits were set, adds the archive bit
    // and keeps hidden and system.
    auto written = files.open(path, OpenMode::Write);
    ASSERT_TRUE(written.file);
    ASSERT_TRUE(written.file.write("x", 1));
    written.file.close();
    EXPECT_EQ(files.getAttributes(path), kAttrHidden | kAttrSystem | kAttrArchive);
    // A directory reports only the directory bit; a missing path gives kInvalidAttributes.
    EXPECT_EQ(files.getAttributes("C:\\WINNT"), kAttrDirectory);
    EXPECT_EQ(files.getAttributes("C:\\WINNT\\gone.ini"), kInvalidAttributes);
}

// A file written under a temporary name gets its time and attributes through the open handle
// and keeps them when it takes its final name; a cleared archive bit stays cleared until the
// content changes.
TEST(HostedFiles, TimeAndAttributesSetThroughTheHandleSurviveTheRename) {
    TestMachine machine;
    Files& files = machine.platform().files();
    // CreateNew makes the temporary file; its time and attributes are set through the handle
    // before it is closed.
    auto opened = files.open("C:\\WINNT\\new.tmp", OpenMode::CreateNew);
    ASSERT_TRUE(opened.file);
    ASSERT_TRUE(opened.file.write("data", 4));
    ASSERT_TRUE(opened.file.setModified(1'100'000'000));
    ASSERT_TRUE(opened.file.setAttributes(kAttrHidden | kAttrSystem));
    opened.file.close();
    // The target does not exist yet, so replaceFile acts as a rename that carries the stored time
    // and bits along.
    ASSERT_EQ(files.replaceFile("C:\\WINNT\\new.tmp", "C:\\WINNT\\new.ini"), kErrorSuccess);
    EXPECT_EQ(files.stat("C:\\WINNT\\new.ini")->modified, 1'100'000'000);
    EXPECT_EQ(files.getAttributes("C:\\WINNT\\new.ini"), kAttrHidden | kAttrSystem);
    // An outside change after the rename still sets the archive bit, which shows the stored bits
    // followed the file to its new name.
    appendOnHost(machine.host("C:\\WINNT\\new.ini"), "more");
    EXPECT_EQ(files.getAttributes("C:\\WINNT\\new.ini"), kAttrHidden | kAttrSystem | kAttrArchive);
}

// A new file is seen under its name only once it is placed, whole; dropped unplaced, it leaves
// nothing. On the fixed disk it has no name at all meanwhile; the diskette, which counts the
// space of the files it lists, gets a temporary one. Placing replaces a file of that name, also
// one that came from outside meanwhile or differs in case, and keeps the stored spelling.
TEST(HostedFiles, NewFilesAppearOnlyWhenPlacedWhole) {
    TestMachine machine;
    Files& files = machine.platform().files();
    // Lists the host directory behind a drive folder, sorted, to see what really exists there
    // apart from any bookkeeping in Files.
    auto listing = [&](const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& item : std::filesystem::directory_iterator(machine.host(folder)))
            names.push_back(item.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // unnamed says whether the pending file stays invisible on the host: true on the fixed disk,
    // false on the diskette, where a temporary name is expected.
    struct Case {
        const char* folder;
        bool unnamed;
    } cases[] = {{"C:\\WINNT", true}, {"A:\\", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string folder = std::string(c.folder).back() == '\\'
                                       ? std::string(c.folder)
                                       : std::string(c.folder) + "\\";
        // Old.TXT is written before the snapshot, so it is part of before and later serves as the
        // target spelled in another case.
        machine.writeFile(folder + "Old.TXT", "old");
        const auto before = listing(c.folder);

        // createNew takes only a folder; the name is chosen when the file is placed.
        auto created = files.createNew(c.folder);
        ASSERT_TRUE(created.file);
        // Data, time and attributes all go through file() before the file has a name.
        ASSERT_TRUE(created.file.file().write("new data", 8));
        ASSERT_TRUE(created.file.file().setModified(1'100'000'000));
        ASSERT_TRUE(created.file.file().setAttributes(kAttrHidden | kAttrSystem));
        if (c.unnamed) {
            EXPECT_EQ(listing(c.folder), before);
        } else {
            EXPECT_EQ(listing(c.folder).size(), before.size() + 1);  // its temporary name
        }
        // After place the handle is consumed, and the content, time and bits appear under the
        // chosen name; a differently cased lookup finds them too.
        ASSERT_EQ(created.file.place(folder + "fresh.txt"), kErrorSuccess);
        EXPECT_FALSE(created.file.file());
        EXPECT_EQ(machine.readFile(folder + "fresh.txt"), "new data");
        EXPECT_EQ(files.stat(folder + "FRESH.TXT")->modified, 1'100'000'000);
        EXPECT_EQ(files.getAttributes(folder + "fresh.txt"), kAttrHidden | kAttrSystem);

        // Replacing, by another case: the stored name stays.
        auto replacing = files.createNew(c.folder);
        ASSERT_TRUE(replacing.file.file().write("newer", 5));
        // Placing as old.txt replaces Old.TXT, and the host file keeps the Old.TXT spelling.
        ASSERT_EQ(replacing.file.place(folder + "old.txt"), kErrorSuccess);
        EXPECT_EQ(machine.readFile(folder + "Old.TXT"), "newer");

        // A name that came from outside after the file was begun is replaced all the same.
        auto late = files.createNew(c.folder);
        ASSERT_TRUE(late.file.file().write("ours", 4));
        // The lookup happens first, so any kept listing of the folder lacks the name when the
        // outside file appears.
        ASSERT_TRUE(files.exists(folder + "late.txt") == false);
        // The outside file uses another case, LATE.txt; placing as late.txt replaces it and keeps
        // the LATE.txt spelling.
        std::ofstream(machine.host(folder) + "/LATE.txt") << "theirs";
        ASSERT_EQ(late.file.place(folder + "late.txt"), kErrorSuccess);
        EXPECT_EQ(machine.readFile(folder + "LATE.txt"), "ours");

        // Dropped unplaced: nothing is left.
        {
            // The object leaves scope without place, which must remove the pending content,
            // including the diskette's temporary name.
            auto dropped = files.createNew(c.folder);
            ASSERT_TRUE(dropped.file.file().write("lost", 4));
        }
        // The expected host listing is before (which holds Old.TXT) plus LATE.txt and fresh.txt,
        // so no temporary name may remain.
        std::vector<std::string> after = before;
        after.push_back("LATE.txt");
        after.push_back("fresh.txt");
        std::sort(after.begin(), after.end());
        EXPECT_EQ(listing(c.folder), after);
        // The three .txt files are Old.TXT, fresh.txt and LATE.txt.
        EXPECT_EQ(files.find(folder + "*.txt").size(), 3u);
    }
    // A missing folder fails with path not found; the CD drive D refuses with access denied.
    EXPECT_EQ(files.createNew("C:\\No Such Folder").error, kErrorPathNotFound);
    EXPECT_EQ(files.createNew("D:\\").error, kErrorAccessDenied);
}

TEST(HostedFiles, ReadOnlyFilesRefuseChangeButNotReading) {
    TestMachine machine;
    Files& files = machine.platform().files();
    const std::string path = "C:\\ntldr";  // the machine's boot files are read-only, hidden, system
    EXPECT_EQ(files.getAttributes(path), kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive);
    // Opening for write and deleting both fail with access denied, while opening for read still
    // succeeds.
    EXPECT_EQ(files.open(path, OpenMode::Write).error, kErrorAccessDenied);
    EXPECT_EQ(files.deleteFile(path), kErrorAccessDenied);
    EXPECT_TRUE(files.open(path, OpenMode::Read).file);
    // Setting the archive bit alone drops read-only, after which deletion is allowed.
    ASSERT_EQ(files.setAttributes(path, kAttrArchive), kErrorSuccess);
    EXPECT_EQ(files.deleteFile(path), kErrorSuccess);
}

TEST(HostedFiles, FilesOfLoadedHivesCannotBeOpened) {
    TestMachine machine;
    Files& files = machine.platform().files();
    const std::string sam = machine.layout().systemDirectory + "\\config\\SAM";
    // Hive files are written only if the machine layout did not make them already, so the test
    // holds either way.
    if (!files.exists(sam)) machine.writeFile(sam, "regf");
    const std::string userHive = machine.layout().profileDirectory + "\\NTUSER.DAT";
    if (!files.exists(userHive)) machine.writeFile(userHive, "regf");

    // The second spelling differs from the first only in case, so matching against the loaded
    // hives ignores case.
    for (const auto& hive : {sam, std::string("c:\\winnt\\system32\\CONFIG\\sam"), userHive}) {
        SCOPED_TRACE(hive);
        EXPECT_EQ(files.open(hive, OpenMode::Read).error, kErrorSharingViolation);
        // The copy fails before any target is made, as the check after the loop confirms.
        EXPECT_EQ(files.copyFile(hive, "C:\\copy", false), kErrorSharingViolation);
        EXPECT_EQ(files.deleteFile(hive), kErrorSharingViolation);
        EXPECT_TRUE(files.stat(hive));  // it is there, only in use
    }
    EXPECT_FALSE(files.exists("C:\\copy"));
    // A file of the same name elsewhere is an ordinary file.
    machine.writeFile("C:\\Temp\\SAM", "not a hive");
    EXPECT_TRUE(files.open("C:\\Temp\\SAM", OpenMode::Read).file);
    // A device path naming the volume maps to the same host file as the drive-letter path of the
    // SAM hive.
    EXPECT_EQ(machine.hosted().hostedFiles().hostPathOfDevicePath(
                  "\\Device\\HarddiskVolume1\\WINNT\\System32\\config\\SAM"),
              machine.host(sam));
}

TEST(HostedFiles, DrivesHaveTheirKinds) {
    TestMachine machine;
    Files& files = machine.platform().files();
    // Drive letters come back as one string, in letter order, one character per drive.
    EXPECT_EQ(files.logicalDrives(), "ACD");
    EXPECT_EQ(files.driveType("A:\\"), DriveType::Removable);
    EXPECT_EQ(files.driveType("c:\\WINNT"), DriveType::Fixed);
    EXPECT_EQ(files.driveType("D:\\"), DriveType::CdRom);
    // A letter the machine lacks gives NoRootDir.
    EXPECT_EQ(files.driveType("Q:\\"), DriveType::NoRootDir);
    EXPECT_EQ(files.volumeLabel("C:\\"), "SYSTEM");
    // A CD cannot be written.
    EXPECT_EQ(files.open("D:\\new.txt", OpenMode::Write).error, kErrorAccessDenied);
    // Making a folder on the CD is refused as well.
    EXPECT_EQ(files.createDirectory("D:\\NEW"), kErrorAccessDenied);
}

TEST(HostedFiles, DisketteFillsUpAndCanBeSwapped) {
    TestMachine machine;
    Files& files = machine.platform().files();
    // The diskette holds 1,457,664 bytes, 2,847 sectors of 512, all free while it is empty.
    EXPECT_EQ(files.diskFreeSpace("A:\\")->totalBytes, 1'457'664u);
    EXPECT_EQ(files.diskFreeSpace("A:\\")->freeBytes, 1'457'664u);

    auto archive = files.open("A:\\backup.zip", OpenMode::Write);
    ASSERT_TRUE(archive.file);
    const std::string block(100'000, 'z');
    ASSERT_TRUE(archive.file.write(block.data(), block.size()));
    // 100,000 bytes take 196 sectors, 100,352 bytes, because 195 sectors fall 160 bytes short.
    EXPECT_EQ(files.diskFreeSpace("A:\\")->freeBytes, 1'457'664u - 100'352u);  // whole sectors
    for (int i = 0; i < 13; ++i) ASSERT_TRUE(archive.file.write(block.data(), block.size())) << i;
    // Space is counted on the file's total size, not per write: 1,400,000 bytes round up to 2,735
    // sectors, 1,400,320 bytes, leaving 57,344 free.
    EXPECT_EQ(files.diskFreeSpace("A:\\")->freeBytes, 1'457'664u - 1'400'320u);
    // One more block would bring the file to 1,500,000 bytes, more than the whole diskette, so the
    // write is refused.
    EXPECT_FALSE(archive.file.write(block.data(), block.size()));
    EXPECT_EQ(archive.file.lastError(), kErrorDiskFull);
    EXPECT_EQ(archive.file.size(), 1'400'000u);  // a refused write writes nothing
    archive.file.close();
    // Copying a file and making a folder still succeed on the nearly full diskette.
    EXPECT_EQ(files.copyFile("C:\\WINNT\\win.ini", "A:\\win.ini", false), kErrorSuccess);
    EXPECT_EQ(files.createDirectory("A:\\Sub"), kErrorSuccess);

    // Ejecting makes the drive not ready: free space gives no value, opens fail with
    // kErrorNotReady, and find returns nothing.
    machine.ejectDiskette();
    EXPECT_FALSE(files.driveReady("A:\\"));
    EXPECT_FALSE(files.diskFreeSpace("A:\\"));
    EXPECT_EQ(files.open("A:\\backup.zip", OpenMode::Read).error, kErrorNotReady);
    EXPECT_EQ(files.open("A:\\new.zip", OpenMode::Write).error, kErrorNotReady);
    EXPECT_TRUE(files.find("A:\\*.*").empty());

    // The new diskette starts empty, with all its space free.
    machine.insertDiskette("second");
    EXPECT_TRUE(files.driveReady("A:\\"));
    EXPECT_EQ(files.diskFreeSpace("A:\\")->freeBytes, 1'457'664u);
    machine.writeFile("A:\\old.txt", "old");
    // Formatting empties the diskette; the fixed drive refuses to be formatted.
    EXPECT_EQ(files.formatDrive("A:\\"), kErrorSuccess);
    EXPECT_TRUE(files.find("A:\\*.*").empty());
    EXPECT_EQ(files.formatDrive("C:\\"), kErrorAccessDenied);
}

TEST(HostedFiles, CopyKeepsTimeAndFullDisketteLeavesNoHalfCopy) {
    TestMachine machine;
    Files& files = machine.platform().files();
    ASSERT_EQ(files.setFileTime("C:\\WINNT\\system.ini", 1'200'000'000), kErrorSuccess);
    // With fail-if-exists set and the Temp folder missing, the copy fails with path not found.
    ASSERT_EQ(files.copyFile("C:\\WINNT\\system.ini", "C:\\Temp\\system.ini", true),
              kErrorPathNotFound);
    ASSERT_EQ(files.createDirectory("C:\\Temp"), kErrorSuccess);
    ASSERT_EQ(files.copyFile("C:\\WINNT\\system.ini", "C:\\Temp\\system.ini", true), kErrorSuccess);
    // The copy takes both the modification time and the content of its source.
    EXPECT_EQ(files.stat("C:\\Temp\\system.ini")->modified, 1'200'000'000);
    EXPECT_EQ(machine.readFile("C:\\Temp\\system.ini"), machine.readFile("C:\\WINNT\\system.ini"));
    // A second copy with fail-if-exists set refuses the existing target.
    EXPECT_EQ(files.copyFile("C:\\WINNT\\system.ini", "C:\\Temp\\system.ini", true),
              kErrorFileExists);
    // A copy onto itself, under any spelling, leaves the file as it was.
    const std::string before = machine.readFile("C:\\WINNT\\system.ini");
    // The target is the same file in another case; the copy is refused with a sharing violation
    // and the content stays as it was.
    EXPECT_EQ(files.copyFile("C:\\WINNT\\system.ini", "c:\\winnt\\SYSTEM.INI", false),
              kErrorSharingViolation);
    EXPECT_EQ(machine.readFile("C:\\WINNT\\system.ini"), before);

    machine.writeFile("C:\\big.bin", std::string(1'500'000, 'b'));
    // 1,500,000 bytes exceed the diskette's 1,457,664, and the failed copy leaves no file.
    EXPECT_EQ(files.copyFile("C:\\big.bin", "A:\\big.bin", false), kErrorDiskFull);
    EXPECT_FALSE(files.exists("A:\\big.bin"));
    // A copy that does not fit over a file already there leaves that file as it was, and no
    // temporary file beside it.
    machine.writeFile("A:\\big.bin", "last week's copy");
    EXPECT_EQ(files.copyFile("C:\\big.bin", "A:\\big.bin", false), kErrorDiskFull);
    EXPECT_EQ(machine.readFile("A:\\big.bin"), "last week's copy");
    // A single entry means the old copy stayed and no temporary file sits beside it.
    EXPECT_EQ(files.find("A:\\*.*").size(), 1u);
    machine.writeFile("C:\\small.bin", "this week's copy");
    // A copy that fits replaces the old file, still as a single entry.
    EXPECT_EQ(files.copyFile("C:\\small.bin", "A:\\big.bin", false), kErrorSuccess);
    EXPECT_EQ(machine.readFile("A:\\big.bin"), "this week's copy");
    EXPECT_EQ(files.find("A:\\*.*").size(), 1u);
}

TEST(HostedFiles, MovesFollowMoveFileRules) {
    TestMachine machine;
    Files& files = machine.platform().files();
    machine.writeFile("C:\\one.txt", "1");
    machine.writeFile("C:\\two.txt", "2");
    // Moving onto an existing name fails with already exists, even when the target is spelled in
    // another case.
    EXPECT_EQ(files.moveFile("C:\\one.txt", "C:\\TWO.TXT"), kErrorAlreadyExists);
    // The stored name then takes the new case.
    EXPECT_EQ(files.moveFile("C:\\one.txt", "C:\\ONE.TXT"), kErrorSuccess);  // a change of case
    EXPECT_EQ(files.longPathName("C:\\one.txt"), "C:\\ONE.TXT");
    // A move to another drive succeeds and removes the source.
    EXPECT_EQ(files.moveFile("C:\\ONE.TXT", "A:\\one.txt"), kErrorSuccess);  // to another drive
    EXPECT_FALSE(files.exists("C:\\ONE.TXT"));
    EXPECT_EQ(machine.readFile("A:\\one.txt"), "1");
    // A missing file in an existing folder gives file not found; a missing folder on the way gives
    // path not found.
    EXPECT_EQ(files.moveFile("C:\\missing", "C:\\x"), kErrorFileNotFound);
    EXPECT_EQ(files.moveFile("C:\\Nowhere\\missing", "C:\\x"), kErrorPathNotFound);

    // Replacing puts the new file in place of the old one at once.
    EXPECT_EQ(files.replaceFile("C:\\two.txt", "C:\\WINNT\\win.ini"), kErrorSuccess);
    // The target takes the source's content and the source name is gone.
    EXPECT_EQ(machine.readFile("C:\\WINNT\\win.ini"), "2");
    EXPECT_FALSE(files.exists("C:\\two.txt"));
}

TEST(HostedFiles, DirectoriesAreCreatedAndRemovedOnlyWhenEmpty) {
    TestMachine machine;
    Files& files = machine.platform().files();
    // Only the last component is made, so a missing parent gives path not found.
    EXPECT_EQ(files.createDirectory("C:\\Backups\\Set"), kErrorPathNotFound);
    EXPECT_EQ(files.createDirectory("C:\\Backups"), kErrorSuccess);
    // An existing folder spelled in another case counts as already there.
    EXPECT_EQ(files.createDirectory("c:\\BACKUPS"), kErrorAlreadyExists);
    EXPECT_EQ(files.createDirectory("C:\\Backups\\Set"), kErrorSuccess);
    // A folder that still has contents is kept.
    EXPECT_EQ(files.removeDirectory("C:\\Backups"), kErrorDirNotEmpty);
    EXPECT_EQ(files.removeDirectory("C:\\Backups\\Set"), kErrorSuccess);
    EXPECT_EQ(files.removeDirectory("C:\\Backups"), kErrorSuccess);
    // The drive root cannot be removed, and deleteFile refuses a directory.
    EXPECT_EQ(files.removeDirectory("C:\\"), kErrorAccessDenied);
    EXPECT_EQ(files.deleteFile("C:\\WINNT"), kErrorAccessDenied);
}

// Names are found without regard to case from a kept listing of the folder: whatever changes
// the folder, the program or another one at the very same moment, the next lookup must see it.
TEST(HostedFiles, KeptFolderListingsSeeEveryChange) {
    TestMachine machine;
    Files& files = machine.platform().files();
    // host is the host directory behind C:\Data; changes made in it directly come from outside the
    // program.
    const std::string host = machine.dir() + "/C/Data";
    std::filesystem::create_directories(host);
    auto onHost = [&](const std::string& name) { std::ofstream(host + "/" + name) << "x"; };
    // stored maps a lookup to the stored spelling, or to (missing), so misses compare as strings.
    auto stored = [&](const std::string& path) {
        return files.longPathName(path).value_or("(missing)");
    };

    // Outside changes, made right after a lookup filled the listing.
    EXPECT_EQ(stored("C:\\Data\\REPORT.TXT"), "(missing)");
    onHost("report.txt");
    EXPECT_EQ(stored("C:\\Data\\REPORT.TXT"), "C:\\Data\\report.txt");
    // After the outside rename the old name misses, and the new long name answers to its alias at
    // the next lookup.
    std::filesystem::rename(host + "/report.txt", host + "/Summary of the year.txt");
    EXPECT_EQ(stored("C:\\Data\\REPORT.TXT"), "(missing)");
    EXPECT_EQ(stored("C:\\Data\\SUMMAR~1.TXT"), "C:\\Data\\Summary of the year.txt");
    std::filesystem::remove(host + "/Summary of the year.txt");
    EXPECT_EQ(stored("C:\\Data\\SUMMAR~1.TXT"), "(missing)");

    // The program's own changes, each followed at once by an outside one.
    ASSERT_TRUE(files.open("C:\\DATA\\Own.txt", OpenMode::Write).file);
    onHost("Theirs.txt");
    EXPECT_EQ(stored("c:\\data\\OWN.TXT"), "C:\\Data\\Own.txt");
    EXPECT_EQ(stored("c:\\data\\THEIRS.TXT"), "C:\\Data\\Theirs.txt");
    // A move within the folder, followed by an outside removal.
    EXPECT_EQ(files.moveFile("C:\\Data\\own.TXT", "C:\\Data\\Moved.txt"), kErrorSuccess);
    std::filesystem::remove(host + "/Theirs.txt");
    EXPECT_EQ(stored("c:\\data\\OWN.TXT"), "(missing)");
    EXPECT_EQ(stored("c:\\data\\MOVED.TXT"), "C:\\Data\\Moved.txt");
    EXPECT_EQ(stored("c:\\data\\THEIRS.TXT"), "(missing)");
    // A replace removes the temporary name from the listing.
    ASSERT_TRUE(files.open("C:\\Data\\next~brx", OpenMode::Write).file);
    EXPECT_EQ(files.replaceFile("C:\\DATA\\NEXT~BRX", "C:\\data\\MOVED.TXT"), kErrorSuccess);
    EXPECT_EQ(stored("c:\\data\\NEXT~BRX"), "(missing)");
    ASSERT_TRUE(files.open("C:\\Data\\last~brx", OpenMode::Write).file);
    // The outside file appears between the program's open and its replace, and the replace must
    // not hide it.
    onHost("Theirs.txt");
    EXPECT_EQ(files.replaceFile("C:\\DATA\\LAST~BRX", "C:\\data\\Last.txt"), kErrorSuccess);
    EXPECT_EQ(stored("c:\\data\\LAST~BRX"), "(missing)");
    EXPECT_EQ(stored("c:\\data\\LAST.TXT"), "C:\\Data\\Last.txt");
    EXPECT_EQ(stored("c:\\data\\THEIRS.TXT"), "C:\\Data\\Theirs.txt");
    std::filesystem::remove(host + "/Theirs.txt");
    // A move to another folder updates the listings of both folders.
    EXPECT_EQ(files.moveFile("C:\\Data\\moved.txt", "C:\\WINNT\\Moved.txt"), kErrorSuccess);
    EXPECT_EQ(stored("c:\\data\\MOVED.TXT"), "(missing)");
    EXPECT_EQ(stored("c:\\winnt\\MOVED.TXT"), "C:\\WINNT\\Moved.txt");
    EXPECT_EQ(files.createDirectory("C:\\Data\\Sub"), kErrorSuccess);
    // The trailing backslash asks for the folder itself.
    EXPECT_EQ(stored("c:\\data\\SUB\\"), "C:\\Data\\Sub\\");
    EXPECT_EQ(files.removeDirectory("C:\\data\\sub"), kErrorSuccess);
    EXPECT_EQ(stored("c:\\data\\SUB\\"), "(missing)");

    // Folders reached by their aliases, changed from outside between two files of theirs.
    std::filesystem::create_directories(host + "/Long folder one");
    onHost("Long folder one/a.txt");
    EXPECT_EQ(stored("C:\\DATA\\LONGFO~1\\A.TXT"), "C:\\Data\\Long folder one\\a.txt");
    std::filesystem::rename(host + "/Long folder one", host + "/Elsewhere");
    std::filesystem::create_directories(host + "/Long folder two");
    onHost("Long folder two/b.txt");
    EXPECT_EQ(stored("C:\\DATA\\LONGFO~1\\B.TXT"), "C:\\Data\\Long folder two\\b.txt");
    // A real folder named LONGFO~1 then wins over the alias of Long folder two.
    std::filesystem::create_directories(host + "/LONGFO~1");
    onHost("LONGFO~1/b.txt");
    EXPECT_EQ(stored("C:\\DATA\\LONGFO~1\\B.TXT"), "C:\\Data\\LONGFO~1\\b.txt");

    // Names that differ only in case resolve as before: the exact spelling first.
    onHost("Mark.h");
    onHost("MARK.h");
    EXPECT_EQ(stored("C:\\Data\\MARK.h"), "C:\\Data\\MARK.h");
    EXPECT_EQ(stored("C:\\Data\\Mark.h"), "C:\\Data\\Mark.h");
    EXPECT_NE(stored("C:\\Data\\mark.H"), "(missing)");
    EXPECT_EQ(files.deleteFile("C:\\Data\\MARK.h"), kErrorSuccess);
    EXPECT_EQ(stored("C:\\Data\\mark.H"), "C:\\Data\\Mark.h");
}

// Paths below a folder reached by its alias start from that folder, and follow the alias when a
// folder on the way changes from outside.
TEST(HostedFiles, PathsBelowAnAliasFollowTheFolderItNames) {
    TestMachine machine;
    Files& files = machine.platform().files();
    const std::string host = machine.dir() + "/C/Data";
    // put creates any missing parent folders on the host, then writes a one-byte file.
    auto put = [&](const std::string& name) {
        std::filesystem::create_directories(std::filesystem::path(host + "/" + name).parent_path());
        std::ofstream(host + "/" + name) << "x";
    };
    auto stored = [&](const std::string& path) {
        return files.longPathName(path).value_or("(missing)");
    };
    put("Long folder one/a/b/x.txt");
    // The alias is resolved once, and the rest of the path is walked inside that folder; x.txt
    // sits under a\b, not under a.
    EXPECT_EQ(stored("C:\\DATA\\LONGFO~1\\A\\B\\X.TXT"), "C:\\Data\\Long folder one\\a\\b\\x.txt");
    EXPECT_EQ(stored("C:\\DATA\\LONGFO~1\\A\\X.TXT"), "(missing)");
    EXPECT_EQ(stored("C:\\DATA\\LONGFO~1\\A\\B\\"), "C:\\Data\\Long folder one\\a\\b\\");
    // Once the first folder is renamed away, LONGFO~1 names Long folder two and the paths below it
    // follow: x.txt is gone and y.txt is found.
    std::filesystem::rename(host + "/Long folder one", host + "/Elsewhere");
    put("Long folder two/a/b/y.txt");
    EXPECT_EQ(stored("C:\\DATA\\LONGFO~1\\A\\B\\X.TXT"), "(missing)");
    EXPECT_EQ(stored("C:\\DATA\\LONGFO~1\\A\\B\\Y.TXT"), "C:\\Data\\Long folder two\\a\\b\\y.txt");
    // Renaming a folder below the alias target from outside shows at once: b is gone and c
    // resolves.
    std::filesystem::rename(host + "/Long folder two/a/b", host + "/Long folder two/a/c");
    EXPECT_EQ(stored("C:\\DATA\\LONGFO~1\\A\\B\\Y.TXT"), "(missing)");
    EXPECT_EQ(stored("C:\\DATA\\LONGFO~1\\A\\C\\Y.TXT"), "C:\\Data\\Long folder two\\a\\c\\y.txt");
}

// Filling a folder file by file, each new name looked up without regard to case as an
// extraction does, reads the folder a few times, not once per file.
TEST(HostedFiles, FillingAFolderDoesNotReadItAgainForEveryFile) {
    TestMachine machine;
    // dynamic_cast on a reference throws std::bad_cast if the platform's files are not
    // HostedFiles; the cast reaches folderReads.
    auto& files = dynamic_cast<hosted::HostedFiles&>(machine.platform().files());
    ASSERT_EQ(files.createDirectory("C:\\Many"), kErrorSuccess);
    // folderReads counts reads of host folder listings; only the difference over the loop is
    // checked.
    const std::size_t before = files.folderReads();
    // Each round looks up a missing name, opens a temporary file, replaces it into place and tries
    // a move that must miss, all with the folder spelled in upper case.
    for (int i = 0; i < 300; ++i) {
        const std::string name = "C:\\MANY\\File " + std::to_string(i);
        ASSERT_FALSE(files.exists(name + ".TXT"));
        ASSERT_TRUE(files.open(name + ".tmp", OpenMode::Write).file);
        ASSERT_EQ(files.replaceFile(name + ".tmp", name + ".TXT"), kErrorSuccess);
        ASSERT_EQ(files.moveFile(name + ".tmp", name + ".TXT"), kErrorFileNotFound);
    }
    // There are three hundred files but at most five folder reads, so the program's own changes
    // must update the kept listing rather than force a new read per lookup.
    EXPECT_LE(files.folderReads() - before, 5u);
    // All 300 files are found afterwards.
    EXPECT_EQ(files.find("C:\\Many\\*.txt").size(), 300u);
}

}  // namespace
}  // namespace brx::platform
