// A write that fails part way (a full disk, a failing device) leaves no partial file behind and
// destroys nothing that was there: new archives, updates, block archives, plain copies and
// extraction over an existing file, each on a place that stops taking bytes part way through.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "backup/Packaging.h"
#include "core/ScriptedUi.h"
#include "support/FaultyPlatform.h"
#include "zip/ZipFixture.h"

namespace brx::backup::test {
namespace {

using zip::test::ZipFixture;
namespace fs = std::filesystem;

class FailedWrites : public ZipFixture {
  protected:
    FailedWrites() : faulty(machine()), engine(faulty) {
        engine.UseProgramSettings();
        engine.MultiZipInfo.MultiMode = zip::mmNone;
    }

    // Every file below `relative`, with its content.
    std::map<std::string, std::string> Snapshot(const std::string& relative) {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(host(relative)))
            if (entry.is_regular_file())
                files[fs::relative(entry.path(), root()).string()] =
                    get(fs::relative(entry.path(), root()).string());
        return files;
    }

    // Writes with the healthy platform, to set the scene.
    void Archive(const std::string& archive, std::vector<std::string> list,
                 zip::TMultiMode mode = zip::mmNone) {
        engine.MultiZipInfo.MultiMode = mode;
        engine.SetZipName(z(archive));
        engine.FilesList = std::move(list);
        engine.WriteArchive();
        engine.CloseArchive();
    }

    brx::test::FaultyPlatform faulty;
    zip::ZipEngine engine;
};

TEST_F(FailedWrites, LeaveNoPartialFileAndDestroyNothing) {
    struct Case {
        const char* name;
        std::uint64_t budget;  // bytes the output folder takes before it fails
        std::function<void()> scene;
        // Runs the write; true when it reported the failure.
        std::function<bool()> write;
    };
    const Case cases[] = {
        {"new archive", 100000, [this] {},
         [this] {
             engine.MultiZipInfo.MultiMode = zip::mmNone;
             engine.SetZipName(z("out/new.zip"));
             engine.FilesList = {z("src/random.bin")};
             EXPECT_THROW(engine.WriteArchive(), Error);
             return true;
         }},
        {"update of an existing archive", 100000,
         [this] { Archive("out/old.zip", {z("src/readme.txt")}); },
         [this] {
             engine.MultiZipInfo.MultiMode = zip::mmNone;
             engine.SetZipName(z("out/old.zip"));
             engine.FilesList = {z("src/random.bin")};
             EXPECT_THROW(engine.WriteArchive(), Error);
             return true;
         }},
        {"block archive over an existing one", 250000,
         [this] {
             engine.MultiZipInfo.FirstBlockSize = engine.MultiZipInfo.BlockSize = 100000;
             Archive("out/blocks.zip", {z("src/other.bin")}, zip::mmBlocks);
             ASSERT_TRUE(fs::exists(host("out/blocks.002")));
         },
         [this] {
             engine.MultiZipInfo.MultiMode = zip::mmBlocks;
             engine.SetZipName(z("out/blocks.zip"));
             engine.FilesList = {z("src/random.bin")};
             EXPECT_THROW(engine.WriteArchive(), Error);
             return true;
         }},
        {"plain copy over an existing file", 100000,
         [this] { put("out/random.bin", "the copy made last week"); },
         [this] {
             core::ScriptedUi ui;
             core::RunState run;
             Packaging packaging(faulty, ui, run, engine, {});
             packaging.ProcessFile(z("src/random.bin"), z("out/random.bin"), false, FileMode::Copy,
                                   0);
             EXPECT_EQ(run.warnings, std::vector<std::string>{z("src/random.bin")});
             return run.error && run.fileCount == 0;
         }},
        {"extraction over an existing file", 100000,
         [this] {
             fs::create_directories(host("in"));
             Archive("in/both.zip", {z("src/random.bin"), z("src/readme.txt")});
             put("out/random.bin", "the file that was there");
         },
         [this] {
             engine.SetZipName(z("in/both.zip"));
             engine.StorePaths = true;
             engine.DoAll = true;
             engine.RecreateDirs = false;
             engine.SetDestDir(z("out"));
             // Whether the engine goes on with the next entry or stops, the large file is
             // not extracted.
             int extracted = -1;
             try {
                 extracted = engine.ExtractEntries();
             } catch (const Error&) {
             }
             engine.CloseArchive();
             return extracted < 2;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root());
        put("src/random.bin", randomBytes(300000, 7));
        put("src/other.bin", randomBytes(150000, 8));
        put("src/readme.txt", textOf(50000));
        fs::create_directories(host("out"));
        c.scene();
        auto before = Snapshot("out");

        faulty.faultyFiles().FailWritesAfter(z("out") + "\\", c.budget);
        EXPECT_TRUE(c.write());
        faulty.faultyFiles().Heal();
        EXPECT_TRUE(faulty.faultyFiles().Tripped());

        auto after = Snapshot("out");
        after.erase("out/readme.txt");
        EXPECT_EQ(after.size(), before.size());
        for (const auto& [name, content] : before) {
            ASSERT_TRUE(after.count(name)) << name << " is gone";
            EXPECT_TRUE(after[name] == content) << name << " changed";
        }
        for (const auto& [name, content] : after)
            EXPECT_TRUE(before.count(name)) << name << " was left behind";
    }
}

// An archive that should start afresh but cannot be removed (in use elsewhere) would lend the
// new one its old entries or blocks: the run lists it and ends in error instead of saying nothing.
// Files made ahead by the workers that cannot be named where their entries go (another file
// system) are made again from the data: the extraction is whole, with every time kept.
TEST_F(FailedWrites, FilesMadeAheadThatCannotBeNamedAreMadeAgain) {
    for (int i = 0; i < 30; ++i) put("src/f" + std::to_string(i) + ".txt", textOf(100 + 500 * i));
    Archive("set.zip", {z("src\\*.txt")});
    auto extractTo = [&](const std::string& folder) {
        fs::create_directories(host(folder));
        engine.SetZipName(z("set.zip"));
        engine.SetDestDir(z(folder));
        engine.DoAll = true;
        engine.RecreateDirs = false;
        EXPECT_EQ(engine.ExtractEntries(), 30);
        EXPECT_TRUE(engine.Skipped().empty());
    };
    engine.ReadAhead = false;
    extractTo("serial");
    engine.ReadAhead = true;
    faulty.faultyFiles().MakeFilesAheadElsewhere();
    extractTo("out");
    for (int i = 0; i < 30; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        EXPECT_EQ(get("out/" + name), get("src/" + name)) << name;
        EXPECT_EQ(fs::last_write_time(host("out/" + name)),
                  fs::last_write_time(host("serial/" + name)))
            << name;
    }
    EXPECT_EQ(Snapshot("out").size(), 30u);
}

TEST_F(FailedWrites, AnOldArchiveThatCannotBeRemovedIsReported) {
    struct Case {
        const char* name;
        std::function<void(Packaging&)> write;
    };
    const Case cases[] = {
        {"registry archive started afresh",
         [this](Packaging& packaging) { packaging.RemoveArchive(z("out/old.zip")); }},
        {"packed copy over last week's",
         [this](Packaging& packaging) {
             packaging.AttrCopy(z("src/readme.txt"), z("out/old.zip"), false, FileMode::Pack, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root());
        put("src/readme.txt", textOf(5000));
        fs::create_directories(host("out"));
        Archive("out/old.zip", {z("src/readme.txt")});
        faulty.faultyFiles().RefuseDeletes(z("out") + "\\");

        core::ScriptedUi ui;
        core::RunState run;
        run.backupDirection = true;
        Packaging packaging(faulty, ui, run, engine, {});
        c.write(packaging);
        faulty.faultyFiles().RefuseDeletes("");

        EXPECT_TRUE(run.error);
        ASSERT_FALSE(run.warnings.empty());
        EXPECT_EQ(run.warnings.front(), z("out/old.zip"));
        EXPECT_TRUE(fs::exists(host("out/old.zip")));
    }
}

}  // namespace
}  // namespace brx::backup::test
