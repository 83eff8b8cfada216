/*
 * Settles which bank file is worked on and keeps the chosen bank, the banks opened last and the
 * patch folder in the settings. ChooseBank decides for both ways in: UseBankInUse hands its answer
 * to the memory handlers, RunPatchCommandOnBankInUse runs a patch command on it. An empty path in
 * that answer stands for the application's own bank, and a notice is set only when the remembered
 * file is gone.
 */
#include "app/BankChoice.h"

#include <QCoreApplication>
#include <QString>
#include <QVariant>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include "app/BankLocation.h"
#include "app/PatchCommands.h"
#include "app/Settings.h"
#include "library/BankSwitch.h"
#include "memory/MemoryHandlers.h"

namespace tambrel {

namespace {

constexpr const char* kBankKey = "bank";
constexpr const char* kRecentKey = "recentBanks";
constexpr const char* kPatchFolderKey = "patchFolder";

} // namespace

std::string RememberedBank() {
    const QVariant value = RememberedSetting(kBankKey);
    // A setting that is absent or holds something other than a text counts as no bank chosen.
    if (value.typeId() != QMetaType::QString) return {};
    return value.toString().toStdString();
}

void RememberBank(const std::string& path) {
    RememberSetting(kBankKey, QString::fromStdString(path));
    QStringList recent{QString::fromStdString(path)};
    // RecentBanks still reads the old list here, since the new one is written after the loop. With
    // A, B, C, D, E stored, remembering C gives C, A, B, D, E, and remembering F gives F, A, B, C,
    // D.
    for (const auto& other : RecentBanks())
        if (recent.size() < kRecentBanks && !recent.contains(QString::fromStdString(other)))
            recent << QString::fromStdString(other);
    RememberSetting(kRecentKey, recent);
}

QString RememberedPatchFolder() {
    const QVariant value = RememberedSetting(kPatchFolderKey);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

void RememberPatchFolder(const QString& folder) { RememberSetting(kPatchFolderKey, folder); }

std::vector<std::string> RecentBanks() {
    const QVariant value = RememberedSetting(kRecentKey);
    std::vector<std::string> banks;
    // A list of texts as the settings file keeps it; a single entry reads as a text.
    const QStringList paths =
        value.typeId() == QMetaType::QString ? QStringList{value.toString()} : value.toStringList();
    // The limit holds on reading too: a longer stored list is cut to its first kRecentBanks
    // non-empty paths.
    for (const auto& path : paths)
        if (!path.isEmpty() && static_cast<int>(banks.size()) < kRecentBanks) banks.push_back(path.toStdString());
    return banks;
}

BankInUse ChooseBank(const std::string& remembered, const std::string& defaultPath) {
    // A remembered path that leads to the own bank also gives the empty path, without a notice.
    if (remembered.empty() || SameFile(remembered, defaultPath)) return {};
    struct stat st {};
    // Only a bank that is gone is passed over; one that is there but cannot be read is told as
    // the start tells it, and guarded against saves.
    if (::stat(remembered.c_str(), &st) == 0 || errno != ENOENT) return {remembered, {}};
    return {{},
            "The memory bank \"" + remembered + "\" used last time is gone. The panel works on its own bank \"" +
                defaultPath + "\"."};
}

void UseBankInUse(MemoryHandlers& memory, Platform& platform) {
    const auto bank = ChooseBank(RememberedBank(), memory.BankPath());
    memory.UseBank(bank.path);
    if (!bank.notice.empty()) platform.ReportProblem(bank.notice);
}

int RunPatchCommandOnBankInUse(const PatchCommand& command, int& argc, char** argv) {
    // applicationDirPath needs an application object, so this one comes first and lives until the
    // function returns.
    const QCoreApplication application(argc, argv);
    const QString executableFolder = QCoreApplication::applicationDirPath();
    const QString folder = BankFolder(executableFolder, InstallBinFolder());
    const std::string ownBank = folder.toStdString() + "/" + kBankFileName;
    const QString starterFolder = StarterBankFolder(executableFolder, folder);
    const auto bank = ChooseBank(RememberedBank(), ownBank);
    if (!bank.notice.empty()) std::fprintf(stderr, "%s\n", bank.notice.c_str());
    // The starter bank goes along only with the own bank; a remembered bank is used without one.
    const auto outcome =
        bank.path.empty() ? RunPatchCommand(command, ownBank,
                                            starterFolder.isEmpty() ? std::string()
                                                                    : starterFolder.toStdString() + "/" + kBankFileName)
                          : RunPatchCommand(command, bank.path);
    std::fputs(outcome.error.c_str(), stderr);
    return outcome.exitCode;
}

} // namespace tambrel
