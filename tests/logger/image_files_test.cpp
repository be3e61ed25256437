/*
 * Checks how memory images become files and files become data sets. ImageFileBytes lays an image
 * out as file bytes, OpenCollectionFile parses a file into the logger state and copies it to a
 * temporary image, and SaveCollectionFile copies that temporary image to the chosen file. Each
 * test runs in its own temporary folder, and the program folder points into it. The state's
 * TempImageCurrent flag links loading and saving: a save is refused unless the temporary image
 * still matches the sets shown. The command forms are driven through scripted dialogs that supply
 * file names and answers and record the texts shown.
 */
#include "answering_dialogs.h"
#include "logger/image_files.h"
#include "logger_images.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

using test::ImageBuilder;
using test::record;

// Returns an empty array when the file cannot be opened, so a missing file and an empty file read
// alike.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the whole array was written, not just when the file opened.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Three samples and two samples, which the open test expects back as SetCount {3, 2}.
MemoryImage twoSets() {
    ImageBuilder b;
    b.add(record({650, 660, 670})).add(record({700, 710}));
    return b.build();
}

MemoryImage oneSet() {
    ImageBuilder b;
    b.add(record({900}));
    return b.build();
}

class ImageFilesTest : public ::testing::Test {
protected:
    // Both folders point inside the temporary folder, so the temporary image and any dialog start
    // folder stay within the test's own files.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        paths_.programFolder = dir_.filePath("program");
        paths_.executableFolder = paths_.programFolder;
    }
    QString file(const QString& name) const { return dir_.filePath(name); }
    // A collection file as the program saves it.
    QString collection(const QString& name, const MemoryImage& image) {
        const QString path = file(name);
        // WriteCollectionFile reports success as an empty error text.
        EXPECT_TRUE(WriteCollectionFile(path, image).isEmpty());
        return path;
    }
    CollectionOpenResult open(const QString& path) {
        return OpenCollectionFile(path, paths_, clock_, state_);
    }

    QTemporaryDir dir_;
    ProgramPaths paths_;
    ManualClock clock_;
    DataLoggerState state_;
};

TEST_F(ImageFilesTest, ImageFileHoldsTheImageThenZerosUpToItsSize) {
    struct Case {
        qint64 lastAddress;
        int received;
        qint64 size;
    };
    // Taken together, the sizes are the last address plus 257, capped at 131328. For example, 300
    // + 257 = 557. Received bytes past that size are dropped, as the 1000-byte case shows, and any
    // shortfall is filled with zeros.
    const Case cases[] = {
        {300, 320, 557},  // a download: the transfer ends before the file does
        {300, 1000, 557}, // more received than the file holds
        {0, 32, 257},
        {131071, 131072, 131328},
        {0xFFFFFF, 131072, 131328}, // never more than the whole memory and its tail
    };
    for (const Case& c : cases) {
        MemoryImage image;
        image.LastAddress = c.lastAddress;
        image.bytes = QByteArray(c.received, char(0x77));
        const QByteArray bytes = ImageFileBytes(image);
        ASSERT_EQ(bytes.size(), c.size) << c.lastAddress;
        const qint64 kept = std::min<qint64>(c.received, c.size);
        EXPECT_EQ(bytes.left(kept), QByteArray(kept, char(0x77))) << c.lastAddress;
        EXPECT_EQ(bytes.mid(kept), QByteArray(c.size - kept, '\0')) << c.lastAddress;
    }
}

TEST_F(ImageFilesTest, OpenedFileBecomesTheSetsAndTheTemporaryImage) {
    const MemoryImage image = twoSets();
    const QString path = collection("two.REC", image);
    const CollectionOpenResult result = open(path);
    // A parse result of 0 is success; the failures below use -1 for unreadable or empty files and
    // 31 or 32 for bad set counts.
    EXPECT_EQ(result.parseResult, 0);
    EXPECT_TRUE(result.storeReplaced);
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_TRUE(result.tempImageError.isEmpty());
    EXPECT_EQ(state_.DataSets.SetCount, (std::vector<qint32>{3, 2}));
    // The temporary image is the opened file byte for byte, and it lives at
    // programFolder/temp/DataSetsTemp.tmp.
    EXPECT_EQ(readFile(TempImageFile(paths_)), readFile(path));
    EXPECT_TRUE(state_.TempImageCurrent);
    EXPECT_EQ(TempImageFile(paths_), paths_.programFolder + "/temp/DataSetsTemp.tmp");
}

TEST_F(ImageFilesTest, FilesThatAreNoCollectionChangeNothing) {
    // Something is loaded first, so the checks after the loop can show that a failed open leaves
    // the sets, the temporary image and its flag as they were.
    ASSERT_TRUE(open(collection("loaded.REC", twoSets())).storeReplaced);
    const QByteArray temp = readFile(TempImageFile(paths_));
    const std::vector<float> values = state_.DataSets.SampleValue;

    ASSERT_TRUE(writeFile(file("empty.REC"), {}));
    ImageBuilder b;
    b.add(record({800}));
    // A folder with a collection's name, which must fail like a missing file.
    QDir().mkpath(file("folder.REC"));
    struct Case {
        QString path;
        int parseResult;
        QString message;
    };
    // build(0) and build(4001) write valid records but set the header's count to zero and to one
    // past the 4000 limit.
    const Case cases[] = {
        {file("missing.REC"), -1, "could not be read"},
        {file("folder.REC"), -1, "could not be read"},
        {file("empty.REC"), -1, "holds no data set"},
        {collection("none.REC", b.build(0)), 31, "holds no data set"},
        {collection("many.REC", b.build(4001)), 32, "holds more than 4000 data sets"},
    };
    for (const Case& c : cases) {
        const CollectionOpenResult result = open(c.path);
        EXPECT_EQ(result.parseResult, c.parseResult) << c.path.toStdString();
        EXPECT_FALSE(result.storeReplaced) << c.path.toStdString();
        EXPECT_TRUE(result.error.contains(c.message)) << result.error.toStdString();
        // Every error names the file in the platform's own separators.
        EXPECT_TRUE(result.error.contains(QDir::toNativeSeparators(c.path)))
            << result.error.toStdString();
    }
    EXPECT_EQ(state_.DataSets.SampleValue, values);
    EXPECT_EQ(readFile(TempImageFile(paths_)), temp);
    EXPECT_TRUE(state_.TempImageCurrent);
}

TEST_F(ImageFilesTest, SavedFileIsTheTemporaryImageAndReplacesTheChosenFile) {
    const QString source = collection("source.REC", twoSets());
    ASSERT_TRUE(open(source).storeReplaced);
    const QString target = file("saved.REC");
    ASSERT_TRUE(writeFile(target, "an older collection the user agreed to replace"));
    // An empty error text means the save went through, and the existing target is overwritten
    // without asking at this level.
    EXPECT_EQ(SaveCollectionFile(target, paths_, state_), QString());
    EXPECT_EQ(readFile(target), readFile(source));

    // Opening the saved file gives the same sets.
    const std::vector<float> values = state_.DataSets.SampleValue;
    // Loading another file in between proves that the second open reads the saved file and not
    // state left over.
    ASSERT_TRUE(open(collection("other.REC", oneSet())).storeReplaced);
    ASSERT_TRUE(open(target).storeReplaced);
    EXPECT_EQ(state_.DataSets.SampleValue, values);
}

// A symbolic link is placed where the temporary image goes, pointing at an unrelated file.
TEST_F(ImageFilesTest, ALinkPlantedAsTheTemporaryImageIsReplacedNotWrittenThrough) {
    ASSERT_TRUE(paths_.createFolders());
    const QString other = file("other.bin");
    ASSERT_TRUE(writeFile(other, "someone else's file"));
    ASSERT_TRUE(QFile::link(other, TempImageFile(paths_)));
    const MemoryImage image = twoSets();
    // Writing the temporary image must put a regular file in place of the link and leave the
    // link's target unchanged.
    EXPECT_EQ(WriteTempImage(paths_, image, state_), QString());
    EXPECT_EQ(readFile(other), "someone else's file");
    EXPECT_FALSE(QFileInfo(TempImageFile(paths_)).isSymLink());
    EXPECT_EQ(readFile(TempImageFile(paths_)), ImageFileBytes(image));
    // A link planted after the download is not read as the image either.
    ASSERT_TRUE(QFile::remove(TempImageFile(paths_)));
    ASSERT_TRUE(writeFile(other, ImageFileBytes(image)));
    ASSERT_TRUE(QFile::link(other, TempImageFile(paths_)));
    // A save must refuse a temporary image that is a link even when its bytes are correct, and it
    // must not create the target.
    const QString error = SaveCollectionFile(file("saved.REC"), paths_, state_);
    EXPECT_TRUE(error.contains("symbolic link")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(file("saved.REC")));
}

// Three ways the temporary image can disagree with the state; in each, the existing target must
// keep its bytes.
TEST_F(ImageFilesTest, SaveRefusesAnImageThatIsNotTheSetsShown) {
    const QString target = file("saved.REC");
    ASSERT_TRUE(writeFile(target, "keep me"));
    // Nothing loaded in this run, though an earlier run left its temporary image.
    ASSERT_TRUE(QDir().mkpath(paths_.tempFolder()));
    ASSERT_TRUE(writeFile(TempImageFile(paths_), ImageFileBytes(oneSet())));
    // A fresh state has loaded nothing, so the leftover image from an earlier run is not used.
    EXPECT_EQ(SaveCollectionFile(target, paths_, state_), "There are no data sets to save.");

    // Loaded, but changed behind the program's back.
    ASSERT_TRUE(open(collection("two.REC", twoSets())).storeReplaced);
    ASSERT_TRUE(writeFile(TempImageFile(paths_), ImageFileBytes(oneSet())));
    // The file is the right kind but holds other sets than the state, so it is refused.
    EXPECT_TRUE(SaveCollectionFile(target, paths_, state_).contains("does not hold the data sets"));

    // Loaded, but the temporary image could not be written: it is a folder now.
    ASSERT_TRUE(QFile::remove(TempImageFile(paths_)));
    // A folder at the temporary image's path makes the next write fail.
    ASSERT_TRUE(QDir().mkpath(TempImageFile(paths_)));
    // Opening still replaces the sets, but tempImageError names the path and TempImageCurrent
    // turns false, which makes the next save refuse.
    const CollectionOpenResult result = open(file("two.REC"));
    EXPECT_TRUE(result.storeReplaced);
    EXPECT_TRUE(result.tempImageError.contains(TempImageFile(paths_)))
        << result.tempImageError.toStdString();
    EXPECT_FALSE(state_.TempImageCurrent);
    EXPECT_TRUE(SaveCollectionFile(target, paths_, state_).contains("does not hold the data sets"));

    EXPECT_EQ(readFile(target), "keep me");
}

TEST_F(ImageFilesTest, UnwritableTargetIsReportedAndLeavesNothingBehind) {
    ASSERT_TRUE(open(collection("two.REC", twoSets())).storeReplaced);
    // The folder does not exist, so writing must fail with an error and no partial file.
    const QString target = file("no-such-folder/saved.REC");
    const QString error = SaveCollectionFile(target, paths_, state_);
    EXPECT_TRUE(error.contains("could not be written")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(ImageFilesTest, SaveCommandAsksBeforeReplacingANameItCompleted) {
    ASSERT_TRUE(open(collection("two.REC", twoSets())).storeReplaced);
    const QString existing = file("survey.REC");
    ASSERT_TRUE(writeFile(existing, "keep me"));

    test::AnsweringDialogs dialogs;
    // The same extensionless name is given twice; the command completes it to survey.REC, finds it
    // exists and asks.
    dialogs.fileNames = {file("survey"), file("survey")};
    dialogs.answers = {DialogAnswer::No, DialogAnswer::Yes};
    // The first answer, No, makes the command return false and leave the file alone; the second,
    // Yes, replaces it with the loaded image.
    EXPECT_FALSE(SaveCollectionFileCommand(dialogs, paths_, state_));
    EXPECT_EQ(readFile(existing), "keep me");
    EXPECT_TRUE(SaveCollectionFileCommand(dialogs, paths_, state_));
    EXPECT_EQ(readFile(existing), readFile(file("two.REC")));
    // Exactly the two replace questions are shown, and the dialog is first opened in the program
    // folder.
    EXPECT_EQ(dialogs.texts.size(), 2);
    EXPECT_EQ(dialogs.surprises, 0);
    EXPECT_EQ(dialogs.directories[0], paths_.programFolder);
}

TEST_F(ImageFilesTest, OpenCommandShowsWhyNothingWasLoaded) {
    test::AnsweringDialogs dialogs;
    dialogs.fileNames = {file("missing.REC")};
    // A failed open returns false and shows the open result's error as the only text.
    EXPECT_FALSE(OpenCollectionFileCommand(dialogs, paths_, clock_, state_));
    ASSERT_EQ(dialogs.texts.size(), 1);
    EXPECT_TRUE(dialogs.texts[0].contains("could not be read"));

    dialogs.texts.clear();
    dialogs.fileNames = {collection("two.REC", twoSets())};
    EXPECT_TRUE(OpenCollectionFileCommand(dialogs, paths_, clock_, state_));
    // A successful open shows no text at all.
    EXPECT_TRUE(dialogs.texts.isEmpty());
    EXPECT_EQ(dialogs.surprises, 0);
}

} // namespace
} // namespace kor57
