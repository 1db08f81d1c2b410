/*
 * Tests the reading side of ZipEngine: finding an archive or its last block, the
 * incomplete-archive handler and its retry through Tag, where extracted files go, the overwrite,
 * time, attribute and read-only rules, and entries refused for leaving the target, colliding or
 * lying about their sizes. Most tests write a sample archive, then CloseArchive and SetZipName so
 * the next operation reads it afresh. They set the destination and flags before ExtractEntries or
 * TestArchive. Skipped() names each entry left out for a reason other than the caller's own
 * overwrite rule. Some tests use a second engine on a TestMachine drive to compare its name
 * handling with a host folder, where case counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "ZipFixture.h"
#include "support/TestMachine.h"
#include "zip/Paths.h"
#include "zip/ZipFormat.h"

namespace brx::zip::test {
namespace {

class ZipReader : public ZipFixture {
  protected:
    // Writes a sample archive and loads it; returns its bytes.
    std::string sampleArchive(const std::string& name = "set.zip") {
        // The ">" mask takes src with its subfolders, which gives four file entries. Closing the
        // archive makes the next operation load it from disk. The returned bytes let a test patch
        // the archive and put it back.
        putSample();
        EXPECT_EQ(writeArchive(name, {">" + z("src") + "\\*.*"}), 4);
        engine().CloseArchive();
        engine().SetZipName(z(name));
        return get(name);
    }
    void putBytes(const std::string& name, const std::string& bytes) { put(name, bytes); }

    // Offset of the central header of the entry whose stored name ends with `suffix`.
    static std::size_t centralHeaderOf(const std::string& archive, const std::string& suffix) {
        // Local names come before the central directory, so the last occurrence of the suffix
        // falls in the central directory. The nearest central signature before it starts that
        // entry's header.
        const std::size_t nameAt = archive.rfind(suffix);
        std::size_t header = archive.rfind("PK\x01\x02", nameAt);
        return header;
    }
    // Writes a little-endian 32-bit value, the byte order ZIP uses for every integer field.
    static void patch32(std::string& bytes, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    // RecreateDirs off puts every entry straight into the folder. DoAll selects all entries, so no
    // FilesList is needed.
    void extractAllTo(const std::string& folder) {
        engine().SetDestDir(z(folder));
        engine().RecreateDirs = false;
        engine().DoAll = true;
    }
};

TEST_F(ZipReader, EmptyFileIsAnArchiveWithoutEntries) {
    put("zero.zip", "");
    int raised = 0;
    // An empty file counts as an archive without entries, not as an incomplete one, so the handler
    // must never be raised.
    engine().OnInCompleteZip = [&](ZipEngine&, TIncompleteZipMode&) { ++raised; };
    engine().SetZipName(z("zero.zip"));
    engine().ReadDirectory();
    EXPECT_EQ(engine().EntryCount(), 0);
    EXPECT_EQ(raised, 0);
}

// An archive is opened by its own name or, kept in blocks, by its last block, where its
// directory is; a lost first block still finds the archive, whose reading then asks for it.
TEST_F(ZipReader, AnArchiveIsFoundByItsNameOrItsLastBlock) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        const char* found;  // empty: none
    };
    const Case cases[] = {
        {"whole", {"desktop.zip", "desktop.001"}, "desktop.zip"},
        {"blocks",
         {"desktop.001", "desktop.002", "desktop.003", "desktop.zfc", "desktop.004~brx"},
         "desktop.003"},
        {"first block lost", {"desktop.002", "desktop.003"}, "desktop.003"},
        {"other archives only", {"desktop1.001", "desktops.zip", "desktop.zip~brx"}, ""},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder per case keeps one case's files from being found by the next.
        const std::string folder = "set" + std::to_string(++number) + "/";
        for (const auto& file : c.files) put(folder + file, "part");
        const std::string expected = *c.found ? z(folder + c.found) : std::string();
        // For "blocks", the highest numbered block, desktop.003, wins. desktop.zfc and
        // desktop.004~brx do not count as blocks, and names that only start with "desktop" belong
        // to other archives.
        EXPECT_EQ(ArchiveOnDisk(machine().files(), z(folder + "desktop.zip")), expected);
    }
}

TEST_F(ZipReader, FilesWithoutEndRecordGoThroughTheIncompleteHandler) {
    const std::string archive = sampleArchive();
    // Cut just before the central directory: every entry's data is still whole.
    const std::string truncated = archive.substr(0, archive.find("PK\x01\x02"));
    struct Case {
        const char* name;
        std::string content;
        TIncompleteZipMode mode;
        int entries;  // -1: "Not a valid zip file!"
        ErrorKind kind;
    };
    // 21 bytes is one short of the 22-byte fixed end record, so no end record can be found there.
    const Case cases[] = {
        {"short file, not an archive", "PK\x03", izAssumeNotAZip, -1, ErrorKind::ENotAZipFile},
        {"short file, multi-part", std::string(21, 'x'), izAssumeMulti, 0, {}},
        {"truncated, rebuilt from local headers", truncated, izAssumeBad, 4, {}},
        {"truncated, multi-part", truncated, izAssumeMulti, 0, {}},
        {"garbage cannot be rebuilt", randomBytes(5000, 9), izAssumeBad, -1,
         ErrorKind::EBadZipFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put("damaged.zip", c.content);
        int raised = 0;
        // The handler must see the engine's own izAssumeMulti and replaces it with the case's
        // choice.
        engine().OnInCompleteZip = [&](ZipEngine&, TIncompleteZipMode& mode) {
            ++raised;
            EXPECT_EQ(mode, izAssumeMulti);
            mode = c.mode;
        };
        // Each case starts from izAssumeMulti, the mode the handler checks for.
        engine().IncompleteZipMode = izAssumeMulti;
        engine().CloseArchive();
        engine().SetZipName(z("damaged.zip"));
        if (c.entries < 0) {
            // A failed read leaves no archive open: the name is cleared and no entries remain.
            ExpectZipError([&] { engine().ReadDirectory(); }, c.kind, "Not a valid zip file!");
            EXPECT_EQ(engine().ZipName(), "");
            EXPECT_EQ(engine().EntryCount(), 0);
        } else {
            engine().ReadDirectory();
            EXPECT_EQ(engine().EntryCount(), c.entries);
            // Only izAssumeBad on the truncated file recovers entries, from the local headers, and
            // only then is the directory marked rebuilt.
            EXPECT_EQ(engine().DirectoryRebuilt(), c.entries > 0);
            if (c.entries > 0) {
                // Every entry found is whole, but the archive is not: the test says so.
                EXPECT_FALSE(engine().TestArchive());
                for (int i = 0; i < engine().EntryCount(); ++i)
                    EXPECT_EQ(engine().Entry(i).TestState, TTestState::Good);
            }
        }
        EXPECT_EQ(raised, 1);
    }
}

TEST_F(ZipReader, TagMakesTheEngineLookAgain) {
    const std::string archive = sampleArchive();
    put("later.zip", "not yet");
    int raised = 0;
    engine().OnInCompleteZip = [&](ZipEngine& sender, TIncompleteZipMode&) {
        // The user puts the right disk in and asks to try again.
        ++raised;
        // The handler puts the real archive in place and sets Tag to 1, which makes the engine
        // read again. The engine then resets Tag to 0 and reads four entries.
        put("later.zip", archive);
        sender.Tag = 1;
    };
    engine().SetZipName(z("later.zip"));
    engine().ReadDirectory();
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(engine().Tag, 0);
    EXPECT_EQ(engine().EntryCount(), 4);
}

TEST_F(ZipReader, EntryAccessorsRejectBadIndexes) {
    sampleArchive();
    engine().ReadDirectory();
    // The archive has four entries, so 4 is the first index past the end and -1 is below it.
    ExpectZipError([&] { engine().EntryFileName(4); }, ErrorKind::EListIndex,
                   "Index 4 is out of range");
    ExpectZipError([&] { engine().EntryDateTime(-1); }, ErrorKind::EListIndex,
                   "Index -1 is out of range");
}

TEST_F(ZipReader, ExtractsToTheFoldersTheTargetRulesGive) {
    sampleArchive();
    // The stored folder of each entry is the host path of src without its drive, so with stored
    // folders the file lands below t1 at that whole path again.
    const std::string src = root().string() + "/src";
    struct Case {
        const char* name;
        std::string destDir;
        bool recreate;
        std::string expectedFile;  // host path, relative to the test directory
    };
    const Case cases[] = {
        {"below the target with stored folders", z("t1"), true,
         "t1" + src + "/sub/deeper/notes.ini"},
        {"into the target alone", z("t2") + "\\", false, "t2/notes.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine().SetDestDir(c.destDir);
        engine().RecreateDirs = c.recreate;
        // A mask without a backslash matches the file name alone, without regard to case, so only
        // notes.ini qualifies. ExtractEntries empties FilesList afterwards.
        engine().FilesList = {"*.INI"};
        EXPECT_EQ(engine().ExtractEntries(), 1);
        EXPECT_EQ(get(c.expectedFile), "[windows]\r\nload=\r\n");
        EXPECT_TRUE(engine().FilesList.empty());
    }

    // No target folder: every file goes back where it was archived from, on its drive.
    fs::remove_all(host("src"));
    engine().SetDestDir("");
    engine().RecreateDirs = true;
    // The names differ in case from the stored ones and still select them. random.bin is not
    // named, so it stays out.
    engine().FilesList = {z("SRC\\SUB\\DEEPER\\Notes.Ini"), z("src\\readme.txt")};
    EXPECT_EQ(engine().ExtractEntries(), 2);
    EXPECT_EQ(get("src/sub/deeper/notes.ini"), "[windows]\r\nload=\r\n");
    EXPECT_EQ(get("src/readme.txt"), textOf(50000));
    EXPECT_FALSE(fs::exists(host("src/random.bin")));
}

TEST_F(ZipReader, OverwriteModesDecideAboutExistingFiles) {
    put("a.txt", "archived");
    // The archived entry carries time 1000000000. Each case sets the existing file's time: with
    // ifNewer, 900000000 is replaced and 1000000000 (the same age) is not. With ifOlder, the entry
    // must be older than the existing file.
    machine().files().setFileTime(z("a.txt"), 1000000000);
    ASSERT_EQ(writeArchive("set.zip", {z("a.txt")}), 1);
    struct Case {
        const char* name;
        TOverwriteMode mode;
        platform::FileTime existingTime;
        bool answer;
        bool replaced;
    };
    const Case cases[] = {
        {"always", TOverwriteMode::Always, 1000000000, false, true},
        {"never", TOverwriteMode::Never, 900000000, false, false},
        {"if newer, entry newer", TOverwriteMode::ifNewer, 900000000, false, true},
        {"if newer, entry same age", TOverwriteMode::ifNewer, 1000000000, false, false},
        {"if older, entry older", TOverwriteMode::ifOlder, 1100000000, false, true},
        {"if older, entry newer", TOverwriteMode::ifOlder, 900000000, false, false},
        {"prompt, yes", TOverwriteMode::Prompt, 900000000, true, true},
        {"prompt, no", TOverwriteMode::Prompt, 900000000, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put("out/a.txt", "present");
        machine().files().setFileTime(z("out\\a.txt"), c.existingTime);
        std::string asked;
        engine().OnQuestion = [&](const std::string& caption, const std::string& text) {
            asked = caption + ": " + text;
            return c.answer;
        };
        engine().OverwriteMode = c.mode;
        extractAllTo("out");
        EXPECT_EQ(engine().ExtractEntries(), c.replaced ? 1 : 0);
        EXPECT_EQ(get("out/a.txt"), c.replaced ? "archived" : "present");
        if (c.mode == TOverwriteMode::Prompt) {
            // The caption and question text are checked exactly, with the entry's full stored
            // name.
            EXPECT_EQ(asked, "File Exists Alert: Replace existing file " + z("a.txt") + "?");
        }
    }
}

TEST_F(ZipReader, ExtractedFilesGetTheStoredTimeAndOnRequestTheAttributes) {
    put("a.txt", "a");
    auto& files = machine().files();
    // 1000000001 is odd and DOS times keep two-second steps, so the extracted file gets 1000000000
    // (see the first check below).
    files.setFileTime(z("a.txt"), 1000000001);  // DOS time keeps even seconds
    files.setAttributes(z("a.txt"), platform::kAttrHidden | platform::kAttrArchive);
    // Backed up already (archive bit cleared) and read-only: both survive the extraction.
    put("b.txt", "b");
    files.setFileTime(z("b.txt"), 1100000000);
    files.setAttributes(z("b.txt"), platform::kAttrReadOnly | platform::kAttrSystem);
    ASSERT_EQ(writeArchive("set.zip", {z("a.txt"), z("b.txt")}), 2);
    for (bool retain : {false, true}) {
        SCOPED_TRACE(retain);
        engine().RetainAttributes = retain;
        const std::string folder = retain ? "kept\\" : "plain\\";
        extractAllTo(retain ? "kept" : "plain");
        ASSERT_EQ(engine().ExtractEntries(), 2);
        const auto info = files.stat(z(folder + "a.txt"));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->modified, 1000000000);
        EXPECT_EQ((info->attributes & platform::kAttrHidden) != 0, retain);
        const auto second = files.stat(z(folder + "b.txt"));
        ASSERT_TRUE(second);
        EXPECT_EQ(second->modified, 1100000000);
        // Without RetainAttributes an extracted file gets only the archive bit. With it, the
        // stored set comes back exactly, so b.txt keeps its cleared archive bit and its read-only
        // bit.
        EXPECT_EQ(second->attributes, retain ? platform::kAttrReadOnly | platform::kAttrSystem
                                             : platform::kAttrArchive);
    }
}

TEST_F(ZipReader, ReadOnlyTargetsAreReplacedOnlyWhenAllowed) {
    put("a.txt", "archived");
    ASSERT_EQ(writeArchive("set.zip", {z("a.txt")}), 1);
    for (bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        put("out/a.txt", "protected");
        machine().files().setAttributes(z("out\\a.txt"), platform::kAttrReadOnly);
        engine().ReplaceReadOnly = allowed;
        extractAllTo("out");
        EXPECT_EQ(engine().ExtractEntries(), allowed ? 1 : 0);
        EXPECT_EQ(get("out/a.txt"), allowed ? "archived" : "protected");
        // A file left as it was is named, never passed over in silence.
        ASSERT_EQ(engine().Skipped().size(), allowed ? 0u : 1u);
        if (!allowed) {
            EXPECT_TRUE(
                engine().Skipped()[0].ends_with(std::string("a.txt: ") + kMsgReadOnlyTarget));
        }
        // Clears read-only so that the next round can put the file back.
        machine().files().setAttributes(z("out\\a.txt"), 0);
    }
    // The caller's own rule keeping an existing file is a choice, not a failure.
    machine().files().setAttributes(z("out\\a.txt"), platform::kAttrReadOnly);
    // Never keeps the file by the caller's own rule, so nothing is extracted and Skipped() stays
    // empty although the target is read-only.
    engine().OverwriteMode = TOverwriteMode::Never;
    extractAllTo("out");
    EXPECT_EQ(engine().ExtractEntries(), 0);
    EXPECT_TRUE(engine().Skipped().empty());
}

TEST_F(ZipReader, EntriesLeavingTheTargetAreSkippedAndReported) {
    // Each name reaches outside "jail\out" on one reading or another: ".." itself, names that
    // Windows trims to "..", and a colon that is no drive ("a:b" once went to "jail\outb").
    const char* const hostile[] = {
        "../evil1.txt",          "sub/../../evil2.txt",          ".../.../evil3.txt",
        ".. /.. /evil4.txt",     "a/b/..../..../..../evil5.txt", "a:b/evil6.txt",
        "c/ .. / .. /evil7.txt",
    };
    std::string script = "import zipfile\nz = zipfile.ZipFile('evil.zip', 'w')\n";
    // Python's zipfile stores these names as given, so every hostile form reaches the engine
    // unchanged.
    for (const char* name : hostile) script += std::string("z.writestr('") + name + "', 'x')\n";
    script += "z.writestr('ok.txt', 'fine')\nz.close()\n";
    put("make.py", script);
    ASSERT_EQ(sh("python3 make.py"), 0);
    fs::create_directories(host("jail/out"));
    for (bool recreate : {true, false}) {
        SCOPED_TRACE(recreate);
        engine().SetZipName(z("evil.zip"));
        engine().SetDestDir(z("jail\\out"));
        engine().RecreateDirs = recreate;
        engine().DoAll = true;
        const int extracted = engine().ExtractEntries();
        std::vector<std::string> written;
        // Searches the whole test directory, not just the target, so a file written anywhere
        // outside jail/out is seen.
        for (const auto& entry : fs::recursive_directory_iterator(root()))
            if (entry.is_regular_file() && entry.path().extension() == ".txt")
                written.push_back(fs::relative(entry.path(), root()).string());
        if (recreate) {
            EXPECT_EQ(extracted, 1);
            EXPECT_EQ(written, std::vector<std::string>{"jail/out/ok.txt"});
            EXPECT_EQ(engine().Skipped().size(), std::size(hostile));
        } else {
            // Without stored folders every file lands in the target itself.
            EXPECT_EQ(extracted, static_cast<int>(std::size(hostile)) + 1);
            for (const auto& path : written) EXPECT_EQ(path.rfind("jail/out/", 0), 0u) << path;
        }
        // Empties the target so the second round starts clean.
        fs::remove_all(host("jail/out"));
        fs::create_directories(host("jail/out"));
    }
}

// Stored names that differ only in case are two files in a host folder, where case counts. On a
// machine's drive they are one file: the second entry is left in the archive and named, never
// written over the first, also when the folder on the drive is spelt unlike either entry.
TEST_F(ZipReader, NamesThatDifferOnlyInCaseNeverOverwriteEachOther) {
    put("make.py",
        "import zipfile\n"
        "with zipfile.ZipFile('case.zip', 'w') as z:\n"
        "    z.writestr('cases/xt_mark.h', 'lower')\n"
        "    z.writestr('CASES/xt_MARK.h', 'upper')\n"
        "    z.writestr('cases/other.h', 'other')\n");
    ASSERT_EQ(sh("python3 make.py"), 0);
    brx::test::TestMachine windows;
    windows.writeFile("C:\\case.zip", get("case.zip"));
    ASSERT_EQ(windows.platform().files().createDirectory("C:\\out"), platform::kErrorSuccess);
    // The folder already exists as "Cases", spelt unlike both entries, so a match must ignore case
    // on the drive.
    ASSERT_EQ(windows.platform().files().createDirectory("C:\\out\\Cases"),
              platform::kErrorSuccess);
    struct Case {
        const char* name;
        platform::Platform& platform;
        std::string archive;
        std::string destination;
        std::function<std::string(const std::string&)> read;  // "folder/name" below it
        std::vector<std::string> contents;                    // xt_mark.h, xt_MARK.h, other.h
        std::vector<std::string> skipped;
    };
    const auto readHost = [&](const std::string& name) { return get("out/" + name); };
    // Turns the "folder/name" form into a drive path. A file that is absent reads as "(missing)",
    // not as an error.
    const auto readMachine = [&](std::string name) {
        std::replace(name.begin(), name.end(), '/', '\\');
        return windows.exists("C:\\out\\" + name) ? windows.readFile("C:\\out\\" + name)
                                                  : std::string("(missing)");
    };
    const Case cases[] = {
        {"host folder",
         machine(),
         z("case.zip"),
         z("out"),
         readHost,
         {"lower", "upper", "other"},
         {}},
        {"machine drive",
         windows.platform(),
         "C:\\case.zip",
         "C:\\out",
         readMachine,
         {"lower", "lower", "other"},
         {"CASES\\xt_MARK.h: not extracted: it would overwrite cases\\xt_mark.h, extracted from "
          "the same archive"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own engine on its own platform, so no state carries over between
        // the host folder and the drive.
        ZipEngine engine(c.platform);
        engine.UseProgramSettings();
        engine.OverwriteMode = TOverwriteMode::Always;
        engine.SetZipName(c.archive);
        engine.SetDestDir(c.destination);
        engine.RecreateDirs = true;
        engine.DoAll = true;
        // Three entries, minus those refused, count as extracted.
        EXPECT_EQ(engine.ExtractEntries(), 3 - static_cast<int>(c.skipped.size()));
        EXPECT_EQ(engine.Skipped(), c.skipped);
        EXPECT_EQ((std::vector<std::string>{c.read("cases/xt_mark.h"), c.read("CASES/xt_MARK.h"),
                                            c.read("cases/other.h")}),
                  c.contents);
    }
}

// Without their folders, two entries may name one file. The same content twice (an index kept
// once per folder) is one file and both entries count as extracted; different content is never
// written over what came first.
TEST_F(ZipReader, EntriesThatLandOnOneFileWithoutTheirFoldersKeepTheFirst) {
    put("make.py",
        "import zipfile\n"
        "with zipfile.ZipFile('twice.zip', 'w') as z:\n"
        "    z.writestr('a/user.ini', 'index')\n"
        "    z.writestr('b/user.ini', 'index')\n"
        "    z.writestr('c/user.ini', 'other')\n");
    ASSERT_EQ(sh("python3 make.py"), 0);
    brx::test::TestMachine windows;
    windows.writeFile("C:\\twice.zip", get("twice.zip"));
    ZipEngine engine(windows.platform());
    engine.UseProgramSettings();
    engine.OverwriteMode = TOverwriteMode::Always;
    engine.SetZipName("C:\\twice.zip");
    engine.SetDestDir("C:\\out");
    engine.RecreateDirs = false;
    engine.DoAll = true;
    // a and b have the same content and both count. c would replace it with other content, so c is
    // refused and named.
    EXPECT_EQ(engine.ExtractEntries(), 2);
    EXPECT_EQ(engine.Skipped(),
              std::vector<std::string>{"c\\user.ini: not extracted: it would overwrite "
                                       "a\\user.ini, extracted from the same archive"});
    EXPECT_EQ(windows.readFile("C:\\out\\user.ini"), "index");
}

TEST_F(ZipReader, RetryWithTheSameFileEndsInsteadOfAskingForEver) {
    const std::string archive = sampleArchive();
    put("cut.zip", archive.substr(0, archive.find("PK\x01\x02")));
    int raised = 0;
    // Sets Tag for a retry each time, yet nothing has changed on disk. The engine must stop after
    // a single ask with ENotAZipFile.
    engine().OnInCompleteZip = [&](ZipEngine& sender, TIncompleteZipMode& mode) {
        // Return on the Retry default, again and again, with nothing put in the drive.
        ++raised;
        mode = izAssumeMulti;
        sender.Tag = 1;
        // Guards the test against an endless loop if the engine keeps asking.
        ASSERT_LT(raised, 5) << "asked for ever";
    };
    engine().CloseArchive();
    engine().SetZipName(z("cut.zip"));
    ExpectZipError([&] { engine().ReadDirectory(); }, ErrorKind::ENotAZipFile,
                   "Not a valid zip file!");
    EXPECT_EQ(raised, 1);
}

TEST_F(ZipReader, DamagedEntryFailsAloneAndNeverReplacesAGoodFile) {
    engine().PackLevel = 0;
    std::string archive = sampleArchive();
    // Damage the stored data of readme.txt inside its local entry.
    const std::size_t at = archive.find("line 100 of");
    ASSERT_NE(at, std::string::npos);
    archive[at] = 'X';
    put("set.zip", archive);
    engine().CloseArchive();
    engine().SetZipName(z("set.zip"));
    // TestArchive loads the directory itself. Exactly one entry, readme.txt, must come out Bad.
    EXPECT_FALSE(engine().TestArchive());
    int bad = 0;
    for (int i = 0; i < engine().EntryCount(); ++i)
        bad += engine().Entry(i).TestState == TTestState::Bad;
    EXPECT_EQ(bad, 1);

    put("out/readme.txt", "the good copy");
    extractAllTo("out");
    // The three whole entries are extracted. The damaged readme.txt leaves the existing good copy
    // untouched.
    EXPECT_EQ(engine().ExtractEntries(), 3);
    EXPECT_EQ(get("out/readme.txt"), "the good copy");
    EXPECT_EQ(get("out/random.bin"), randomBytes(300000, 7));
    // No temporary file is left beside the targets.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(host("out"))) ++files;
    // Four files: the three extracted plus the existing readme.txt, so no temporary file is left.
    EXPECT_EQ(files, 4);
}

TEST_F(ZipReader, UnknownMethodIsShownAndSkipped) {
    // The engine does not support bzip2, which makes b.txt an entry with an unknown method next to
    // a deflated one.
    ASSERT_EQ(sh("python3 -c \"import zipfile; z = zipfile.ZipFile('bz.zip', 'w'); "
                 "z.writestr('b.txt', 'bzip2 data', zipfile.ZIP_BZIP2); z.writestr('d.txt', "
                 "'deflated', zipfile.ZIP_DEFLATED)\""),
              0);
    std::vector<std::string> shown;
    engine().OnMessage = [&](const std::string& caption, const std::string& text) {
        shown.push_back(caption + ": " + text);
    };
    engine().SetZipName(z("bz.zip"));
    extractAllTo("out");
    EXPECT_EQ(engine().ExtractEntries(), 1);
    // The message is shown once and extraction goes on with d.txt.
    EXPECT_EQ(shown, std::vector<std::string>{"Zip Error: Unknown Compression Method"});
    EXPECT_FALSE(fs::exists(host("out/b.txt")));
    EXPECT_EQ(get("out/d.txt"), "deflated");
}

TEST_F(ZipReader, SizeLiesAreCaught) {
    std::string archive = sampleArchive();
    const std::size_t readme = centralHeaderOf(archive, "readme.txt");

    // An entry that produces more than its stored size fails; the others go on.
    std::string smaller = archive;
    // Offset 24 of a central header is the uncompressed size. Claiming 1000 bytes makes readme.txt
    // produce more than stated.
    patch32(smaller, readme + 24, 1000);
    put("smaller.zip", smaller);
    engine().CloseArchive();
    engine().SetZipName(z("smaller.zip"));
    extractAllTo("out");
    EXPECT_EQ(engine().ExtractEntries(), 3);
    EXPECT_FALSE(fs::exists(host("out/readme.txt")));
    ASSERT_EQ(engine().Skipped().size(), 1u);
    EXPECT_NE(engine().Skipped()[0].find("File is larger than uncompressed size!"),
              std::string::npos);

    // Data that would run past the end of a single file stops the whole extraction.
    std::string longer = archive;
    // Offset 20 is the compressed size. 0x7FFFFFFF bytes reach far past the file's end, so the
    // whole extraction stops.
    patch32(longer, readme + 20, 0x7FFFFFFF);
    put("longer.zip", longer);
    engine().CloseArchive();
    engine().SetZipName(z("longer.zip"));
    extractAllTo("out2");
    ExpectZipError([&] { engine().ExtractEntries(); }, ErrorKind::EFatalUnzipError,
                   "Premature end of file reached");
}

TEST_F(ZipReader, ReadsTheDirectoryAgainWhenTheArchiveChanged) {
    sampleArchive();
    engine().ReadDirectory();
    ASSERT_EQ(engine().EntryCount(), 4);
    // Another program replaces the archive with one of a single entry.
    ZipEngine other(machine());
    other.SetZipName(z("set.zip.new"));
    other.FilesList = {z("src\\readme.txt")};
    ASSERT_EQ(other.WriteArchive(), 1);
    fs::rename(host("set.zip.new"), host("set.zip"));
    machine().files().setFileTime(z("set.zip"), 1200000000);
    extractAllTo("out");
    // The loaded four-entry directory is stale. Extraction notices the change, reads again and
    // finds one entry.
    EXPECT_EQ(engine().ExtractEntries(), 1);
    EXPECT_EQ(engine().EntryCount(), 1);
}

// Testing and extracting read entries ahead on other threads, yet report as reading one entry
// after the other on this thread does: the same progress, Pump() calls and outcomes in archive
// order, with an encrypted, a damaged and a large entry among them. A cancel at any Pump()
// reports nothing beyond it, and an extraction cancelled there has written exactly the files
// it reported, each whole, and nothing else.
TEST_F(ZipReader, ReadingAheadReportsInArchiveOrderAndACancelReportsNothingAhead) {
    std::string plain;
    // 40 files f100 to f139 of 100 + 997*i bytes each, listed in order for the zip command.
    for (int i = 0; i < 40; ++i) {
        const std::string name = "f" + std::to_string(100 + i) + ".txt";
        put(name, textOf(100 + 997 * static_cast<std::size_t>(i)));
        plain += " " + name;
    }
    put("big.bin", randomBytes(700000, 3));
    put("big.txt", textOf(900000));
    put("bad.txt", textOf(200000));
    put("secret.txt", textOf(70000));
    put("last.txt", textOf(5000));
    // big.txt, the forty files, bad.txt and big.bin at level 6, then secret.txt encrypted, then
    // last.txt: 44 entries in all.
    ASSERT_EQ(sh("zip -q -6 set.zip big.txt" + plain +
                 " bad.txt big.bin && zip -q -P pw set.zip "
                 "secret.txt && zip -q set.zip last.txt"),
              0);
    // Damage the middle of bad.txt's deflated data.
    std::string archive = get("set.zip");
    // A local header is 30 bytes before its name, so the search starts there. Offsets 26 and 28
    // hold the name and extra lengths, and 18 holds the compressed size.
    const std::size_t local = archive.find("PK\x03\x04", archive.find("bad.txt") - 30);
    auto get16 = [&](std::size_t at) {
        return static_cast<unsigned char>(archive[at]) | static_cast<unsigned char>(archive[at + 1])
                                                             << 8;
    };
    const std::size_t data = local + 30 + get16(local + 26) + get16(local + 28);
    // XOR with 0x55 changes one byte halfway through the deflated data.
    archive[data + get16(local + 18) / 2] ^= 0x55;
    put("set.zip", archive);

    engine().Password = "pw";
    engine().SetZipName(z("set.zip"));
    std::vector<std::string> log;
    int pumps = 0;
    int cancelAt = 0;
    // An entry counts as reported once its TestState has left NotTested.
    auto reported = [&] {
        int count = 0;
        for (int i = 0; i < engine().EntryCount(); ++i)
            count += engine().Entry(i).TestState != TTestState::NotTested;
        return count;
    };
    engine().OnTotalPercentDone = [&](ZipEngine&, int percent) {
        log.push_back("%" + std::to_string(percent));
    };
    engine().OnPump = [&] {
        log.push_back("pump after " + std::to_string(reported()) + " entries");
        if (++pumps == cancelAt) engine().CancelOperation();
    };
    // One character per entry, indexed by the state's integer value. '-' stands for not tested,
    // matching the padding used further down.
    auto states = [&] {
        std::string text;
        for (int i = 0; i < engine().EntryCount(); ++i)
            text += "-GB"[static_cast<int>(engine().Entry(i).TestState)];
        return text;
    };

    // One entry after the other on this thread: the order reading ahead must keep.
    engine().ReadAhead = false;
    extractAllTo("serial");
    EXPECT_EQ(engine().ExtractEntries(), 44);
    const std::vector<std::string> expected = log;
    const std::string expectedStates = states();
    const std::vector<std::string> expectedSkipped = engine().Skipped();
    ASSERT_EQ(expectedSkipped.size(), 1u);
    EXPECT_EQ(expectedSkipped[0].rfind("bad.txt: ", 0), 0u) << expectedSkipped[0];
    const int totalPumps = pumps;
    ASSERT_GT(totalPumps, 48);

    // The files an extraction wrote, with their time and content.
    auto written = [&](const std::string& folder) {
        std::map<std::string, std::string> files;
        for (const auto& item : fs::directory_iterator(host(folder))) {
            const std::string name = item.path().filename().string();
            files[name] =
                std::to_string(machine().files().stat(z(folder + "\\" + name))->modified) + " " +
                get(folder + "/" + name);
        }
        return files;
    };
    const auto serialFiles = written("serial");
    ASSERT_EQ(serialFiles.size(), 44u);

    engine().ReadAhead = true;
    for (const bool extracting : {false, true}) {
        // 0 never cancels. The other points cover the first pumps, the middle, the last and one
        // past it.
        for (const int at : {0, 1, 2, 20, totalPumps / 2, totalPumps - 1, totalPumps}) {
            SCOPED_TRACE(std::string(extracting ? "extracting" : "testing") + ", cancel at pump " +
                         std::to_string(at));
            log.clear();
            pumps = 0;
            cancelAt = at;
            const std::string out = "out" + std::to_string(at);
            auto run = [&] {
                if (!extracting) return engine().TestArchive();
                extractAllTo(out);
                fs::create_directories(host(out));
                return engine().ExtractEntries() == 44;
            };
            if (at == 0) {
                // Testing returns false because of bad.txt. Extracting succeeds with all 44
                // entries counted, since a skipped entry still counts toward the total.
                EXPECT_EQ(run(), extracting);
                EXPECT_EQ(log, expected);
                EXPECT_EQ(states(), expectedStates);
                EXPECT_EQ(engine().Skipped(), expectedSkipped);
                if (extracting) {
                    EXPECT_EQ(written(out), serialFiles);
                }
                continue;
            }
            // Any cancel point raises EUserCanceled, and exactly that many pumps happened.
            ExpectZipError([&] { run(); }, ErrorKind::EUserCanceled, "User Aborted Operation");
            EXPECT_EQ(pumps, at);
            ASSERT_LE(log.size(), expected.size());
            EXPECT_EQ(log, std::vector<std::string>(
                               expected.begin(), expected.begin() + static_cast<long>(log.size())));
            // The entries reported are those reported before that Pump(), no more.
            const int done = reported();
            EXPECT_EQ(log.back(), "pump after " + std::to_string(done) + " entries");
            // States up to the reported count match the baseline. Every later entry must still be
            // untested.
            EXPECT_EQ(states(), expectedStates.substr(0, static_cast<std::size_t>(done)) +
                                    std::string(expectedStates.size() - done, '-'));
            const bool badReported = expectedStates.find('B') < static_cast<std::size_t>(done);
            EXPECT_EQ(engine().Skipped().size(), badReported ? 1u : 0u);
            if (!extracting) continue;
            std::map<std::string, std::string> reportedFiles;
            // Only the Good entries reported before the cancel may exist on disk, each with the
            // baseline's time and content.
            for (int i = 0; i < done; ++i) {
                const auto& entry = engine().Entry(i);
                if (entry.TestState == TTestState::Good)
                    reportedFiles[entry.FileName] = serialFiles.at(entry.FileName);
            }
            EXPECT_EQ(written(out), reportedFiles);
        }
    }

    // An entry passed over (its file stays) still had its turn ahead: every entry after it
    // gets its own data.
    engine().OverwriteMode = TOverwriteMode::Never;
    cancelAt = 0;
    put("kept/f105.txt", "kept");
    extractAllTo("kept");
    EXPECT_EQ(engine().ExtractEntries(), 43);
    auto kept = written("kept");
    // Drops the time prefix, since the kept file's time is its own.
    EXPECT_EQ(kept["f105.txt"].substr(kept["f105.txt"].find(" ") + 1), "kept");
    kept["f105.txt"] = serialFiles.at("f105.txt");
    EXPECT_EQ(kept, serialFiles);
}

TEST_F(ZipReader, ProgressAndCancelWhileExtracting) {
    // 3 MiB is enough for several progress reports.
    put("big.bin", randomBytes(3 * 1024 * 1024, 5));
    ASSERT_EQ(writeArchive("big.zip", {z("big.bin")}), 1);
    std::vector<int> percents;
    engine().OnTotalPercentDone = [&](ZipEngine&, int percent) { percents.push_back(percent); };
    EXPECT_TRUE(engine().TestArchive());
    ASSERT_GT(percents.size(), 2u);
    // Percentages never go back and end at 100.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);

    // Cancels at the first pump. Neither the file nor any temporary file may remain.
    engine().OnPump = [&] { engine().CancelOperation(); };
    extractAllTo("out");
    ExpectZipError([&] { engine().ExtractEntries(); }, ErrorKind::EUserCanceled,
                   "User Aborted Operation");
    EXPECT_FALSE(fs::exists(host("out/big.bin")));
    EXPECT_TRUE(fs::is_empty(host("out")));
}

}  // namespace
}  // namespace brx::zip::test
