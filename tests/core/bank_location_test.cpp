#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/BankLocation.h"

namespace tambrel {

void PrintTo(BankPlace place, std::ostream* out) {
    *out << (place == BankPlace::ExecutableFolder ? "ExecutableFolder" : "UserDataFolder");
}

namespace {

constexpr const char* kBin = "/usr/local/bin";

struct PlaceCase {
    const char* executableFolder;
    const char* installBinFolder;
    bool writable;
    BankPlace expected;
};

TEST(BankLocation, InstalledOrUnwritableCopiesKeepTheBankInTheUserDataFolder) {
    const PlaceCase cases[] = {
        // Run from a build folder or unpacked in the user's own folders.
        {"/home/ann/tambrel/build/bin", kBin, true, BankPlace::ExecutableFolder},
        {"/home/ann/Downloads/tambrel", kBin, true, BankPlace::ExecutableFolder},
        // A folder whose name only begins like the bin folder is another folder.
        {"/usr/local/bin2", kBin, true, BankPlace::ExecutableFolder},
        {"/usr/local", kBin, true, BankPlace::ExecutableFolder},
        // No install folder known: only the folder's rights decide.
        {"/usr/local/bin", "", true, BankPlace::ExecutableFolder},
        // Installed, even where this user (root) may write the bin folder.
        {"/usr/local/bin", kBin, true, BankPlace::UserDataFolder},
        {"/usr/local/bin/", kBin, true, BankPlace::UserDataFolder},
        {"/usr/local/./lib/../bin", kBin, true, BankPlace::UserDataFolder},
        // Unpacked where the user cannot write.
        {"/opt/tambrel", kBin, false, BankPlace::UserDataFolder},
        {"/home/ann/tambrel/build/bin", kBin, false, BankPlace::UserDataFolder},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseBankPlace(c.executableFolder, c.installBinFolder, c.writable), c.expected)
            << c.executableFolder << " with " << c.installBinFolder << (c.writable ? " writable" : " read-only");
    }
}

TEST(BankLocation, AnExecutableReachedThroughALinkToTheBinFolderIsInstalled) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString bin = root.filePath("prefix/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString link = root.filePath("bin-link");
    ASSERT_TRUE(QFile::link(bin, link));
    EXPECT_EQ(ChooseBankPlace(link, bin, true), BankPlace::UserDataFolder);
    EXPECT_EQ(ChooseBankPlace(bin, link, true), BankPlace::UserDataFolder);
}

// Root may write anywhere, so as root the folders are checked in a child process that has given
// up root for the unprivileged "nobody" user. No answer where root cannot be given up.
constexpr uid_t kNobody = 65534;
enum class Answer { Writable, NotWritable, Unknown };

void PrintTo(Answer answer, std::ostream* out) {
    *out << (answer == Answer::Writable ? "Writable" : answer == Answer::NotWritable ? "NotWritable" : "Unknown");
}

Answer WritableForUser(const QString& folder) {
    if (geteuid() != 0) return FolderIsWritable(folder) ? Answer::Writable : Answer::NotWritable;
    const pid_t child = fork();
    if (child < 0) return Answer::Unknown;
    if (child == 0) {
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
        _exit(FolderIsWritable(folder) ? 1 : 0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1) return Answer::Unknown;
    return WEXITSTATUS(status) == 1 ? Answer::Writable : Answer::NotWritable;
}

void SetMode(const QString& path, mode_t mode) { ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0); }

TEST(BankLocation, AFolderIsWritableOnlyWhereTheUserMayCreateFilesInIt) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The user must reach the folders, so that only their own rights decide.
    SetMode(root.path(), 0755);
    struct Folder {
        const char* name;
        mode_t mode; // 0: not made
        bool isFile;
        Answer expected;
    };
    const Folder folders[] = {
        {"open", 0777, false, Answer::Writable},        {"read-only", 0555, false, Answer::NotWritable},
        {"no-entry", 0666, false, Answer::NotWritable}, {"a-file", 0666, true, Answer::NotWritable},
        {"missing", 0, false, Answer::NotWritable},
    };
    for (const auto& f : folders) {
        const QString path = root.filePath(f.name);
        if (f.mode == 0) continue;
        if (f.isFile)
            ASSERT_TRUE(QFile(path).open(QIODevice::WriteOnly));
        else
            ASSERT_TRUE(QDir().mkdir(path));
        SetMode(path, f.mode);
    }
    for (const auto& f : folders) {
        const Answer answer = WritableForUser(root.filePath(f.name));
        if (answer == Answer::Unknown) GTEST_SKIP() << "running as root, and root could not be given up";
        EXPECT_EQ(answer, f.expected) << f.name;
    }
    EXPECT_FALSE(FolderIsWritable(QString()));
    // Let the temporary folder be removed.
    for (const auto& f : folders)
        if (f.mode != 0 && !f.isFile) SetMode(root.filePath(f.name), 0755);
}

// The user's data folder under a private XDG_DATA_HOME.
class BankFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(exe_.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(home_.path()));
        QCoreApplication::setOrganizationName(QString());
        QCoreApplication::setApplicationName(QStringLiteral("tambrel"));
        dataFolder_ = home_.filePath("tambrel");
        ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), dataFolder_);
    }
    void TearDown() override { qunsetenv("XDG_DATA_HOME"); }

    QTemporaryDir home_;
    QTemporaryDir exe_;
    QString dataFolder_;
};

TEST_F(BankFolderTest, ACopyInAWritableFolderKeepsTheBankBesideItAndMakesNoDataFolder) {
    EXPECT_EQ(BankFolder(exe_.path(), kBin), exe_.path());
    EXPECT_FALSE(QFileInfo::exists(dataFolder_));
}

TEST_F(BankFolderTest, AnInstalledCopyKeepsTheBankInTheUserDataFolderMadeWhenMissing) {
    EXPECT_EQ(BankFolder(exe_.path(), exe_.path()), dataFolder_);
    EXPECT_TRUE(QFileInfo(dataFolder_).isDir());
    // Found again, not made anew, on the next call.
    QFile(dataFolder_ + "/Default.TBR").open(QIODevice::WriteOnly);
    EXPECT_EQ(BankFolder(exe_.path(), exe_.path()), dataFolder_);
    EXPECT_TRUE(QFileInfo::exists(dataFolder_ + "/Default.TBR"));
}

TEST_F(BankFolderTest, ACopyInAMissingFolderUsesTheUserDataFolder) {
    EXPECT_EQ(BankFolder(exe_.filePath("gone"), kBin), dataFolder_);
}

// The bank beside the executable is the one to start from only where the bank lives elsewhere.
TEST_F(BankFolderTest, ACopyWhoseBankLivesElsewhereStartsFromTheBankBesideItsExecutable) {
    EXPECT_EQ(StarterBankFolder(exe_.path(), BankFolder(exe_.path(), exe_.path())), exe_.path());
    EXPECT_EQ(StarterBankFolder(exe_.path(), BankFolder(exe_.path(), kBin)), QString());
    EXPECT_EQ(StarterBankFolder(exe_.path(), exe_.path() + "/"), QString());
}

} // namespace
} // namespace tambrel
