#pragma once

#include <QString>

#include <string>
#include <vector>

namespace tambrel {

// The bank file in use, remembered by its path for the next start; empty when none was chosen.
// Remembering one puts it first among the banks opened last.
std::string RememberedBank();
void RememberBank(const std::string& path);

// The banks opened last, the latest first; at most kRecentBanks, each once.
inline constexpr int kRecentBanks = 5;
std::vector<std::string> RecentBanks();

// The folder of the patch file opened or saved last, where the patch file dialogs start.
QString RememberedPatchFolder();
void RememberPatchFolder(const QString& folder);

// Which bank the panel and the command line work on: the remembered one while it is there,
// otherwise the application's own (`path` empty), with a word for the user when the remembered
// one is gone.
struct BankInUse {
    std::string path;
    std::string notice;
};
BankInUse ChooseBank(const std::string& remembered, const std::string& defaultPath);

class MemoryHandlers;
class Platform;
struct PatchCommand;

// The start of the panel: works on the remembered bank while it is there, and tells the user when
// it is gone.
void UseBankInUse(MemoryHandlers& memory, Platform& platform);

// `--export-patch` and `--import-patch` on the bank in use, with an application object of their
// own and no window system; what they say goes to standard error. Returns the exit status.
int RunPatchCommandOnBankInUse(const PatchCommand& command, int& argc, char** argv);

} // namespace tambrel
